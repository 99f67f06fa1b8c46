#pragma once

// Shared helpers of the image-pipeline tests: random photographs and splines.

#include "common/errortext.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/tps.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vektest {

// A 24-bit image of random bytes, none of them 0, so that black shows the
// fill colour.
inline QImage RandomImage(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(1, 255);
    QImage image(width, height, QImage::Format_RGB888);
    for (int r = 0; r < height; ++r) {
        uchar* row = image.scanLine(r);
        for (int b = 0; b < 3 * width; ++b)
            row[b] = static_cast<uchar>(byte(rng));
    }
    return image;
}

// The first pixel where two images differ, or "" when they are the same
// size and equal byte for byte (row padding aside).
inline std::string FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return "sizes or formats differ";
    for (int r = 0; r < a.height(); ++r)
        for (int x = 0; x < a.width(); ++x)
            if (std::memcmp(a.constScanLine(r) + 3 * x, b.constScanLine(r) + 3 * x, 3) != 0)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(r) + ")";
    return "";
}

inline std::unique_ptr<vek::TSpecimen> Specimen(const std::vector<vek::Tcoords>& points)
{
    return vek::TSpecimen::fromPoints(points);
}

// The coefficients of the spline from ref onto target.
inline vek::Txy Coefficients(const vek::TSpecimen& ref, const vek::TSpecimen& target)
{
    std::unique_ptr<vek::Tmatrix> L;
    std::unique_ptr<vek::TiVect> index;
    vek::ComputeLMatrix(ref, L, index);
    vek::Txy W(static_cast<int>(ref.nLM()) + 3);
    vek::SplineCoefficients(target, *L, *index, W);
    return W;
}

} // namespace vektest
