#pragma once

#include "fileio/imagelimits.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vek {

// Sets Qt's image allocation limit to ImageAllocationLimitMB; Qt's default of
// 128 MB refuses photographs of more than about 33 megapixels. Call once at
// start; the routines below make sure of it as well.
void SetImageLimits();

// The file of a specimen's image name: a name without a folder lies in
// dataDir (which ends with '/'); a name with a folder is used as given.
// Backslashes of names written on Windows count as folder separators.
std::string ResolveImageName(const std::string& name, const std::string& dataDir);

// File names are the file system's own bytes throughout (a name that is not
// UTF-8 works as well); the format is told from the file's first bytes, the
// extension deciding only for formats without a signature (Targa, WBMP) and
// for camera raw files built like TIFF.

// The size of an image from its file's header, without decoding it (a camera
// raw file included). Raises EvekException "Cannot read image <file>:
// <reason>" for a file that cannot be read, is not a regular file, or whose
// header declares more than MaxImagePixels pixels.
QSize MeasureImage(const std::string& path);

// Decodes an image file into 24 bits per pixel (QImage::Format_RGB888), the
// stored pixels as they are (no EXIF rotation: landmarks are digitised on
// them; a camera raw file on its sensor's grid). Raises EvekException
// "Cannot read image <file>: <reason>", also for damaged data, which the
// decoders report (a JPEG cut short, a bad Huffman code, a PNG or TIFF strip
// that ends early): such a file is refused, never filled in with grey. A file
// too short for the pixels its header declares is refused before they are
// allocated.
QImage LoadImage24(const std::string& path);

// True when the program writes the type that the file name's extension
// names (compared in lower case); false without an extension. Exactly the
// types of WritableImageFilters().
bool IsSupportedImageType(const std::string& fileName);
// What the user is told for a name of another type: "Unsupported output file
// type (.XYZ)", the extension in upper case.
std::string UnsupportedOutputTypeText(const std::string& fileName);

// Writes the image in the format its extension names, a JPEG with quality
// 80, through a temporary file and a rename, so that a failed write leaves an
// existing file as it was. Raises EvekException "Cannot write <file>: <reason>".
// Once *stop is set, before the file is renamed into place, it raises
// EvekStopped and leaves no file.
void SaveImage(const QImage& image, const std::string& path, const std::atomic<bool>* stop = nullptr);

// A file dialog's filter entry: a label and its patterns ("*.tif;*.tiff").
using TImageFilter = std::pair<std::string, std::string>;

// The save dialogs' filter: "All graphics" first, then each type the
// program writes, in the order of the program's image file filter.
const std::vector<TImageFilter>& WritableImageFilters();

// The open dialogs' filter: "All graphics" first, then each type read.
const std::vector<TImageFilter>& ReadableImageFilters();

// The extensions written, lower case without the dot, in the same order.
const std::vector<std::string>& WritableImageTypes();

} // namespace vek
