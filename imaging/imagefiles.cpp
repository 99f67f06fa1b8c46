#include "imaging/imagefiles.h"

#include "model/exception.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vek {

namespace {

QString qpath(const std::string& path) { return QString::fromStdString(path); }

[[noreturn]] void cannotRead(const std::string& path, const std::string& reason)
{
    throw EvekException("Cannot read image " + path + ": " + reason);
}

std::string lowerExtension(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = fileName.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext;
}

// Refuses a size beyond the limit before anything is allocated for it.
void checkSize(const std::string& path, QSize size)
{
    if (size.isValid() && std::int64_t {size.width()} * size.height() > MaxImagePixels)
        cannotRead(path,
            "its size of " + std::to_string(size.width()) + " x " + std::to_string(size.height())
                + " pixels is beyond the limit of " + std::to_string(MaxImagePixels / 1000000) + " megapixels");
}

// Whether a JPEG stream reaches its end-of-image marker: walks the marker
// segments and skips the entropy-coded data after each start of scan (where
// 0xFF is followed by 0x00 or a restart marker). Qt's decoder supplies a
// missing end itself and returns a partly grey image, so a cut-off file would
// otherwise pass as whole; bytes after the end marker do not matter.
bool jpegComplete(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t n = static_cast<size_t>(bytes.size());
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    size_t i = 2;
    while (i + 1 < n) {
        if (p[i] != 0xFF)
            return false;
        const unsigned char marker = p[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (i + 3 >= n)
            return false;
        const size_t length = size_t {p[i + 2]} << 8 | p[i + 3];
        if (length < 2 || i + 2 + length > n)
            return false;
        i += 2 + length;
        if (marker != 0xDA)
            continue;
        for (;;) {
            const void* ff = i < n ? std::memchr(p + i, 0xFF, n - i) : nullptr;
            if (!ff || static_cast<const unsigned char*>(ff) + 1 >= p + n)
                return false;
            i = static_cast<size_t>(static_cast<const unsigned char*>(ff) - p);
            const unsigned char next = p[i + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                i += 2;
            else if (next == 0xFF)
                i += 1;
            else
                break;
        }
    }
    return false;
}

QImage decode(QImageReader& reader, const std::string& path)
{
    checkSize(path, reader.size());
    QImage image;
    if (!reader.read(&image))
        cannotRead(path, reader.errorString().toStdString());
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull() && !image.isNull())
        cannotRead(path,
            "not enough memory for " + std::to_string(image.width()) + " x " + std::to_string(image.height())
                + " pixels");
    return rgb;
}

} // namespace

void SetImageLimits()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(ImageAllocationLimitMB); });
}

std::string ResolveImageName(const std::string& name, const std::string& dataDir)
{
    std::string file = name;
    std::replace(file.begin(), file.end(), '\\', '/');
    if (file.find('/') == std::string::npos)
        return dataDir + file;
    return file;
}

QSize MeasureImage(const std::string& path)
{
    SetImageLimits();
    QImageReader reader(qpath(path));
    if (!reader.canRead())
        cannotRead(path, reader.errorString().toStdString());
    QSize size = reader.size();
    if (!size.isValid()) // a format that does not tell its size without decoding
        return LoadImage24(path).size();
    checkSize(path, size);
    return size;
}

QImage LoadImage24(const std::string& path)
{
    SetImageLimits();
    QImageReader reader(qpath(path));
    reader.setAutoTransform(false);
    if (!reader.canRead())
        cannotRead(path, reader.errorString().toStdString());
    if (reader.format() != "jpeg")
        return decode(reader, path);

    checkSize(path, reader.size());
    QFile file(qpath(path));
    if (!file.open(QIODevice::ReadOnly))
        cannotRead(path, file.errorString().toStdString());
    // A compressed file is far smaller than the pixels it holds.
    if (file.size() > std::int64_t {ImageAllocationLimitMB} * 1024 * 1024)
        cannotRead(path, "the file is too large");
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        cannotRead(path, file.errorString().toStdString());
    if (!jpegComplete(bytes))
        cannotRead(path, "the JPEG data are truncated");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader memoryReader(&buffer, "jpeg");
    memoryReader.setAutoTransform(false);
    return decode(memoryReader, path);
}

bool IsSupportedImageType(const std::string& fileName)
{
    const std::string ext = lowerExtension(fileName);
    if (ext.empty())
        return false;
    static const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    return formats.contains(QByteArray::fromStdString(ext));
}

void SaveImage(const QImage& image, const std::string& path)
{
    const std::string ext = lowerExtension(path);
    if (!IsSupportedImageType(path))
        throw EvekException("Cannot write " + path + ": unsupported image type (" + ext + ")");
    QSaveFile file(qpath(path));
    if (!file.open(QIODevice::WriteOnly))
        throw EvekException("Cannot write " + path + ": " + file.errorString().toStdString());
    QImageWriter writer(&file, QByteArray::fromStdString(ext));
    if (ext == "jpg" || ext == "jpeg")
        writer.setQuality(80);
    if (!writer.write(image)) {
        // the file's own reason (a full disk, say) tells more than the
        // writer's; what is still buffered shows it
        file.flush();
        const QString why = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        file.cancelWriting();
        throw EvekException("Cannot write " + path + ": " + why.toStdString());
    }
    if (!file.commit())
        throw EvekException("Cannot write " + path + ": " + file.errorString().toStdString());
}

} // namespace vek
