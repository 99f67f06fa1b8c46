/*
 * Shared helpers for the per-format codecs, and the dispatch between them. Decoders first refuse
 * oversized or impossible images through CheckPixels and CheckDataHolds, before allocating
 * anything, and then build their result with NewImage24. Encoders first bring their input to
 * 24-bit RGB with EncoderRgb. TImageFile opens a regular file once and serves header reads and
 * whole-file reads through pread at explicit offsets, so it keeps no file position of its own.
 * SniffFormat picks a format from the first bytes and the extension, and DecodeAny sends the bytes
 * to the matching decoder, with Qt's plugins as the fallback; every failure surfaces as
 * TCodecError.
 */
#include "imaging/imagecodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vek::codec {

void Fail(const std::string& reason) { throw TCodecError(reason); }

// Each side is compared first, so the product is formed only when both sides are at most
// maxPixels; it stays within 64 bits for limits up to about 3e9. The message rounds the limit down
// to whole megapixels: 250,500,000 shows as 250.
void CheckPixels(std::int64_t width, std::int64_t height, const TLimits& limits)
{
    if (width <= 0 || height <= 0)
        Fail("the image has no pixels");
    if (width > limits.maxPixels || height > limits.maxPixels || width * height > limits.maxPixels)
        Fail("its size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is beyond the limit of "
            + std::to_string(limits.maxPixels / 1000000) + " megapixels");
}

void CheckDataHolds(std::int64_t width, std::int64_t height, std::int64_t bytes, double pixelsPerByte)
{
    // Computed in double so a huge declared size cannot overflow. At 4096 pixels per byte, 1000 x
    // 1000 pixels need at least 245 bytes: 244 * 4096 is 999,424, which is too few.
    if (static_cast<double>(width) * static_cast<double>(height) > static_cast<double>(bytes) * pixelsPerByte)
        Fail("the file is too short for its " + std::to_string(width) + " x " + std::to_string(height)
            + " pixels (truncated or corrupt)");
}

QImage NewImage24(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    // A null QImage here means the pixel buffer could not be allocated.
    if (image.isNull())
        Fail("not enough memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    return image;
}

QImage EncoderRgb(const QImage& source, int maxSide, const char* format)
{
    // The image is converted only when needed; the test after converting catches both an empty
    // source and a failed conversion.
    const QImage image
        = source.format() == QImage::Format_RGB888 ? source : source.convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        Fail("Image is empty");
    // A maxSide of 0 or less sets no bound.
    if (maxSide > 0 && (image.width() > maxSide || image.height() > maxSide))
        Fail(std::string(format) + " holds at most " + std::to_string(maxSide) + " x " + std::to_string(maxSide)
            + " pixels");
    return image;
}

TImageFile::TImageFile(const std::filesystem::path& path) : Fpath(path)
{
    // Without O_NONBLOCK, opening a named pipe waits for a writer.
    Ffd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // errno is read before any other call can change it.
    if (Ffd < 0)
        Fail(errno == ENOENT ? "File not found" : std::strerror(errno));
    struct stat st { };
    if (::fstat(Ffd, &st) != 0) {
        // errno is saved because close may overwrite it.
        const int err = errno;
        ::close(Ffd);
        Fail(std::strerror(err));
    }
    // Only regular files go on. The descriptor is closed by hand because the destructor does not
    // run when the constructor throws.
    if (!S_ISREG(st.st_mode)) {
        ::close(Ffd);
        Fail(S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    }
    // The size is taken once; readAll and the HEIF reader's bounds use this value, so later growth
    // or shrinking of the file is not seen.
    Fsize = st.st_size;
}

TImageFile::~TImageFile() { ::close(Ffd); }

size_t TImageFile::readAt(std::int64_t offset, void* buffer, size_t n) const
{
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // pread may return fewer bytes than asked for, so the loop runs until n bytes are read or the
    // end of the file is reached (a return of 0). An interrupted call is retried, and any other
    // error raises the codec error.
    while (done < n) {
        const ssize_t got = ::pread(Ffd, out + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail(std::strerror(errno));
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

std::string TImageFile::head(size_t n) const
{
    std::string bytes(n, '\0');
    // The string is cut to what was actually read, so a file shorter than n gives a shorter
    // string.
    bytes.resize(readAt(0, bytes.data(), n));
    return bytes;
}

std::string TImageFile::readAll(std::int64_t maxBytes) const
{
    if (Fsize > maxBytes)
        Fail("the file is too large");
    std::string bytes(static_cast<size_t>(Fsize), '\0');
    // If the file shrank since it was opened, the resize keeps only the bytes read; bytes added
    // since then are not read.
    bytes.resize(readAt(0, bytes.data(), bytes.size()));
    return bytes;
}

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// n bytes from pos, fewer (or none) where the head ends.
std::string_view part(std::string_view s, size_t pos, size_t n)
{
    // substr clamps n at the end; a pos past the end gives an empty view rather than the exception
    // substr would throw.
    return pos <= s.size() ? s.substr(pos, n) : std::string_view();
}

bool isHeif(std::string_view head)
{
    // An ISO base media file begins with a box size followed by the ftyp box type, with the major
    // brand at bytes 8 to 11; only the brands listed count.
    if (part(head, 4, 4) != "ftyp")
        return false;
    const std::string_view brand = part(head, 8, 4);
    for (std::string_view b : {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1", "avif"})
        if (brand == b)
            return true;
    return false;
}

bool isPcx(std::string_view head)
{
    if (head.size() < 4)
        return false;
    const auto b = [&](size_t i) { return static_cast<unsigned char>(head[i]); };
    // PCX header: manufacturer byte 0x0A, version 0 or 2 to 5, encoding 0 or 1, and 1, 2, 4 or 8
    // bits per pixel.
    return b(0) == 0x0A && (b(1) == 0 || (b(1) >= 2 && b(1) <= 5)) && b(2) <= 1
        && (b(3) == 1 || b(3) == 2 || b(3) == 4 || b(3) == 8);
}

bool oneOf(const std::string& ext, std::initializer_list<const char*> list)
{
    for (const char* e : list)
        if (ext == e)
            return true;
    return false;
}

} // namespace

TFormat SniffFormat(std::string_view head, const std::string& extension)
{
    const bool rawName
        = oneOf(extension, {"dng", "cr2", "crw", "dcr", "mrw", "nef", "nrw", "arw", "orf", "rw2", "raf", "pef", "srw"});
    // Tests run in order and the first match wins, so a signature that begins like another one
    // must be tested before it.
    if (startsWith(head, "\xFF\xD8"))
        return TFormat::Jpeg;
    if (startsWith(head, "\x89PNG\r\n\x1A\n"))
        return TFormat::Png;
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a"))
        return TFormat::Gif;
    if (startsWith(head, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)))
        return TFormat::Jp2;
    if (startsWith(head, "\xFF\x4F\xFF\x51"))
        return TFormat::J2k;
    if (isHeif(head))
        return TFormat::Heif;
    // Camera raw files with a signature of their own: Canon CR2 and CRW,
    // Minolta MRW, Olympus ORF, Panasonic RW2, Fujifilm RAF.
    if ((startsWith(head, std::string_view("II*\0", 4)) && part(head, 8, 2) == "CR") || part(head, 6, 8) == "HEAPCCDR"
        || startsWith(head, std::string_view("\0MRM", 4)) || startsWith(head, "IIRO") || startsWith(head, "IIRS")
        || startsWith(head, std::string_view("IIU\0", 4)) || startsWith(head, "FUJIFILMCCD-RAW"))
        return TFormat::Raw;
    // A plain TIFF header, classic or BigTIFF in either byte order, also begins several raw
    // formats, so the extension decides: a .nef starting with II*\0 is Raw, while a .tif is Tiff.
    // The Canon CR2 test above must stay before this one.
    if (startsWith(head, std::string_view("II*\0", 4)) || startsWith(head, std::string_view("MM\0*", 4))
        || startsWith(head, std::string_view("II+\0", 4)) || startsWith(head, std::string_view("MM\0+", 4)))
        return rawName ? TFormat::Raw : TFormat::Tiff;
    // PNM needs P1 to P6 followed by whitespace or a comment sign, so text that merely starts with
    // P and a digit is not taken for it.
    if (startsWith(head, "BM") || (startsWith(head, "RIFF") && part(head, 8, 4) == "WEBP")
        || (head.size() > 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6'
            && std::strchr(" \t\r\n#", head[2]) != nullptr))
        return TFormat::Qt;
    if (isPcx(head))
        return TFormat::Pcx;
    // TGA has no signature, so only the extension identifies it, and only after every content test
    // has failed.
    if (oneOf(extension, {"tga", "targa", "vda", "icb", "vst", "pix"}))
        return TFormat::Tga;
    if (rawName)
        return TFormat::Raw;
    // Anything unrecognised goes to Qt, which tells the format from the content.
    return TFormat::Qt;
}

QImage DecodeAny(std::string_view data, const std::string& extension, const TLimits& limits)
{
    // Only the first 4096 bytes are sniffed, the same amount MeasureImage reads for its head.
    switch (SniffFormat(data.substr(0, 4096), extension)) {
    case TFormat::Jpeg:
        return DecodeJpeg(data, limits);
    case TFormat::Png:
        return DecodePng(data, limits);
    case TFormat::Tiff:
        return DecodeTiff(data, limits);
    case TFormat::Gif:
        return DecodeGif(data, limits);
    case TFormat::Pcx:
        return DecodePcx(data, limits);
    case TFormat::Tga:
        return DecodeTga(data, limits);
    case TFormat::Jp2:
        return DecodeJpeg2000(data, false, limits);
    case TFormat::J2k:
        return DecodeJpeg2000(data, true, limits);
    case TFormat::Raw:
        return DecodeRaw(data, limits);
    case TFormat::Heif:
        return DecodeHeif(data, limits);
    case TFormat::Qt:
    case TFormat::Unknown:
        break;
    }
    return DecodeQt(data, limits);
}

} // namespace vek::codec
