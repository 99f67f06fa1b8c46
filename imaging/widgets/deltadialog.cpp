/*
 * Builds the "Image adjustments" dialog: three line edits filled with the values given and an
 * OK/Cancel box. OK goes through the accept override, which hands the three texts to the accept
 * callback; an error it returns is shown through showError and keeps the dialog open, otherwise
 * the dialog closes as accepted.
 */
#include "imaging/widgets/deltadialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vek {

TDeltaF::TDeltaF(
    int deltaX, int deltaY, const std::string& sizeFactor, TAccept accept, TShowError showError, QWidget* parent)
    : QDialog(parent), FAccept(std::move(accept)), FShowError(std::move(showError))
{
    setObjectName(QStringLiteral("DeltaF"));
    setWindowTitle(QStringLiteral("Image adjustments"));
    // Only a close button in the title bar, and a fixed size on Windows.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    FX = new QLineEdit(QString::number(deltaX), this);
    FX->setObjectName(QStringLiteral("Xedit"));
    FX->setToolTip(QStringLiteral("Positive value moves image right"));
    FY = new QLineEdit(QString::number(deltaY), this);
    FY->setObjectName(QStringLiteral("Yedit"));
    FY->setToolTip(QStringLiteral("Positive value moves image down"));
    FSize = new QLineEdit(QString::fromStdString(sizeFactor), this);
    FSize->setObjectName(QStringLiteral("SizeEdit"));
    FSize->setToolTip(QStringLiteral("Magnification factor"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("X:"), FX);
    form->addRow(QStringLiteral("Y:"), FY);
    form->addRow(QStringLiteral("Size:"), FSize);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setToolTip(QStringLiteral("Accept changes and close dialog"));
    buttons->button(QDialogButtonBox::Cancel)->setToolTip(QStringLiteral("Abandon changes"));
    // OK is routed to this class's accept, not QDialog's, so the texts are checked before the
    // dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TDeltaF::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
    // layout() is the column set on the dialog above; the fixed-size constraint keeps the dialog
    // at its layout's size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TDeltaF::accept()
{
    // Without an accept callback the dialog closes with no check.
    if (FAccept) {
        if (const auto error
            = FAccept(FX->text().toStdString(), FY->text().toStdString(), FSize->text().toStdString())) {
            // Without an error handler the error is not shown, but the dialog still stays open.
            if (FShowError)
                FShowError(*error);
            return;
        }
    }
    QDialog::accept();
}

} // namespace vek
