#pragma once

#include <QSpinBox>

namespace vek {

// A number spinner that takes whatever was typed: text that is not a number
// gives the minimum, a number out of range the nearest bound. Typing can
// leave the text between two values (an empty field, "0" where 3 is the
// least); the value follows the text once it is taken (interpretText, the
// focus leaving, Enter).
class TSpinEdit : public QSpinBox {
    Q_OBJECT

public:
    TSpinEdit(int minimum, int maximum, int digits, QWidget* parent = nullptr);

    // Takes the typed text and returns the value it gives.
    int takeValue();

protected:
    void fixup(QString& input) const override;
};

} // namespace vek
