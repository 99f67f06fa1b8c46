#pragma once

#include <QRect>

class QImage;
class QWidget;

namespace vek {

// The rectangle in which an image of imageSize is printed on a page: as
// large as the page allows with its proportions kept, centred both ways.
QRect FittedImageRect(const QSize& imageSize, const QRect& page);

// Prints an image after the print dialog: no margins, fitted and centred.
void PrintImage(const QImage& image, QWidget* parent);

} // namespace vek
