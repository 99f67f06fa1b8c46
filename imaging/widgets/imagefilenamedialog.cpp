/*
 * Builds the "Image file name" dialog: a label and a line edit sharing one tooltip, with OK and
 * Cancel wired to the plain QDialog accept and reject, so nothing is checked before it closes.
 */
#include "imaging/widgets/imagefilenamedialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vek {

TGetImageFileNameF::TGetImageFileNameF(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetImageFileNameF"));
    setWindowTitle(QStringLiteral("Image file name"));
    auto* label = new QLabel(QStringLiteral("Base name & type for estimated images:"), this);
    label->setToolTip(QStringLiteral("Enter base name and image type extension (default = .JPG)"));
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("FileNameEdit"));
    FEdit->setToolTip(label->toolTip());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(FEdit);
    column->addWidget(buttons);
}

} // namespace vek
