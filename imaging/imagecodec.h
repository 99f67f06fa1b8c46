#pragma once

// The decoders and encoders behind imagefiles.h, one set per format. Each
// reads from bytes in memory (or, to measure, from the head of an open file)
// and raises TCodecError with the reason; the caller names the file.

#include <QImage>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vek::codec {

class TCodecError : public std::runtime_error {
public:
    explicit TCodecError(const std::string& reason) : std::runtime_error(reason) { }
};

[[noreturn]] void Fail(const std::string& reason);

// What a decoder may allocate: the largest image it builds, in pixels.
struct TLimits {
    std::int64_t maxPixels;
};

// Refuses a size beyond the limit (or without pixels) before anything is
// allocated for it.
void CheckPixels(std::int64_t width, std::int64_t height, const TLimits& limits);

// Refuses a file whose bytes cannot hold the pixels its header declares: no
// coding the format allows packs more than pixelsPerByte pixels into a byte,
// so a short file is refused before its full size is allocated.
void CheckDataHolds(std::int64_t width, std::int64_t height, std::int64_t bytes, double pixelsPerByte);

// A 24-bit image of that size (rows not cleared), or TCodecError.
QImage NewImage24(int width, int height);

// The image an encoder writes: 24-bit RGB, the source itself when it is
// already. An empty image is refused, and so is one wider or taller than
// maxSide when the format sets a bound (format names it in the message).
QImage EncoderRgb(const QImage& source, int maxSide = 0, const char* format = nullptr);

// A little-endian 16-bit word at a byte offset of a header already checked
// to be long enough.
inline unsigned LittleEndian16(std::string_view s, size_t at)
{
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8;
}

// An open regular file, read at offsets: header-only measuring reads only
// what it needs, even of a large camera raw file. A named pipe, a device or a
// folder is refused without being opened for reading (a pipe would block).
class TImageFile {
public:
    explicit TImageFile(const std::filesystem::path& path);
    ~TImageFile();
    TImageFile(const TImageFile&) = delete;
    TImageFile& operator=(const TImageFile&) = delete;

    const std::filesystem::path& path() const { return Fpath; }
    std::int64_t size() const { return Fsize; }
    // Up to n bytes from offset; fewer at the end of the file.
    size_t readAt(std::int64_t offset, void* buffer, size_t n) const;
    // The first n bytes (fewer for a shorter file).
    std::string head(size_t n) const;
    // The whole file; one larger than maxBytes is refused.
    std::string readAll(std::int64_t maxBytes) const;

private:
    std::filesystem::path Fpath;
    int Ffd = -1;
    std::int64_t Fsize = 0;
};

// The formats the program tells apart; Qt stands for one that Qt's own
// image plugins handle (BMP, the PNM family, WBMP, WebP and what else they read).
enum class TFormat { Unknown, Jpeg, Png, Tiff, Gif, Pcx, Tga, Jp2, J2k, Raw, Heif, Qt };

// The format of a file from its first bytes (at least 64 of them when the file
// has them), the extension (lower case, without its dot) deciding where the
// content does not: formats without a signature, and camera raw files built
// like TIFF.
TFormat SniffFormat(std::string_view head, const std::string& extension);

// Per format: the size from the header, the pixels, and the bytes of a file.
QSize MeasureJpeg(const TImageFile& file, const TLimits& limits);
QImage DecodeJpeg(std::string_view data, const TLimits& limits);
std::string EncodeJpeg(const QImage& image, int quality);

QSize MeasurePng(std::string_view head, const TLimits& limits);
QImage DecodePng(std::string_view data, const TLimits& limits);
std::string EncodePng(const QImage& image);

QSize MeasureTiff(const TImageFile& file, const TLimits& limits);
QImage DecodeTiff(std::string_view data, const TLimits& limits);
// A fax is written as a bilevel TIFF with Group 3 compression at the
// resolution its name gives (fine: 196 lines per inch, else 98).
std::string EncodeTiff(const QImage& image);
std::string EncodeFax(const QImage& image, bool fine);

QSize MeasureGif(std::string_view head, const TLimits& limits);
QImage DecodeGif(std::string_view data, const TLimits& limits);
std::string EncodeGif(const QImage& image);

QSize MeasurePcx(std::string_view head, const TLimits& limits);
QImage DecodePcx(std::string_view data, const TLimits& limits);
std::string EncodePcx(const QImage& image);

QSize MeasureTga(std::string_view head, const TLimits& limits);
QImage DecodeTga(std::string_view data, const TLimits& limits);
std::string EncodeTga(const QImage& image);

QSize MeasureJpeg2000(const TImageFile& file, bool codestream, const TLimits& limits);
QImage DecodeJpeg2000(std::string_view data, bool codestream, const TLimits& limits);
std::string EncodeJpeg2000(const QImage& image, bool codestream);

QSize MeasureRaw(const TImageFile& file, const TLimits& limits);
QImage DecodeRaw(std::string_view data, const TLimits& limits);

QSize MeasureHeif(const TImageFile& file, const TLimits& limits);
QImage DecodeHeif(std::string_view data, const TLimits& limits);

// Through Qt's plugins; format as Qt names it ("bmp", "ppm", ...), empty to
// let Qt tell it from the content.
QSize MeasureQt(std::string_view data, const TLimits& limits);
QImage DecodeQt(std::string_view data, const TLimits& limits);
std::string EncodeQt(const QImage& image, const char* format);

// Decodes bytes of any format the program reads (the fuzz targets' entry).
QImage DecodeAny(std::string_view data, const std::string& extension, const TLimits& limits);

} // namespace vek::codec
