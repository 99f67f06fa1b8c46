// TIFF through libtiff, its messages caught per file: an error, or a
// warning while the pixels are decoded (a strip cut short, bad compressed
// data), refuses the file with libtiff's words; the warnings of reading a
// directory (private tags and the like) are silent.

#include "imaging/codecstream.h"
#include "imaging/imagecodec.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

namespace vek::codec {

namespace {

// The I/O callbacks give libtiff the TCodecStream that open() passes as the client handle; a read
// request of no bytes, or fewer, returns 0.
extern "C" tmsize_t tiffRead(thandle_t h, void* buf, tmsize_t n)
{
    return n <= 0 ? 0 : static_cast<tmsize_t>(static_cast<TCodecStream*>(h)->read(buf, static_cast<std::uint64_t>(n)));
}

// n on success; -1 for a failed write or a negative size.
extern "C" tmsize_t tiffWrite(thandle_t h, void* buf, tmsize_t n)
{
    return n >= 0 && static_cast<TCodecStream*>(h)->write(buf, static_cast<std::uint64_t>(n)) ? n : -1;
}

// Seeks from the start, the current position or the end, and returns the new position or -1;
// offsets above 2^62 are refused so that base + off cannot wrap.
extern "C" toff_t tiffSeek(thandle_t h, toff_t off, int whence)
{
    auto* io = static_cast<TCodecStream*>(h);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = io->pos();
    else if (whence == SEEK_END)
        base = io->size();
    if (off > (std::uint64_t {1} << 62) || !io->seek(base + off))
        return static_cast<toff_t>(-1);
    return io->pos();
}

// The stream belongs to the caller, so closing releases nothing, and a 0 from tiffMap means no
// memory mapping, so every read goes through tiffRead.
extern "C" int tiffClose(thandle_t) { return 0; }
extern "C" toff_t tiffSize(thandle_t h) { return static_cast<TCodecStream*>(h)->size(); }
extern "C" int tiffMap(thandle_t, void**, toff_t*) { return 0; }
extern "C" void tiffUnmap(thandle_t, void*, toff_t) { }

// vsnprintf cuts the text at 511 characters; libtiff's module name, when there is one, is put in
// front.
std::string format(const char* module, const char* fmt, va_list ap)
{
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    std::string s = module && *module ? std::string(module) + ": " + text : std::string(text);
    return s;
}

// Both handlers pass the text to the stream given as user data in open(); returning 1 marks the
// message handled, so libtiff's global handlers are not called as well.
extern "C" int tiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    static_cast<TCodecStream*>(user)->error(format(module, fmt, ap));
    return 1;
}

extern "C" int tiffWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    static_cast<TCodecStream*>(user)->warning(format(module, fmt, ap));
    return 1;
}

struct TTiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TTiffPtr = std::unique_ptr<TIFF, TTiffClose>;

// In the mode, "m" turns off memory mapping; when libtiff cannot open the data, io.fail() is
// called with a fixed text.
TTiffPtr open(TCodecStream& io, const char* mode, std::int64_t maxPixels)
{
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> opts(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), tiffError, &io);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), tiffWarning, &io);
    // No one buffer of libtiff's may grow beyond what an image may take (two
    // 32-bit pixels a pixel: a strip of 16-bit RGBA samples).
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), static_cast<tmsize_t>(maxPixels * 8));
    // With limits.maxPixels at 100 million, for example, no single buffer may exceed 800 MB.
    TTiffPtr tif(TIFFClientOpenExt(
        "TIFF", mode, &io, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap, opts.get()));
    if (!tif)
        io.fail("Unsupported image format");
    return tif;
}

QSize headerSize(TIFF* tif, const TLimits& limits)
{
    // A missing tag leaves 0, which goes to CheckPixels like any other size.
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    CheckPixels(w, h, limits);
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

// How many pixels a byte of the file's data may hold at most, by its
// compression; 0 where a coding has no useful bound (fax, ZSTD, LZMA...).
double pixelsPerByte(std::uint16_t compression, double bitsPerPixel)
{
    // For 8-bit RGB (24 bits): none gives 1/3 pixel a byte, PackBits 64 × 8 / 24 ≈ 21.3, and the
    // LZW and Deflate codings 1400 × 8 / 24 ≈ 467; JPEG gets a fixed 256 at any depth.
    switch (compression) {
    case COMPRESSION_NONE:
        return 8 / bitsPerPixel;
    case COMPRESSION_PACKBITS:
        return 64 * 8 / bitsPerPixel;
    case COMPRESSION_LZW: // a run's codes grow one byte per code
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1400 * 8 / bitsPerPixel;
    case COMPRESSION_JPEG:
        return 64 * 4;
    default:
        return 0;
    }
}

// The RGBA interface of libtiff for everything the direct reading below
// does not take: tiles, separate planes, YCbCr, CMYK, 16-bit samples...
// read in bands of rows, the stored orientation kept.
QImage decodeRgba(TIFF* tif, TCodecStream& io, int w, int h)
{
    char emsg[1024] = "";
    if (!TIFFRGBAImageOK(tif, emsg))
        Fail(emsg);
    TIFFRGBAImage img {};
    if (!TIFFRGBAImageBegin(&img, tif, 0, emsg))
        io.fail(emsg);
    std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> end(&img, TIFFRGBAImageEnd);
    // Without this, TIFFRGBAImageGet would deliver rows in its own default order rather than as
    // stored.
    img.req_orientation = img.orientation;
    // With alpha, libtiff premultiplies; Qt's conversion then takes it off
    // again, as it did when Qt read these files.
    QImage premultiplied;
    if (img.alpha) {
        premultiplied = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        if (premultiplied.isNull())
            Fail("not enough memory for " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    }
    QImage image = img.alpha ? QImage() : NewImage24(w, h);
    // Bands of about 4 MiB of raster: a width of 4000 gives 4194304 / 16000 = 262 rows, and there
    // is always at least 1 row and never more than h.
    const int band = std::max(1, std::min(h, static_cast<int>((4 << 20) / (4 * std::int64_t {w}))));
    std::vector<std::uint32_t> raster(size_t(w) * size_t(band));
    for (int y0 = 0; y0 < h; y0 += band) {
        const int rows = std::min(band, h - y0);
        // row_offset picks the band's first row, and col_offset 0 takes full rows.
        img.row_offset = y0;
        img.col_offset = 0;
        // A message recorded by the handlers during the read counts as damage, even when the call
        // succeeded.
        if (!TIFFRGBAImageGet(&img, raster.data(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(rows))
            || !io.message().empty())
            io.fail("the TIFF data are damaged");
        for (int r = 0; r < rows; ++r) {
            const std::uint32_t* in = raster.data() + size_t(r) * size_t(w);
            if (img.alpha) {
                auto* argb = reinterpret_cast<QRgb*>(premultiplied.scanLine(y0 + r));
                for (int x = 0; x < w; ++x)
                    argb[x] = qRgba(static_cast<int>(TIFFGetR(in[x])), static_cast<int>(TIFFGetG(in[x])),
                        static_cast<int>(TIFFGetB(in[x])), static_cast<int>(TIFFGetA(in[x])));
                continue;
            }
            uchar* out = image.scanLine(y0 + r);
            for (int x = 0; x < w; ++x) {
                out[3 * x] = static_cast<uchar>(TIFFGetR(in[x]));
                out[3 * x + 1] = static_cast<uchar>(TIFFGetG(in[x]));
                out[3 * x + 2] = static_cast<uchar>(TIFFGetB(in[x]));
            }
        }
    }
    if (img.alpha) {
        // The conversion from the premultiplied format divides the alpha back out.
        image = premultiplied.convertToFormat(QImage::Format_RGB888);
        if (image.isNull())
            Fail("not enough memory for " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    }
    return image;
}

} // namespace

QSize MeasureTiff(const TImageFile& file, const TLimits& limits)
{
    TCodecStream io = TCodecStream::reading(file);
    // Only the first directory is read, which is enough for the size.
    TTiffPtr tif = open(io, "rm", limits.maxPixels);
    return headerSize(tif.get(), limits);
}

QImage DecodeTiff(std::string_view data, const TLimits& limits)
{
    TCodecStream io = TCodecStream::reading(data);
    TTiffPtr tif = open(io, "rm", limits.maxPixels);
    TIFF* t = tif.get();
    const QSize size = headerSize(t, limits);
    const int w = size.width(), h = size.height();
    // Defaults for tags the file omits; photometric is settled separately below.
    std::uint16_t bits = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG,
                  compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    // With no photometric tag, 3 or more samples mean RGB and fewer mean grey with 0 as black.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    // Bits per pixel, at least 1: 8-bit RGB gives 24.
    const double perByte = pixelsPerByte(compression, std::max(1.0, double(bits) * spp));
    if (perByte > 0)
        CheckDataHolds(w, h, static_cast<std::int64_t>(data.size()), perByte);
    // From here on, warnings refuse the file instead of being silent.
    io.decodingPixels();

    // 16-bit samples with an alpha channel: the colours as stored, as Qt
    // read them (8-bit ones go through libtiff's premultiplication below,
    // as with Qt).
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // Strips of contiguous 16-bit RGB plus one extra sample are read straight into 16-bit RGBA
    // rows.
    if (!TIFFIsTiled(t) && planar == PLANARCONFIG_CONTIG && photometric == PHOTOMETRIC_RGB && spp == 4 && bits == 16
        && extraCount == 1) {
        QImage rgba(w, h, QImage::Format_RGBA64);
        // A scanline longer than the image's row would overrun it, so such a file is refused like
        // a failed allocation.
        if (rgba.isNull() || TIFFScanlineSize(t) > rgba.bytesPerLine())
            Fail("not enough memory for " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
        for (int y = 0; y < h; ++y)
            if (TIFFReadScanline(t, rgba.scanLine(y), static_cast<std::uint32_t>(y), 0) < 0 || !io.message().empty())
                io.fail("the TIFF data are damaged");
        // Format_RGBA64 is not premultiplied, so the conversion drops the alpha and leaves the
        // colours as stored.
        QImage image = rgba.convertToFormat(QImage::Format_RGB888);
        if (image.isNull())
            Fail("not enough memory for " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
        return image;
    }

    // Handled here: strips of contiguous 8-bit RGB (3 samples, or more with no extra samples
    // declared), and single-sample grey or palette images of 1, 2, 4 or 8 bits; everything else
    // goes to decodeRgba.
    const bool direct = !TIFFIsTiled(t) && planar == PLANARCONFIG_CONTIG
        && ((photometric == PHOTOMETRIC_RGB && bits == 8 && (spp == 3 || (spp > 3 && extraCount == 0)))
            || ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE
                    || photometric == PHOTOMETRIC_PALETTE)
                && spp == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8)));
    if (!direct)
        return decodeRgba(t, io, w, h);

    // The colours of the sample values.
    std::vector<uchar> map; // 3 bytes per value
    if (photometric == PHOTOMETRIC_PALETTE) {
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b))
            io.fail("the TIFF palette is missing");
        const int n = 1 << bits;
        bool eightBit = true; // old files store 8-bit values
        for (int i = 0; i < n; ++i)
            eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
        const auto cvt = [&](std::uint16_t v) { return static_cast<uchar>(eightBit ? v : v * 255L / 65535); };
        for (int i = 0; i < n; ++i)
            map.insert(map.end(), {cvt(r[i]), cvt(g[i]), cvt(b[i])});
    } else if (photometric != PHOTOMETRIC_RGB) {
        const int n = 1 << bits;
        for (int i = 0; i < n; ++i) {
            // An even grey ramp: 2 bits give 0, 85, 170 and 255, reversed for min-is-white.
            uchar v = static_cast<uchar>(i * 255 / (n - 1));
            if (photometric == PHOTOMETRIC_MINISWHITE)
                v = static_cast<uchar>(255 - v);
            map.insert(map.end(), {v, v, v});
        }
    }

    QImage image = NewImage24(w, h);
    const tmsize_t lineSize = TIFFScanlineSize(t);
    // Three 8-bit RGB samples have the RGB888 layout, so rows are read straight into the image
    // with no line buffer.
    const bool straight = photometric == PHOTOMETRIC_RGB && spp == 3;
    std::vector<uchar> line(straight ? 0 : static_cast<size_t>(std::max<tmsize_t>(lineSize, 0)));
    for (int y = 0; y < h; ++y) {
        uchar* out = image.scanLine(y);
        if (TIFFReadScanline(t, straight ? out : line.data(), static_cast<std::uint32_t>(y), 0) < 0
            || !io.message().empty())
            io.fail("the TIFF data are damaged");
        if (straight)
            continue;
        if (photometric == PHOTOMETRIC_RGB) {
            for (int x = 0; x < w; ++x)
                std::memcpy(out + 3 * x, line.data() + size_t(x) * spp, 3);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const int bit = x * bits;
            // Samples are packed from the high bit: with 2 bits, x = 5 starts at bit 10, so it
            // reads byte 1, shifts by 8 - 2 - 2 = 4 and masks with 3.
            const unsigned v = (line[size_t(bit >> 3)] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
            std::memcpy(out + 3 * x, map.data() + 3 * v, 3);
        }
    }
    return image;
}

namespace {

// Released from the smart pointer so that it is closed exactly once, even when the flush fails; a
// message recorded by the handlers also fails the write.
void finish(TCodecStream& io, TTiffPtr tif)
{
    TIFF* t = tif.release();
    const bool ok = TIFFFlush(t) != 0;
    TIFFClose(t);
    if (!ok || !io.message().empty())
        io.fail("the TIFF writer failed");
}

void setResolution(TIFF* t, double x, double y)
{
    TIFFSetField(t, TIFFTAG_XRESOLUTION, x);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, y);
    // The values passed are in dots per inch.
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

} // namespace

std::string EncodeTiff(const QImage& source)
{
    const QImage image = EncoderRgb(source);
    std::string out;
    TCodecStream io = TCodecStream::writing(out);
    TTiffPtr tif = open(io, "w", std::int64_t {1} << 40);
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    // Qt keeps dots per metre: 3780 × 0.0254 ≈ 96 dpi.
    setResolution(t, image.dotsPerMeterX() * 0.0254, image.dotsPerMeterY() * 0.0254);
    for (int y = 0; y < image.height(); ++y)
        if (TIFFWriteScanline(t, const_cast<uchar*>(image.constScanLine(y)), static_cast<std::uint32_t>(y), 0) < 0)
            io.fail("the TIFF writer failed");
    finish(io, std::move(tif));
    return out;
}

std::string EncodeFax(const QImage& source, bool fine)
{
    if (source.isNull())
        Fail("Image is empty");
    // Black and white as a fax has them, dithered.
    const QImage mono = source.convertToFormat(QImage::Format_Mono);
    if (mono.isNull())
        Fail("Image is empty");
    // Which of the two Format_Mono indices is black is not fixed, while min-is-white needs 1 as
    // black, so rows are inverted when black is 0.
    const bool blackIsOne = qGray(mono.color(1)) < qGray(mono.color(0));
    std::string out;
    TCodecStream io = TCodecStream::writing(out);
    TTiffPtr tif = open(io, "w", std::int64_t {1} << 40);
    TIFF* t = tif.get();
    const int w = mono.width();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(mono.height()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // Group 3 options of 0 give one-dimensional coding.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, 0);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    // 204 × 196 dpi for fine resolution and 204 × 98 dpi for standard.
    setResolution(t, 204, fine ? 196 : 98);
    // Only the (w + 7) / 8 bytes holding pixels are taken from each Qt row, not its padding.
    std::vector<uchar> line(static_cast<size_t>((w + 7) / 8));
    for (int y = 0; y < mono.height(); ++y) {
        const uchar* in = mono.constScanLine(y);
        for (size_t i = 0; i < line.size(); ++i)
            line[i] = blackIsOne ? in[i] : static_cast<uchar>(~in[i]);
        if (TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0) < 0)
            io.fail("the TIFF writer failed");
    }
    finish(io, std::move(tif));
    return out;
}

} // namespace vek::codec
