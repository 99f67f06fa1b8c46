// Targa, read and written by ourselves (Qt only reads it, and not its
// run-length kinds). Read: colour-mapped, true-colour and grey images of 8,
// 15, 16, 24 and 32 bits, plain or run-length coded, in any of the four
// origins. Written: 24-bit true colour, uncompressed, from the bottom row up
// (the layout every reader knows).

#include "imaging/imagecodec.h"

#include <cstring>
#include <vector>

namespace vek::codec {

namespace {

// The fixed part that starts every Targa file, before the image ID, the colour map and the pixels;
// EncodeTga writes one of the same size.
constexpr size_t HeaderSize = 18;

struct TTgaHeader {
    int idLength, mapType, type;
    int mapFirst, mapLength, mapBits;
    int width, height, bits, descriptor;
};

// Reads the fixed header and refuses any type, pixel depth or colour-map depth the decoder below
// cannot handle, then checks the size against the limits; the header alone is enough, so
// MeasureTga can pass just the start of a file.
TTgaHeader header(std::string_view s, const TLimits& limits)
{
    if (s.size() < HeaderSize)
        Fail("the Targa header is damaged");
    const auto b = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(s[i])); };
    // Bytes 0-2 are the ID length, map type and image type, 3-4 the first map index, 5-6 the map
    // length, 7 the map entry bits, 12-13 and 14-15 the width and height, 16 the pixel bits and 17
    // the descriptor; bytes 8-11 are not read.
    TTgaHeader h {b(0), b(1), b(2), static_cast<int>(LittleEndian16(s, 3)), static_cast<int>(LittleEndian16(s, 5)),
        b(7), static_cast<int>(LittleEndian16(s, 12)), static_cast<int>(LittleEndian16(s, 14)), b(16), b(17)};
    // The low three bits are the same for the plain and run-length forms (9, 10 and 11 give 1, 2
    // and 3): 1 is colour-mapped, 2 true colour and 3 grey.
    const int kind = h.type & 7;
    const bool typeOk = (h.type == 1 || h.type == 2 || h.type == 3 || h.type == 9 || h.type == 10 || h.type == 11);
    if (!typeOk || h.mapType > 1)
        Fail("the Targa header is damaged");
    // Colour-mapped pixels must be 8-bit indices with a map present, grey pixels 8 bits, and
    // true-colour pixels 15, 16, 24 or 32 bits.
    const bool bitsOk = kind == 1
        ? h.bits == 8 && h.mapType == 1
        : (kind == 3 ? h.bits == 8 : (h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32));
    if (!bitsOk)
        Fail("Targa images of " + std::to_string(h.bits) + " bits of type " + std::to_string(h.type)
            + " are not supported");
    if (h.mapType == 1 && h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32)
        Fail("the Targa colour map is damaged");
    CheckPixels(h.width, h.height, limits);
    return h;
}

// One pixel of `bits` bits (little-endian, blue first) as RGB.
void colour(const unsigned char* p, int bits, uchar* out)
{
    // 5 bits per channel with red highest; the top bit of a 16-bit pixel is ignored; five() widens
    // by repeating the top bits, so 31 gives 255 and 16 gives 132.
    if (bits == 15 || bits == 16) {
        const unsigned v = p[0] | unsigned {p[1]} << 8;
        const auto five = [](unsigned c) { return static_cast<uchar>((c << 3) | (c >> 2)); };
        out[0] = five((v >> 10) & 31);
        out[1] = five((v >> 5) & 31);
        out[2] = five(v & 31);
    } else {
        // 24- and 32-bit pixels hold blue, green, red, and then alpha, which is dropped.
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
    }
}

} // namespace

QSize MeasureTga(std::string_view head, const TLimits& limits)
{
    const TTgaHeader h = header(head, limits);
    return QSize(h.width, h.height);
}

QImage DecodeTga(std::string_view data, const TLimits& limits)
{
    const TTgaHeader h = header(data, limits);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const size_t n = data.size();
    const int pixelBytes = (h.bits + 7) / 8;
    const bool rle = h.type >= 9;
    // A run packs at most 128 pixels into 1 + pixelBytes bytes.
    const double perByte = rle ? 128.0 / (1 + pixelBytes) : 1.0 / pixelBytes;
    // Skips the header and the ID field; pos then walks the map and the pixel data.
    size_t pos = HeaderSize + size_t(h.idLength);
    const size_t mapBytes = h.mapType == 1 ? size_t(h.mapLength) * size_t((h.mapBits + 7) / 8) : 0;
    if (pos + mapBytes > n)
        Fail("the Targa data end before the image does");
    // perByte is the most pixels a byte of what follows the map can code: a 24-bit run packs 128
    // pixels into 4 bytes (32 per byte), while plain 24-bit data gives 1/3.
    CheckDataHolds(h.width, h.height, static_cast<std::int64_t>(n - pos - mapBytes), perByte);

    std::vector<uchar> map;
    // The map is turned into RGB triples up front, so each mapped pixel is a 3-byte copy; 15- and
    // 16-bit entries widen as pixels do.
    if (h.mapType == 1) {
        const int entryBytes = (h.mapBits + 7) / 8;
        map.resize(3 * size_t(h.mapLength));
        for (int i = 0; i < h.mapLength; ++i)
            colour(bytes + pos + size_t(i) * size_t(entryBytes), h.mapBits, map.data() + 3 * size_t(i));
        pos += mapBytes;
    }
    const int kind = h.type & 7;
    const auto toRgb = [&](const unsigned char* p, uchar* out) {
        if (kind == 3) {
            out[0] = out[1] = out[2] = p[0];
        } else if (kind == 1) {
            // Indices count from mapFirst, and one outside the map refuses the file instead of
            // reading past it.
            const int i = p[0] - h.mapFirst;
            if (i < 0 || i >= h.mapLength)
                Fail("the Targa data hold a colour outside the colour map");
            std::memcpy(out, map.data() + 3 * size_t(i), 3);
        } else {
            colour(p, h.bits, out);
        }
    };

    QImage image = NewImage24(h.width, h.height);
    // Descriptor bit 5 means the rows run from the top and bit 4 means from the right; with
    // neither set, data row 0 is the bottom scanline.
    const bool topDown = (h.descriptor & 0x20) != 0, rightToLeft = (h.descriptor & 0x10) != 0;
    // The run state lives outside both loops because a packet may run on past the end of a row.
    int runLeft = 0;
    bool runRepeats = false;
    const unsigned char* runPixel = nullptr;
    for (int r = 0; r < h.height; ++r) {
        uchar* out = image.scanLine(topDown ? r : h.height - 1 - r);
        for (int c = 0; c < h.width; ++c) {
            const unsigned char* p = nullptr;
            if (!rle) {
                if (pos + size_t(pixelBytes) > n)
                    Fail("the Targa data end before the image does");
                p = bytes + pos;
                pos += size_t(pixelBytes);
            } else {
                if (runLeft == 0) {
                    if (pos >= n)
                        Fail("the Targa data end before the image does");
                    // A packet byte has the repeat flag in its high bit and the count minus one in
                    // the low 7 bits: 0x85 repeats one pixel 6 times.
                    runRepeats = (bytes[pos] & 0x80) != 0;
                    runLeft = (bytes[pos] & 0x7F) + 1;
                    ++pos;
                    runPixel = nullptr;
                }
                // A raw packet reads a new pixel for each count; a repeat packet reads its one
                // pixel only at the start, where runPixel was reset.
                if (!runRepeats || !runPixel) {
                    if (pos + size_t(pixelBytes) > n)
                        Fail("the Targa data end before the image does");
                    runPixel = bytes + pos;
                    pos += size_t(pixelBytes);
                }
                p = runPixel;
                --runLeft;
            }
            toRgb(p, out + 3 * (rightToLeft ? h.width - 1 - c : c));
        }
    }
    return image;
}

std::string EncodeTga(const QImage& source)
{
    // 65535 is the most the header's 16-bit width and height fields hold.
    const QImage image = EncoderRgb(source, 65535, "a Targa file");
    const int w = image.width(), h = image.height();
    std::string out(HeaderSize, '\0');
    // Type 2 is uncompressed true colour; every other byte stays 0: no ID, no map, and descriptor
    // 0 (bottom-left origin), which is why the rows are written from the bottom up.
    out[2] = 2;
    out[12] = static_cast<char>(w & 0xFF);
    out[13] = static_cast<char>(w >> 8);
    out[14] = static_cast<char>(h & 0xFF);
    out[15] = static_cast<char>(h >> 8);
    out[16] = 24;
    out.resize(HeaderSize + 3 * size_t(w) * size_t(h));
    char* p = out.data() + HeaderSize;
    for (int y = h - 1; y >= 0; --y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            // Swapped from Qt's red, green, blue to Targa's blue, green, red.
            p[0] = static_cast<char>(row[3 * x + 2]);
            p[1] = static_cast<char>(row[3 * x + 1]);
            p[2] = static_cast<char>(row[3 * x]);
        }
    }
    // The footer of version 2 files, which tells readers what the file is.
    out.append(8, '\0');
    // 18 bytes take the closing NUL as well; the 8 zero bytes before them are the two offsets of
    // the footer (no extension area, no developer area).
    out.append("TRUEVISION-XFILE.", 18);
    return out;
}

} // namespace vek::codec
