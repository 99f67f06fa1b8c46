// The EXIF orientation reader on any bytes, as the header of a JPEG, PNG,
// WebP or TIFF file: it answers a number of 16 bits at most, reads only
// within bounded segments (no read longer than a directory of 4096 entries)
// and walks a bounded number of them, whatever the bytes say.

#include "imaging/exif.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
    std::abort();
}

// Four reads a segment at most (marker, length, name, and the directory of
// the one segment that holds it), 4096 segments.
constexpr std::size_t MaxReads = 4 * 4096 + 16;
constexpr std::size_t MaxRead = 4096 * 12;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t reads = 0;
    const int orientation
        = vek::ExifOrientation([&](std::uint64_t offset, unsigned char* out, std::size_t n) -> std::size_t {
              if (++reads > MaxReads)
                  fault("more than " + std::to_string(MaxReads) + " reads");
              if (n > MaxRead)
                  fault("a read of " + std::to_string(n) + " bytes");
              if (offset >= size)
                  return 0;
              const std::size_t got = n < size - offset ? n : static_cast<std::size_t>(size - offset);
              std::memcpy(out, data + offset, got);
              return got;
          });
    if (orientation < 0 || orientation > 0xFFFF)
        fault("an orientation of " + std::to_string(orientation));
    return 0;
}
