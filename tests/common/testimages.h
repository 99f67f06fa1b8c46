#pragma once

// Test photographs made by the tests themselves: a minimal DNG written from
// a Bayer mosaic and a smooth photograph-like image (testheif.h: HEIF).

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vektest {

// Smooth shading with a little noise, as a photograph has (lossy coders
// keep it close).
inline QImage Photo(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-4, 4);
    QImage image(width, height, QImage::Format_RGB888);
    for (int r = 0; r < height; ++r) {
        uchar* row = image.scanLine(r);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double v = 128 + 90 * std::sin((x * (c + 1) + r * (3 - c) + 17.0 * seed) / 23.0);
                row[3 * x + c] = static_cast<uchar>(std::clamp(static_cast<int>(v) + noise(rng), 0, 255));
            }
    }
    return image;
}

// A minimal DNG of a width x height RGGB Bayer mosaic of 16-bit samples
// (white level 65535), uncompressed, with the given orientation tag: linear
// sRGB is the camera's space (ColorMatrix1 is XYZ to linear sRGB) and the
// white balance as shot is neutral.
inline std::string Dng(const std::vector<std::uint16_t>& mosaic, int width, int height, int orientation)
{
    std::string out("II*\0", 4);
    const auto put16 = [](std::string& s, unsigned v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    const auto put32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put32(out, 8);
    struct Entry {
        unsigned tag, type;
        std::uint32_t count;
        std::string value; // the bytes, inline when 4 or fewer
    };
    std::vector<Entry> entries;
    const auto shorts = [&](unsigned tag, std::vector<unsigned> v) {
        std::string b;
        for (unsigned x : v)
            put16(b, x);
        entries.push_back({tag, 3, static_cast<std::uint32_t>(v.size()), b});
    };
    const auto longs = [&](unsigned tag, std::vector<std::uint32_t> v) {
        std::string b;
        for (std::uint32_t x : v)
            put32(b, x);
        entries.push_back({tag, 4, static_cast<std::uint32_t>(v.size()), b});
    };
    const auto bytes = [&](unsigned tag, std::vector<unsigned> v) {
        std::string b;
        for (unsigned x : v)
            b.push_back(static_cast<char>(x));
        entries.push_back({tag, 1, static_cast<std::uint32_t>(v.size()), b});
    };
    const auto rationals = [&](unsigned tag, unsigned type, std::vector<double> v) {
        std::string b;
        for (double x : v) {
            put32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(x * 10000))));
            put32(b, 10000);
        }
        entries.push_back({tag, type, static_cast<std::uint32_t>(v.size()), b});
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(mosaic.size() * 2);
    longs(254, {0}); // NewSubFileType: the main image
    longs(256, {static_cast<std::uint32_t>(width)});
    longs(257, {static_cast<std::uint32_t>(height)});
    shorts(258, {16});
    shorts(259, {1});
    shorts(262, {32803}); // CFA
    entries.push_back({271, 2, 7, std::string("Vekora\0", 7)}); // Make
    entries.push_back({272, 2, 5, std::string("Test\0", 5)}); // Model
    longs(273, {0}); // StripOffsets, set below
    shorts(274, {static_cast<unsigned>(orientation)});
    shorts(277, {1});
    longs(278, {static_cast<std::uint32_t>(height)});
    longs(279, {dataBytes});
    shorts(284, {1});
    shorts(33421, {2, 2}); // CFARepeatPatternDim
    bytes(33422, {0, 1, 1, 2}); // CFAPattern: RGGB
    bytes(50706, {1, 4, 0, 0}); // DNGVersion
    entries.push_back({50708, 2, 12, std::string("Vekora Test\0", 12)}); // UniqueCameraModel
    longs(50717, {65535}); // WhiteLevel
    rationals(50721, 10, {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570});
    rationals(50728, 5, {1, 1, 1}); // AsShotNeutral
    shorts(50778, {21}); // CalibrationIlluminant1: D65
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

    const std::uint32_t ifdSize = 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    std::uint32_t extra = 8 + ifdSize; // where values longer than 4 bytes go
    std::string values;
    for (const Entry& e : entries)
        if (e.value.size() > 4)
            values += e.value + (e.value.size() % 2 ? std::string(1, '\0') : std::string());
    const std::uint32_t dataOffset = extra + static_cast<std::uint32_t>(values.size());
    put16(out, static_cast<unsigned>(entries.size()));
    for (Entry& e : entries) {
        if (e.tag == 273) {
            e.value.clear();
            put32(e.value, dataOffset);
        }
        put16(out, e.tag);
        put16(out, e.type);
        put32(out, e.count);
        if (e.value.size() <= 4) {
            out += e.value + std::string(4 - e.value.size(), '\0');
        } else {
            put32(out, extra);
            extra += static_cast<std::uint32_t>(e.value.size() + e.value.size() % 2);
        }
    }
    put32(out, 0);
    out += values;
    for (std::uint16_t v : mosaic)
        put16(out, v);
    return out;
}

// The RGGB mosaic of an sRGB image: each site takes its colour's sample,
// made linear again (the decoder applies its gamma), as a sensor sees it.
inline std::vector<std::uint16_t> Mosaic(const QImage& image)
{
    std::vector<std::uint16_t> m(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const int c = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            const double v = row[3 * x + c] / 255.0;
            const double linear = v <= 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45);
            m[size_t(y) * size_t(image.width()) + size_t(x)] = static_cast<std::uint16_t>(std::lround(linear * 65535));
        }
    }
    return m;
}

// The mean absolute difference of two 24-bit images of one size, per byte.
inline double MeanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < 3 * a.width(); ++x)
            sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
    return sum / (3.0 * a.width() * a.height());
}

} // namespace vektest
