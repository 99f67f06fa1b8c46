#pragma once

#include <QImage>

#include <string>

namespace vek {

// What the image steps share about the pixels they make.

constexpr QImage::Format Format24 = QImage::Format_RGB888;

// "w x h", for messages about sizes; a value that is no size is written as it is.
std::string SizeText(double w, double h);

// The image in 24 bits per pixel: itself, or a converted copy.
QImage As24(const QImage& image);

// A new 24-bit image; raises EvekException when there is not enough memory.
QImage NewImage24(int width, int height);

} // namespace vek
