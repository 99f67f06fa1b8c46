/*
 * Shared helpers for the plot tests: builders for specimens and default option sets, and pixel
 * probes for rendered images. A test builds a configuration with Config, paints it with options
 * from DefaultOptions or DefaultConsensusOptions, then checks single pixels with Is or the painted
 * extent with Ink. Both probes compare exact colours with no tolerance, so they only hold on
 * pixels that are fully inside a dot, line or background area.
 */
#pragma once

#include "fileio/inifile.h"
#include "model/specimen.h"
#include "plot/options.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <memory>
#include <vector>

namespace vek::test {

inline std::unique_ptr<TSpecimen> Config(std::vector<Tcoords> points, std::vector<std::vector<Tcoords>> curves = {})
{
    // The curves are added after the landmarks, and MinMax runs last, once every point and curve
    // is in place.
    auto s = TSpecimen::fromPoints(std::move(points));
    for (auto& c : curves)
        s->AddCurve(std::make_unique<Txy>(std::move(c)));
    s->MinMax();
    return s;
}

// Option sets with the defaults, from an empty settings file.
inline TOptions DefaultOptions()
{
    TIniFile ini;
    // An empty TIniFile holds no keys, so every field takes the default that TOptions falls back
    // to.
    return TOptions(ini, "PlotSpecimensOp", '.');
}
inline TOptionsConsen DefaultConsensusOptions()
{
    TIniFile ini;
    return TOptionsConsen(ini, "PlotConsensusOp", '.');
}

inline QImage Blank(int w, int h, QColor color = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The comparison is exact. On an RGB32 image every pixel is opaque, so it matches only an opaque
// colour with the same RGB values.
inline bool Is(const QImage& image, int x, int y, QColor color) { return image.pixelColor(x, y) == color; }

// The bounding box of the pixels within `area` that differ from `background`.
inline QRect Ink(const QImage& image, QColor background, QRect area = {})
{
    // A default (null) area means the whole image. The intersection below clips any area that
    // reaches past the edges, so a probe box near a border is still valid.
    if (area.isNull())
        area = image.rect();
    area &= image.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace vek::test
