/*
 * Lets the user try and pick a window style: the combo lists the available styles, and the
 * read-only edit keeps the style that was active when the dialog opened. Preview applies the
 * chosen style and disables the main window. OK applies the chosen style, Cancel applies the
 * remembered one again, and both re-enable the main window, as the destructor also does. The
 * dialog has no parent widget, so showEvent ties it to the main window's native window and centres
 * it over it.
 */
#include "dialogs/widgets/stylesdialog.h"

#include "dialogs/widgets/themes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

namespace vek {

TAvailableStylesF::TAvailableStylesF(QWidget* mainWindow) : QDialog(nullptr), FMainWindow(mainWindow)
{
    setObjectName(QStringLiteral("AvailableStylesF"));
    setWindowTitle(QStringLiteral("Window styles"));
    setModal(true);

    FAvailableStylesCombo = new QComboBox(this);
    FAvailableStylesCombo->setObjectName(QStringLiteral("AvailableStylesCombo"));
    FAvailableStylesCombo->addItems(AvailableStyles());
    FAvailableStylesCombo->setMinimumContentsLength(18);
    FCurrentStyleEdit = new QLineEdit(this);
    FCurrentStyleEdit->setObjectName(QStringLiteral("CurrentStyleEdit"));
    FCurrentStyleEdit->setReadOnly(true);
    FCurrentStyleEdit->setMinimumWidth(FAvailableStylesCombo->sizeHint().width());
    const QString active = ActiveStyleName();
    FCurrentStyleEdit->setText(active);
    // The match ignores case; with no match the index is -1 and the combo shows no entry.
    const int index = FAvailableStylesCombo->findText(active, Qt::MatchFixedString);
    FAvailableStylesCombo->setCurrentIndex(index);

    auto* stylesLabel = new QLabel(QStringLiteral("Available Styles:"), this);
    stylesLabel->setBuddy(FAvailableStylesCombo);
    auto* currentLabel = new QLabel(QStringLiteral("Current style"), this);
    currentLabel->setBuddy(FCurrentStyleEdit);

    FPreviewBtn = new QPushButton(QStringLiteral("Preview"), this);
    FPreviewBtn->setObjectName(QStringLiteral("PreviewBtn"));
    FPreviewBtn->setToolTip(QStringLiteral("Preview style"));
    // Not auto-default, so focusing it does not take the default from OK, which Enter presses.
    FPreviewBtn->setAutoDefault(false);
    FOKBitBtn = new QPushButton(QStringLiteral("OK"), this);
    FOKBitBtn->setObjectName(QStringLiteral("OKBitBtn"));
    FOKBitBtn->setDefault(true);
    FCancelBitBtn = new QPushButton(QStringLiteral("Cancel"), this);
    FCancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
    FCancelBitBtn->setToolTip(QStringLiteral("Restore original style"));
    FCancelBitBtn->setAutoDefault(false);
    connect(FPreviewBtn, &QPushButton::clicked, this, &TAvailableStylesF::PreviewBtnClick);
    connect(FOKBitBtn, &QPushButton::clicked, this, &TAvailableStylesF::accept);
    connect(FCancelBitBtn, &QPushButton::clicked, this, &TAvailableStylesF::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(stylesLabel, 0, 0);
    grid->addWidget(currentLabel, 0, 1);
    grid->addWidget(FAvailableStylesCombo, 1, 0);
    grid->addWidget(FCurrentStyleEdit, 1, 1);
    grid->setColumnMinimumWidth(0, 200);
    grid->setRowMinimumHeight(2, 12);
    auto* left = new QHBoxLayout;
    left->addWidget(FPreviewBtn);
    left->addStretch();
    grid->addLayout(left, 3, 0);
    auto* right = new QHBoxLayout;
    right->addStretch();
    right->addWidget(FOKBitBtn);
    right->addWidget(FCancelBitBtn);
    grid->addLayout(right, 3, 1);
    // The dialog takes the layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

TAvailableStylesF::~TAvailableStylesF()
{
    // However the dialog goes, the main window is not left disabled.
    if (FMainWindow)
        FMainWindow->setEnabled(true);
}

void TAvailableStylesF::PreviewBtnClick()
{
    // The main window is disabled only when the style was applied, and stays so until OK, Cancel
    // or the destructor enables it again.
    if (ApplyStyle(FAvailableStylesCombo->currentText()) && FMainWindow)
        FMainWindow->setEnabled(false);
}

void TAvailableStylesF::accept()
{
    ApplyStyle(FAvailableStylesCombo->currentText());
    leave();
    QDialog::accept();
}

void TAvailableStylesF::reject()
{
    // Previews may have changed the style, so the one recorded at construction is applied again.
    ApplyStyle(FCurrentStyleEdit->text());
    leave();
    QDialog::reject();
}

void TAvailableStylesF::leave()
{
    if (FMainWindow)
        FMainWindow->setEnabled(true);
}

void TAvailableStylesF::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!FMainWindow)
        return;
    // Over the main window and kept in front of it, though not its child.
    if (windowHandle() && FMainWindow->windowHandle())
        windowHandle()->setTransientParent(FMainWindow->windowHandle());
    // Centres the dialog on the main window's frame: a frame centred at (500, 400) and a 300 by
    // 200 dialog give a top left corner of (350, 300).
    move(FMainWindow->frameGeometry().center() - QPoint(width() / 2, height() / 2));
}

} // namespace vek
