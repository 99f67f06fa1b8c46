#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vek {

// "Window styles": picks the style of every window from those the program
// offers. Preview applies the chosen style at once and disables the main
// window until the dialog is left; OK keeps the chosen style, Cancel (also
// Esc and the close box) returns to the style the dialog opened with. The
// caller stores the style then active (StoreActiveStyle).
class TAvailableStylesF : public QDialog {
    Q_OBJECT

public:
    // Made without a parent, so that disabling the main window leaves the
    // dialog usable.
    explicit TAvailableStylesF(QWidget* mainWindow = nullptr);
    ~TAvailableStylesF() override;

    QComboBox* AvailableStylesCombo() const { return FAvailableStylesCombo; }
    QLineEdit* CurrentStyleEdit() const { return FCurrentStyleEdit; }
    QPushButton* PreviewBtn() const { return FPreviewBtn; }
    QPushButton* OKBitBtn() const { return FOKBitBtn; }
    QPushButton* CancelBitBtn() const { return FCancelBitBtn; }

    void PreviewBtnClick();
    void accept() override; // OK
    void reject() override; // Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    void leave();

    QPointer<QWidget> FMainWindow;
    QComboBox* FAvailableStylesCombo = nullptr;
    QLineEdit* FCurrentStyleEdit = nullptr;
    QPushButton* FPreviewBtn = nullptr;
    QPushButton* FOKBitBtn = nullptr;
    QPushButton* FCancelBitBtn = nullptr;
};

} // namespace vek
