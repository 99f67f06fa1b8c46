// PNG: read through libspng, which reports every damage as an error code
// and prints nothing; written with our own chunks around libdeflate's
// compressor at its fastest level with the Up filter, which on photographs
// and unwarped images is about ten times faster than zlib's default level
// for files about a tenth larger.

#include "imaging/imagecodec.h"

#include <libdeflate.h>
#include <spng.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vek::codec {

namespace {

std::uint32_t bigEndian32(std::string_view s, size_t at)
{
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

struct TSpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

[[noreturn]] void failSpng(int code) { Fail(std::string("the PNG data are damaged (") + spng_strerror(code) + ")"); }

void check(int code)
{
    if (code != 0)
        failSpng(code);
}

// What one row of the file's pixels takes before compression, filter byte
// included.
double rowBytes(const spng_ihdr& ihdr)
{
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    return 1 + std::ceil(double(ihdr.width) * channels[ihdr.color_type % 7] * ihdr.bit_depth / 8);
}

} // namespace

QSize MeasurePng(std::string_view head, const TLimits& limits)
{
    if (head.size() < 24 || head.substr(12, 4) != "IHDR")
        Fail("the PNG header is damaged");
    const std::uint32_t width = bigEndian32(head, 16), height = bigEndian32(head, 20);
    CheckPixels(width, height, limits);
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

QImage DecodePng(std::string_view data, const TLimits& limits)
{
    std::unique_ptr<spng_ctx, TSpngFree> owner(spng_ctx_new(0));
    spng_ctx* ctx = owner.get();
    if (!ctx)
        Fail("out of memory");
    // Text and other ancillary chunks are not ours to keep: a few MB at most.
    check(spng_set_chunk_limits(ctx, 16u << 20, 16u << 20));
    check(spng_set_png_buffer(ctx, data.data(), data.size()));
    spng_ihdr ihdr {};
    check(spng_get_ihdr(ctx, &ihdr));
    CheckPixels(ihdr.width, ihdr.height, limits);
    // Deflate packs at most 1032 bytes into one.
    const double raw = rowBytes(ihdr) * ihdr.height;
    if (raw > 1032.0 * static_cast<double>(data.size()))
        Fail("the file is too short for its " + std::to_string(ihdr.width) + " x " + std::to_string(ihdr.height)
            + " pixels (truncated or corrupt)");
    const int w = static_cast<int>(ihdr.width), h = static_cast<int>(ihdr.height);

    spng_trns trns {};
    const bool hasTrns = spng_get_trns(ctx, &trns) == 0;
    const bool alpha = hasTrns || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA
        || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (ihdr.bit_depth <= 8 && !alpha) {
        // The common case straight into the rows of the image.
        QImage image = NewImage24(w, h);
        check(spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE));
        const size_t len = size_t(w) * 3;
        if (!ihdr.interlace_method) {
            for (int y = 0; y < h; ++y) {
                const int rc = spng_decode_row(ctx, image.scanLine(y), len);
                if (rc != 0 && !(rc == SPNG_EOI && y == h - 1))
                    failSpng(rc);
            }
            return image;
        }
        std::vector<unsigned char> pixels(len * size_t(h));
        int rc = 0;
        spng_row_info info {};
        while ((rc = spng_get_row_info(ctx, &info)) == 0) {
            rc = spng_decode_row(ctx, pixels.data() + size_t(info.row_num) * len, len);
            if (rc != 0)
                break;
        }
        if (rc != SPNG_EOI)
            failSpng(rc);
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y), pixels.data() + size_t(y) * len, len);
        return image;
    }
    // Transparency and 16-bit samples: the whole image in RGBA, then the
    // conversion Qt makes of such images, so that they keep their pixels.
    const bool wide = ihdr.bit_depth == 16;
    const int fmt = wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    QImage rgba(w, h, wide ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    if (rgba.isNull())
        Fail("not enough memory for " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    size_t size = 0;
    check(spng_decoded_image_size(ctx, fmt, &size));
    std::vector<unsigned char> pixels(size);
    check(spng_decode_image(ctx, pixels.data(), size, fmt, SPNG_DECODE_TRNS));
    const size_t len = size / size_t(h);
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba.scanLine(y), pixels.data() + size_t(y) * len, len);
    pixels = {};
    QImage image = rgba.convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        Fail("not enough memory for " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    return image;
}

namespace {

void put32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void chunk(std::string& out, const char* type, const void* data, size_t n)
{
    put32(out, static_cast<std::uint32_t>(n));
    const size_t start = out.size();
    out.append(type, 4);
    out.append(static_cast<const char*>(data), n);
    put32(out, libdeflate_crc32(0, out.data() + start, n + 4));
}

// A keyword PNG readers take: 1 to 79 Latin-1 letters and spaces, no space
// at either end nor two in a row.
bool validKeyword(const QString& key)
{
    if (key.isEmpty() || key.size() > 79 || key.startsWith(QLatin1Char(' ')) || key.endsWith(QLatin1Char(' '))
        || key.contains(QLatin1String("  ")))
        return false;
    for (const QChar c : key)
        if (c.unicode() < 32 || (c.unicode() > 126 && c.unicode() < 161) || c.unicode() > 255)
            return false;
    return true;
}

// The image's text as tEXt chunks (iTXt, UTF-8, for text beyond Latin-1).
void textChunks(std::string& out, const QImage& image)
{
    for (const QString& key : image.textKeys()) {
        if (!validKeyword(key))
            continue;
        const QString value = image.text(key);
        std::string data = key.toLatin1().toStdString();
        data.push_back('\0');
        bool latin1 = true;
        for (const QChar c : value)
            latin1 = latin1 && c.unicode() <= 255 && c.unicode() != 0;
        if (latin1) {
            data += value.toLatin1().toStdString();
            chunk(out, "tEXt", data.data(), data.size());
        } else {
            data.append("\0\0\0\0", 4); // not compressed, no language, no translated keyword
            data += value.toUtf8().toStdString();
            chunk(out, "iTXt", data.data(), data.size());
        }
    }
}

struct TDeflateFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

} // namespace

std::string EncodePng(const QImage& source)
{
    const QImage image = EncoderRgb(source);
    const size_t w = static_cast<size_t>(image.width()), h = static_cast<size_t>(image.height());
    const size_t len = 3 * w;
    // Every row with the Up filter: the difference to the row above.
    std::vector<unsigned char> filtered;
    try {
        filtered.resize((len + 1) * h);
    } catch (const std::bad_alloc&) {
        Fail("out of memory");
    }
    for (size_t y = 0; y < h; ++y) {
        unsigned char* out = filtered.data() + y * (len + 1);
        const uchar* row = image.constScanLine(static_cast<int>(y));
        out[0] = 2;
        if (y == 0) {
            std::memcpy(out + 1, row, len);
            continue;
        }
        const uchar* above = image.constScanLine(static_cast<int>(y - 1));
        for (size_t i = 0; i < len; ++i)
            out[1 + i] = static_cast<unsigned char>(row[i] - above[i]);
    }
    std::unique_ptr<libdeflate_compressor, TDeflateFree> compressor(libdeflate_alloc_compressor(1));
    if (!compressor)
        Fail("out of memory");
    std::vector<unsigned char> z;
    try {
        z.resize(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
    } catch (const std::bad_alloc&) {
        Fail("out of memory");
    }
    const size_t zn = libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(), z.data(), z.size());
    if (zn == 0)
        Fail("the compressor failed");
    filtered = {};

    std::string out("\x89PNG\r\n\x1A\n", 8);
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(w));
    put32(ihdr, static_cast<std::uint32_t>(h));
    ihdr.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, not interlaced
    chunk(out, "IHDR", ihdr.data(), ihdr.size());
    textChunks(out, source);
    // The compressed data in chunks of at most 1 MB, as readers expect.
    for (size_t at = 0; at < zn; at += 1u << 20)
        chunk(out, "IDAT", z.data() + at, std::min<size_t>(1u << 20, zn - at));
    chunk(out, "IEND", "", 0);
    return out;
}

} // namespace vek::codec
