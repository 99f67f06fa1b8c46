#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vek {

// The EXIF orientation of a photograph (tag 0x0112 of the first image file
// directory): 1 is normal; 2 to 8 tell viewers to mirror or turn the stored
// pixels before showing them, while landmarks are taken on the stored ones.
// Read from the header only: the APP1 segment of a JPEG file, the eXIf chunk
// of a PNG file, the EXIF chunk of a WebP file, or the first directory of a
// TIFF file (camera raw files built like TIFF included). 0 when the file has
// no orientation, is of another type, or its header is damaged. Every read
// is bounded and every offset checked, so any bytes are safe to give.

// Reads up to `size` bytes at `offset` into `out`; returns how many it read
// (fewer at the end of the file).
using TByteReader = std::function<std::size_t(std::uint64_t offset, unsigned char* out, std::size_t size)>;

int ExifOrientation(const TByteReader& read);
int ExifOrientationOfBytes(std::string_view bytes);
// 0 as well for a file that cannot be opened.
int ExifOrientationOfFile(const std::string& path);

// How viewers show a photograph of the orientation, for the reasons of the
// study check: "turned 90 degrees clockwise" for 6.
std::string ExifOrientationText(int orientation);

} // namespace vek
