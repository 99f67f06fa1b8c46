/*
 * Fits an image to the printer's full paper after the user confirms the print dialog, keeping its
 * proportions and centring it; cancelling the dialog prints nothing.
 */
#include "dialogs/widgets/printimage.h"

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace vek {

QRect FittedImageRect(const QSize& imageSize, const QRect& page)
{
    if (imageSize.isEmpty() || page.isEmpty())
        return {};
    const QSize fitted = imageSize.scaled(page.size(), Qt::KeepAspectRatio);
    // An image of 400 by 300 on a 1000 by 1000 page scales to 1000 by 750, so it starts 125 px
    // down.
    return {page.left() + (page.width() - fitted.width()) / 2, page.top() + (page.height() - fitted.height()) / 2,
        fitted.width(), fitted.height()};
}

void PrintImage(const QImage& image, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true); // no margins
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    painter.drawImage(FittedImageRect(image.size(), QRect(QPoint(0, 0), page.size())), image);
}

} // namespace vek
