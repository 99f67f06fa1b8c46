// The formats Qt's own image plugins read and write well: BMP, the PNM
// family, WBMP, WebP, and what else they read (icons, XPM, ...).

#include "imaging/imagecodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

namespace vek::codec {

namespace {

QByteArray view(std::string_view data)
{
    return QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
}

} // namespace

QSize MeasureQt(std::string_view data, const TLimits& limits)
{
    QByteArray bytes = view(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        Fail(reader.errorString().toStdString());
    const QSize size = reader.size();
    if (size.isValid())
        CheckPixels(size.width(), size.height(), limits);
    return size;
}

QImage DecodeQt(std::string_view data, const TLimits& limits)
{
    QByteArray bytes = view(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        Fail(reader.errorString().toStdString());
    const QSize size = reader.size();
    if (size.isValid())
        CheckPixels(size.width(), size.height(), limits);
    QImage image;
    if (!reader.read(&image))
        Fail(reader.errorString().toStdString());
    CheckPixels(image.width(), image.height(), limits);
    if (image.format() == QImage::Format_RGB888)
        return image;
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        Fail("not enough memory for " + std::to_string(image.width()) + " x " + std::to_string(image.height())
            + " pixels");
    return rgb;
}

std::string EncodeQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        Fail(writer.errorString().toStdString());
    return bytes.toStdString();
}

} // namespace vek::codec
