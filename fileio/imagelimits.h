#pragma once

#include <cstdint>

namespace vek {

// The largest image the program decodes from any file (a photograph, a
// picture in a rich text file) or draws on a canvas, in bytes of 32-bit
// pixels: enough for photographs of 130 megapixels (8256 x 5504, 45 MP,
// needs 182 MB; a 16-bit TIFF of that size 364 MB), and a bound on what a
// corrupt or hostile header can make us allocate.
constexpr int ImageAllocationLimitMB = 512;
constexpr std::int64_t MaxImagePixels = std::int64_t {ImageAllocationLimitMB} * 1024 * 1024 / 4;

} // namespace vek
