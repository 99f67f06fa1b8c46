// The formats Qt's own image plugins read and write well: BMP, the PNM
// family, WBMP, WebP, and what else they read (icons, XPM, ...).

#include "imaging/imagecodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <iterator>

namespace vek::codec {

namespace {

QByteArray view(std::string_view data)
{
    return QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
}

// For the formats whose data Qt reads as they come (BMP, the PNM family,
// WBMP): how many pixels a byte of the file can hold at most, so that a file
// too short for its header's size is refused before Qt allocates the image.
// 0 where the format packs more (or is not one of these).
double pixelsPerByte(std::string_view data)
{
    const auto u8 = [&](size_t i) { return i < data.size() ? static_cast<unsigned char>(data[i]) : 0u; };
    if (data.substr(0, 2) == "BM" && data.size() >= 34) {
        const unsigned bits = u8(28) | u8(29) << 8;
        const unsigned compression = u8(30) | u8(31) << 8 | u8(32) << 16 | u8(33) << 24;
        if (bits == 0 || bits > 32)
            return 0;
        if (compression == 0 || compression == 3) // plain rows
            return 8.0 / bits;
        if (compression == 1 || compression == 2) // a run of at most 255 pixels in two bytes
            return 255.0 / 2;
        return 0;
    }
    if (data.size() >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6') {
        switch (data[1]) {
        case '4':
            return 8;
        case '5':
            return 1; // 8-bit samples at the fewest
        case '6':
            return 1.0 / 3;
        default:
            return 1; // a digit for each sample
        }
    }
    return 0;
}

// Qt reads only the formats the program leaves to it; the others have
// their own decoders (a file Qt would take as a JPEG did not look like one
// to ours), and Qt's further plugins (icons, vector images) are no
// photographs and print their complaints.
void checkReader(QImageReader& reader)
{
    if (!reader.canRead())
        Fail(reader.errorString().toStdString());
    static const QByteArray ours[] = {"bmp", "ppm", "pgm", "pbm", "wbmp", "webp"};
    if (std::find(std::begin(ours), std::end(ours), reader.format()) == std::end(ours))
        Fail("Unsupported image format");
}

} // namespace

QSize MeasureQt(std::string_view data, const TLimits& limits)
{
    QByteArray bytes = view(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    checkReader(reader);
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
    checkReader(reader);
    const QSize size = reader.size();
    if (size.isValid()) {
        CheckPixels(size.width(), size.height(), limits);
        const double perByte = reader.format() == "wbmp" ? 8 : pixelsPerByte(data);
        if (perByte > 0)
            CheckDataHolds(size.width(), size.height(), static_cast<std::int64_t>(data.size()), perByte);
    }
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
