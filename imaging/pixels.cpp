/*
 * Helpers for 24-bit images: a size text for messages, conversion to Format24, and allocation that
 * throws instead of returning a null image.
 */
#include "imaging/pixels.h"

#include "model/exception.h"

#include <cmath>

namespace vek {

std::string SizeText(double w, double h)
{
    auto number = [](double v) {
        // Finite values below 1e15 are written as integers (640.7 → "640"). Others, such as NaN or
        // infinity, go through std::to_string as they are.
        return std::isfinite(v) && std::fabs(v) < 1e15 ? std::to_string(static_cast<long long>(v)) : std::to_string(v);
    };
    return number(w) + " x " + number(h);
}

QImage As24(const QImage& image) { return image.format() == Format24 ? image : image.convertToFormat(Format24); }

QImage NewImage24(int width, int height)
{
    QImage image(width, height, Format24);
    // QImage gives a null image when allocation fails, so the null check turns that into an
    // exception.
    if (image.isNull())
        throw EvekException("Not enough memory for an image of " + SizeText(width, height) + " pixels.");
    return image;
}

} // namespace vek
