/*
 * Paints its one line of text through the style, cut to the width its contents rectangle has at
 * paint time, while text() keeps the whole string. Its size hints ask for the full text width, but
 * at most 40 average characters, and allow shrinking to 6.
 */
#include "dialogs/widgets/elidedlabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace vek {

TElidedLabel::TElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(text, parent), FMode(mode)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString TElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), FMode, std::max(0, contentsRect().width()));
}

QSize TElidedLabel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // With an average character width of 7 px the cap is 280 px, so a 500 px text hints 280 px
    // plus the margins.
    const int cap = 40 * fm.averageCharWidth();
    const QMargins m = contentsMargins();
    return QSize(
        std::min(fm.horizontalAdvance(text()), cap) + m.left() + m.right(), fm.height() + m.top() + m.bottom());
}

QSize TElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    return QSize(std::min(fm.horizontalAdvance(text()), 6 * fm.averageCharWidth()) + m.left() + m.right(),
        fm.height() + m.top() + m.bottom());
}

void TElidedLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
        isEnabled(), shownText(), foregroundRole());
}

} // namespace vek
