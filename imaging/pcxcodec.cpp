// PCX (PaintBrush), read and written by ourselves: no maintained library
// does it. Read: 1, 2, 4 and 8 bits in one plane (with the file's palette),
// 16 colours in four bit planes, 24-bit colour in three planes (four with an
// unused alpha plane). Written: 24-bit colour in three run-length planes.

#include "imaging/imagecodec.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vek::codec {

namespace {

// The pixel data always start right after this fixed 128-byte header.
constexpr size_t HeaderSize = 128;

struct TPcxHeader {
    int width, height;
    int bits, planes, bytesPerLine;
};

TPcxHeader header(std::string_view s, const TLimits& limits)
{
    // Byte 0 must be 0x0A, and byte 2 (the encoding) must be 0 for raw data or 1 for run-length
    // data.
    if (s.size() < HeaderSize || static_cast<unsigned char>(s[0]) != 0x0A || static_cast<unsigned char>(s[2]) > 1)
        Fail("the PCX header is damaged");
    const int xmin = static_cast<int>(LittleEndian16(s, 4)), ymin = static_cast<int>(LittleEndian16(s, 6));
    const int xmax = static_cast<int>(LittleEndian16(s, 8)), ymax = static_cast<int>(LittleEndian16(s, 10));
    // The window bounds are inclusive, so xmin 0 and xmax 639 give 640 pixels. Byte 3 is bits per
    // plane, byte 65 the planes, and bytes 66-67 the bytes per line of each plane.
    TPcxHeader h {xmax - xmin + 1, ymax - ymin + 1, static_cast<unsigned char>(s[3]), static_cast<unsigned char>(s[65]),
        static_cast<int>(LittleEndian16(s, 66))};
    CheckPixels(h.width, h.height, limits);
    const bool known = (h.planes == 1 && (h.bits == 1 || h.bits == 2 || h.bits == 4 || h.bits == 8))
        || (h.planes == 4 && h.bits == 1) || ((h.planes == 3 || h.planes == 4) && h.bits == 8);
    if (!known)
        Fail("PCX files of " + std::to_string(h.planes) + " planes of " + std::to_string(h.bits)
            + " bits are not supported");
    // Each plane's line must hold width × bits bits: a 4-bit image 101 pixels wide needs 404 bits,
    // so at least 51 bytes.
    if (static_cast<std::int64_t>(h.bytesPerLine) * 8 < static_cast<std::int64_t>(h.width) * h.bits)
        Fail("the PCX header is damaged (its lines are too short for its width)");
    return h;
}

} // namespace

QSize MeasurePcx(std::string_view head, const TLimits& limits)
{
    const TPcxHeader h = header(head, limits);
    return QSize(h.width, h.height);
}

QImage DecodePcx(std::string_view data, const TLimits& limits)
{
    const TPcxHeader h = header(data, limits);
    const bool compressed = data[2] == 1;
    const size_t lineBytes = size_t(h.planes) * size_t(h.bytesPerLine);
    // A run holds at most 63 bytes in two.
    const double stored = double(lineBytes) * h.height;
    // A run's two bytes stand for up to 63 data bytes, so compressed data can expand at most 31.5
    // times. A file too short for its lines is refused before the image is allocated.
    if (stored > (compressed ? 31.5 : 1.0) * double(data.size() - HeaderSize))
        Fail("the file is too short for its " + std::to_string(h.width) + " x " + std::to_string(h.height)
            + " pixels (truncated or corrupt)");

    // The palette: 256 colours after a 0x0C at the end, 16 in the header.
    std::vector<uchar> palette(3 * 256, 0);
    if (h.planes == 1 && h.bits == 8) {
        // A 256-colour palette is the last 769 bytes: 0x0C followed by 768 RGB bytes. Without it,
        // a grey ramp is used.
        if (data.size() >= HeaderSize + 769 && static_cast<unsigned char>(data[data.size() - 769]) == 0x0C)
            std::memcpy(palette.data(), data.data() + data.size() - 768, 768);
        else
            for (int i = 0; i < 256; ++i)
                palette[3 * size_t(i)] = palette[3 * size_t(i) + 1] = palette[3 * size_t(i) + 2]
                    = static_cast<uchar>(i);
    } else if (h.planes == 1 && h.bits == 1) {
        // Entry 0 stays zero (black), and entry 1 is set to white.
        std::memset(palette.data() + 3, 255, 3); // 0 black, 1 white
    } else {
        // The header's 16-colour palette is at bytes 16-63. It is copied for 24-bit images too,
        // where it goes unused.
        std::memcpy(palette.data(), data.data() + 16, 48);
    }

    QImage image = NewImage24(h.width, h.height);
    std::vector<uchar> line(lineBytes);
    size_t pos = HeaderSize;
    // pending is not reset between lines, so a run that passes the end of a line fills the start
    // of the next.
    int pending = 0; // a run that continues on the next line
    uchar value = 0;
    for (int y = 0; y < h.height; ++y) {
        for (size_t i = 0; i < lineBytes;) {
            if (pending > 0) {
                line[i++] = value;
                --pending;
                continue;
            }
            if (pos >= data.size())
                Fail("the PCX data end before the image does");
            const auto b = static_cast<unsigned char>(data[pos++]);
            if (compressed && b >= 0xC0) {
                if (pos >= data.size())
                    Fail("the PCX data end before the image does");
                // The low 6 bits give the count: 0xC0 gives 0, and its value byte is consumed
                // while no pixel byte is written.
                pending = b & 0x3F;
                value = static_cast<uchar>(data[pos++]);
            } else {
                line[i++] = b;
            }
        }
        uchar* out = image.scanLine(y);
        // The planes are consecutive bytesPerLine slices of the decoded line; pointers past the
        // file's planes are not read.
        const uchar* plane[4] = {line.data(), line.data() + h.bytesPerLine, line.data() + 2 * size_t(h.bytesPerLine),
            line.data() + 3 * size_t(h.bytesPerLine)};
        for (int x = 0; x < h.width; ++x) {
            // Planes 0 to 2 are red, green and blue; a fourth plane is skipped.
            if (h.planes >= 3) {
                out[3 * x] = plane[0][x];
                out[3 * x + 1] = plane[1][x];
                out[3 * x + 2] = plane[2][x];
                continue;
            }
            unsigned index = 0;
            if (h.planes == 4) {
                // Pixel x takes bit 7 - x % 8 of byte x / 8 in each plane, and plane p supplies
                // bit p of the index. For example, x = 10 reads byte 1, shifted right by 5.
                for (int p = 0; p < 4; ++p)
                    index |= ((plane[p][x >> 3] >> (7 - (x & 7))) & 1u) << p;
            } else {
                const int bit = x * h.bits;
                // Pixels are packed most significant bits first. For example, 2 bits at x = 5
                // means bit offset 10, so byte 1, shifted right by 4, masked with 3.
                index = (line[size_t(bit >> 3)] >> (8 - h.bits - (bit & 7))) & ((1u << h.bits) - 1);
            }
            std::memcpy(out + 3 * x, palette.data() + 3 * index, 3);
        }
    }
    return image;
}

std::string EncodePcx(const QImage& source)
{
    const QImage image = EncoderRgb(source, 65535, "a PCX file");
    const int w = image.width(), h = image.height();
    // The line length is rounded up to even, so width 5 gives 6 bytes, and the pad byte is set to
    // zero below.
    const int bytesPerLine = (w + 1) & ~1;
    std::string out(HeaderSize, '\0');
    const auto put16 = [&](size_t at, unsigned v) {
        out[at] = static_cast<char>(v & 0xFF);
        out[at + 1] = static_cast<char>(v >> 8);
    };
    out[0] = 0x0A;
    // Version 5, run-length encoded, 8 bits per plane; xmin and ymin stay 0 from the zeroed
    // header.
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    put16(8, static_cast<unsigned>(w - 1));
    put16(10, static_cast<unsigned>(h - 1));
    // Dots per metre become dots per inch through 0.0254 metres per inch, so 3780 becomes 96.
    put16(12, static_cast<unsigned>(std::lround(image.dotsPerMeterX() * 0.0254)));
    put16(14, static_cast<unsigned>(std::lround(image.dotsPerMeterY() * 0.0254)));
    out[65] = 3;
    put16(66, static_cast<unsigned>(bytesPerLine));
    put16(68, 1);
    out.reserve(HeaderSize + size_t(h) * 3 * size_t(bytesPerLine) * 2 / 3);
    std::vector<uchar> plane(static_cast<size_t>(bytesPerLine));
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int c = 0; c < 3; ++c) {
            for (int x = 0; x < w; ++x)
                plane[size_t(x)] = row[3 * x + c];
            if (bytesPerLine > w)
                plane[size_t(w)] = 0;
            // Runs within the plane's line, at most 63 long; a single byte
            // that looks like a run count is written as a run of one.
            for (size_t i = 0; i < plane.size();) {
                size_t n = 1;
                // Runs stop at the end of each plane's line and at 63 bytes, the most 6 bits can
                // count.
                while (i + n < plane.size() && n < 63 && plane[i + n] == plane[i])
                    ++n;
                // A lone byte of 0xC0 or more would be read as a count, so 0xC5 is written as the
                // pair C1 C5.
                if (n > 1 || plane[i] >= 0xC0)
                    out.push_back(static_cast<char>(0xC0 | n));
                out.push_back(static_cast<char>(plane[i]));
                i += n;
            }
        }
    }
    return out;
}

} // namespace vek::codec
