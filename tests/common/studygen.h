#pragma once

// Generated studies for the study check: specimens scattered around a mean
// shape, each in its own position, size and orientation, with faults planted
// on purpose.

#include "model/coords.h"
#include "model/specimen.h"

#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace vektest {

using Points = std::vector<vek::Tcoords>;

enum class MeanShape {
    Irregular, // landmarks anywhere in the unit square
    Thin, // landmarks along a line, as on a long bone: nearly its own mirror image
    Bilateral, // pairs mirrored about the x axis, as a skull from above
};

// A mean shape of n landmarks, about 2 units across.
inline Points MakeMean(MeanShape kind, int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1, 1);
    Points m;
    for (int i = 0; i < n; ++i) {
        switch (kind) {
        case MeanShape::Irregular:
            m.push_back({u(rng), u(rng)});
            break;
        case MeanShape::Thin:
            m.push_back({-1 + 2.0 * i / (n - 1), 0.08 * u(rng)});
            break;
        case MeanShape::Bilateral:
            if (i % 2 == 0)
                m.push_back({u(rng), 0.2 + 0.8 * std::fabs(u(rng))});
            else
                m.push_back({m.back()[0], -m.back()[1]});
            break;
        }
    }
    return m;
}

// The mean with independent normal noise of the given standard deviation on
// every coordinate.
inline Points Vary(const Points& mean, double noise, std::mt19937& rng)
{
    std::normal_distribution<double> g(0, noise);
    Points p = mean;
    for (auto& q : p) {
        q[0] += g(rng);
        q[1] += g(rng);
    }
    return p;
}

// Rotates by angle, scales and moves the centre of the unit square to (tx, ty).
inline Points Place(const Points& p, double angle, double scale, double tx, double ty)
{
    Points out;
    const double c = std::cos(angle), s = std::sin(angle);
    for (const auto& q : p)
        out.push_back({tx + scale * (c * q[0] - s * q[1]), ty + scale * (s * q[0] + c * q[1])});
    return out;
}

// A random similarity: any rotation, a size from 50 to 500, anywhere in
// (0..1000)^2.
inline Points PlaceAnywhere(const Points& p, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    return Place(p, 2 * std::numbers::pi * u(rng), 50 + 450 * u(rng), 1000 * u(rng), 1000 * u(rng));
}

// count specimens of nLM landmarks scattered around one irregular shape, each
// in its own position (about (1000, 800)), size (100 to 300) and rotation, as
// photographs give them, with normal noise on the mean shape's coordinates.
inline std::vector<Points> ScatteredStudy(int count, int nLM, unsigned seed, double noise = 0.02)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    const Points mean = MakeMean(MeanShape::Irregular, nLM, rng);
    std::vector<Points> shapes;
    for (int k = 0; k < count; ++k) {
        const double angle = std::numbers::pi * u(rng), scale = 200 + 100 * u(rng);
        const double tx = 1000 + 500 * u(rng), ty = 800 + 400 * u(rng);
        shapes.push_back(Place(Vary(mean, noise, rng), angle, scale, tx, ty));
    }
    return shapes;
}

// The shapes as a data set, centroids and extents worked out.
inline vek::TdataList DataSet(const std::vector<Points>& shapes)
{
    vek::TdataList data;
    for (const auto& p : shapes) {
        auto s = vek::TSpecimen::fromPoints(p);
        s->Centroids();
        s->MinMax();
        data.Add(std::move(s));
    }
    return data;
}

inline Points MirrorY(Points p)
{
    for (auto& q : p)
        q[1] = -q[1];
    return p;
}

inline Points Swap(Points p, int a, int b) // 1-based, as the flags name them
{
    std::swap(p[static_cast<size_t>(a - 1)], p[static_cast<size_t>(b - 1)]);
    return p;
}

} // namespace vektest
