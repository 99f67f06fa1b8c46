#pragma once

#include <QLabel>

namespace vek {

// A label of one line of plain text that fits any width: a text too long for
// it is drawn with an ellipsis (in the middle by default, so that a path
// keeps its start and its file name). text() stays the whole text.
class TElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit TElidedLabel(
        const QString& text = QString(), Qt::TextElideMode mode = Qt::ElideMiddle, QWidget* parent = nullptr);

    // The text as drawn at the label's present width.
    QString shownText() const;

    // The whole text up to about 40 characters; a few characters at least.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode FMode;
};

} // namespace vek
