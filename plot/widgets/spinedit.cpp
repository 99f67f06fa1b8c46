/*
 * Implements the spinner that accepts any typed text. The constructor sets the range and the field
 * length, fixup clamps or replaces text that cannot be used, and takeValue commits the text before
 * reading the value.
 */
#include "plot/widgets/spinedit.h"

#include <QLineEdit>

namespace vek {

TSpinEdit::TSpinEdit(int minimum, int maximum, int digits, QWidget* parent) : QSpinBox(parent)
{
    setRange(minimum, maximum);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    lineEdit()->setMaxLength(digits);
}

void TSpinEdit::fixup(QString& input) const
{
    bool ok = false;
    const int typed = input.trimmed().toInt(&ok);
    // With a range of 1 to 9, "12" gives "9" and "x" gives "1".
    input = QString::number(ok ? qBound(minimum(), typed, maximum()) : minimum());
}

int TSpinEdit::takeValue()
{
    interpretText();
    return value();
}

} // namespace vek
