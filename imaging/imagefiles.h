#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>

namespace vek {

// The largest image the program decodes, in bytes of 32-bit pixels: enough
// for photographs of 130 megapixels (8256 x 5504, 45 MP, needs 182 MB; a
// 16-bit TIFF of that size 364 MB), and a bound on what a corrupt or hostile
// header can make us allocate.
constexpr int ImageAllocationLimitMB = 512;
constexpr std::int64_t MaxImagePixels = std::int64_t {ImageAllocationLimitMB} * 1024 * 1024 / 4;

// Sets Qt's image allocation limit to ImageAllocationLimitMB; Qt's default of
// 128 MB refuses photographs of more than about 33 megapixels. Call once at
// start; the routines below make sure of it as well.
void SetImageLimits();

// The file of a specimen's image name: a name without a folder lies in
// dataDir (which ends with '/'); a name with a folder is used as given.
// Backslashes of names written on Windows count as folder separators.
std::string ResolveImageName(const std::string& name, const std::string& dataDir);

// The size of an image from its file's header, without decoding it.
// Raises EvekException "Cannot read image <file>: <reason>" for a file that
// cannot be read or whose header declares more than MaxImagePixels pixels.
QSize MeasureImage(const std::string& path);

// Decodes an image file into 24 bits per pixel (QImage::Format_RGB888), the
// stored pixels as they are (no EXIF rotation: landmarks are digitised on
// them). Raises EvekException "Cannot read image <file>: <reason>", also for
// a JPEG file that ends before its image data do, which Qt's decoder would
// fill with grey.
QImage LoadImage24(const std::string& path);

// True when Qt can write the type the file name's extension names (the
// extension compared in lower case); false without an extension.
bool IsSupportedImageType(const std::string& fileName);

// Writes the image in the format its extension names, a JPEG with quality
// 80, through a temporary file and a rename, so that a failed write leaves an
// existing file as it was. Raises EvekException "Cannot write <file>: <reason>".
void SaveImage(const QImage& image, const std::string& path);

} // namespace vek
