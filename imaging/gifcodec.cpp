// GIF through giflib: the first frame on the logical screen; written with
// the image's own colours when it has at most 256 of them (a grey average
// keeps every pixel), else with giflib's median-cut palette.

#include "imaging/imagecodec.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vek::codec {

namespace {

// Read position over the whole GIF in memory, which giflib pulls from through gifRead; pos never
// passes data.size().
struct TGifInput {
    std::string_view data;
    size_t pos = 0;
};

// giflib's input callback copies at most n bytes from the current position and returns how many it
// copied. At the end of the data it returns fewer (0 once pos equals the size), and giflib then
// reports a read error. A negative n is treated as 0.
extern "C" int gifRead(GifFileType* gif, GifByteType* buf, int n)
{
    auto* in = static_cast<TGifInput*>(gif->UserData);
    const size_t count = std::min(static_cast<size_t>(std::max(n, 0)), in->data.size() - in->pos);
    std::memcpy(buf, in->data.data() + in->pos, count);
    in->pos += count;
    return static_cast<int>(count);
}

// Deleter for the decoder handle: DGifCloseFile frees it, and its error code is dropped because
// decoding has already ended by then.
struct TGifClose {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Raises the codec error with giflib's text for the code, or a generic text when giflib has none
// for it.
[[noreturn]] void failGif(int code)
{
    const char* text = GifErrorString(code);
    Fail(std::string("the GIF data are damaged (") + (text ? text : "unknown error") + ")");
}

std::unique_ptr<GifFileType, TGifClose> openGif(TGifInput& input)
{
    int error = 0;
    std::unique_ptr<GifFileType, TGifClose> gif(DGifOpen(&input, gifRead, &error));
    if (!gif)
        failGif(error);
    return gif;
}

} // namespace

QSize MeasureGif(std::string_view head, const TLimits& limits)
{
    if (head.size() < 10)
        Fail("the GIF header is damaged");
    // The logical screen width and height are the little-endian words at bytes 6 and 8, after the
    // six-byte signature; the frame itself is not read.
    const int w = static_cast<int>(LittleEndian16(head, 6)), h = static_cast<int>(LittleEndian16(head, 8));
    CheckPixels(w, h, limits);
    return QSize(w, h);
}

QImage DecodeGif(std::string_view data, const TLimits& limits)
{
    TGifInput input {data};
    auto gif = openGif(input);
    GifFileType* g = gif.get();
    CheckPixels(g->SWidth, g->SHeight, limits);
    // LZW packs at most a few thousand pixels into a byte.
    CheckDataHolds(g->SWidth, g->SHeight, static_cast<std::int64_t>(data.size()), 4096);
    // Palette index of the transparent colour from the latest graphics control extension, or -1
    // for none; it carries over across records so that it applies to the image that follows.
    int transparent = -1;
    // Walks the records in file order until the first image. Extensions are consumed so the reader
    // stays aligned, other record types are skipped, and reaching the end before any image is an
    // error.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(g, &type) == GIF_ERROR)
            failGif(g->Error);
        if (type == TERMINATE_RECORD_TYPE)
            Fail("the GIF file holds no image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(g, &code, &ext) == GIF_ERROR)
                failGif(g->Error);
            while (ext) {
                // In a graphics control block, ext[0] is the block length, bit 0 of ext[1] is the
                // transparency flag and ext[4] is the transparent index; the length test keeps
                // ext[4] inside the block.
                if (code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4 && (ext[1] & 1))
                    transparent = ext[4];
                if (DGifGetExtensionNext(g, &ext) == GIF_ERROR)
                    failGif(g->Error);
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(g) == GIF_ERROR)
            failGif(g->Error);
        const GifImageDesc& d = g->Image;
        // The frame is checked on its own, apart from the screen, because its width sizes the line
        // buffer below.
        CheckPixels(d.Width, d.Height, limits);
        // A local colour table takes precedence over the global one.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : g->SColorMap;
        if (!map)
            Fail("the GIF file has no colour table");
        // The screen black where the frame does not cover it, and
        // transparent pixels black, as Qt shows them.
        QImage image = NewImage24(g->SWidth, g->SHeight);
        image.fill(Qt::black);
        std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
        // Paints one decoded line at the frame's offset. Rows and columns outside the logical
        // screen are clipped, and transparent indices or indices past the colour table are
        // skipped, so those pixels stay black.
        const auto put = [&](int row) {
            if (row + d.Top >= g->SHeight)
                return;
            uchar* out = image.scanLine(row + d.Top);
            for (int x = 0; x < d.Width && x + d.Left < g->SWidth; ++x) {
                const int i = line[size_t(x)];
                if (i == transparent || i >= map->ColorCount)
                    continue;
                const GifColorType& c = map->Colors[i];
                uchar* p = out + 3 * (x + d.Left);
                p[0] = c.Red;
                p[1] = c.Green;
                p[2] = c.Blue;
            }
        };
        if (d.Interlace) {
            // Interlaced rows arrive in four passes, so DGifGetLine must be called in this order.
            // For a height of 5 the rows come as 0, then 4, then 2, then 1 and 3.
            static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = start[pass]; row < d.Height; row += step[pass]) {
                    if (DGifGetLine(g, line.data(), d.Width) == GIF_ERROR)
                        failGif(g->Error);
                    put(row);
                }
        } else {
            for (int row = 0; row < d.Height; ++row) {
                if (DGifGetLine(g, line.data(), d.Width) == GIF_ERROR)
                    failGif(g->Error);
                put(row);
            }
        }
        // Only the first frame is decoded; returning here leaves later frames unread, and the
        // deleter closes the decoder.
        return image;
    }
}

namespace {

// giflib's output callback appends every byte to the std::string given to EGifOpen and reports all
// of them written.
extern "C" int gifWrite(GifFileType* gif, const GifByteType* buf, int n)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    return n;
}

struct TMapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

} // namespace

std::string EncodeGif(const QImage& source)
{
    // 65535 is the largest side that a GIF's 16-bit size fields can hold.
    const QImage image = EncoderRgb(source, 65535, "a GIF file");
    const int w = image.width(), h = image.height();
    const size_t n = size_t(w) * size_t(h);
    std::vector<GifByteType> indices(n);
    // One 256-entry palette serves both paths below; its colours are filled either directly from
    // the image or by the quantizer.
    std::unique_ptr<ColorMapObject, TMapFree> map(GifMakeMapObject(256, nullptr));
    if (!map)
        Fail("out of memory");
    // The image's own colours, when they fit.
    std::unordered_map<std::uint32_t, int> colours;
    bool fits = true;
    // Each new RGB value, packed as 0xRRGGBB, gets the next index in order of first appearance.
    // The 257th distinct colour ends the scan, and the indices written up to then are later
    // overwritten by the quantizer.
    for (int y = 0; y < h && fits; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t key = std::uint32_t {row[3 * x]} << 16 | row[3 * x + 1] << 8 | row[3 * x + 2];
            auto [it, added] = colours.try_emplace(key, static_cast<int>(colours.size()));
            if (added && it->second >= 256) {
                fits = false;
                break;
            }
            if (added)
                map->Colors[it->second] = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
            indices[size_t(y) * size_t(w) + size_t(x)] = static_cast<GifByteType>(it->second);
        }
    }
    // With more than 256 colours, giflib's quantizer takes separate red, green and blue planes and
    // writes both the palette and every pixel's index.
    if (!fits) {
        std::vector<GifByteType> r(n), g(n), b(n);
        for (int y = 0; y < h; ++y) {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                r[i] = row[3 * x];
                g[i] = row[3 * x + 1];
                b[i] = row[3 * x + 2];
            }
        }
        // In and out: the palette size requested, which the quantizer may reduce.
        int size = 256;
        if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &size, r.data(), g.data(), b.data(),
                indices.data(), map->Colors)
            == GIF_ERROR)
            Fail("the colours could not be reduced to 256");
    }
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &error);
    if (!gif)
        failGif(error);
    // Writes a w x h screen with 8 bits of colour resolution, background index 0 and the global
    // palette. Then comes one full-size, non-interlaced frame with no local table, whose rows
    // follow top to bottom.
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map.get()) != GIF_ERROR
        && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(w), w) != GIF_ERROR;
    // The error code is taken from the handle before EGifCloseFile, which frees it. A close
    // failure counts only when every earlier step succeeded, so the first failure is the one
    // reported.
    const int code = gif->Error;
    if (EGifCloseFile(gif, &error) == GIF_ERROR && ok) {
        ok = false;
    }
    if (!ok)
        failGif(code ? code : error);
    return out;
}

} // namespace vek::codec
