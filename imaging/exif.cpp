/*
 * Finds the EXIF orientation value in JPEG, PNG, WebP or TIFF data through a reader the caller
 * supplies, which copies bytes at an offset and returns how many it got. ExifOrientation chooses
 * the format from the first 12 bytes, each format's walker locates the embedded TIFF structure,
 * and tiffOrientation reads tag 0x0112 from its first directory. Any failure or absence gives 0,
 * and each walk is bounded by MaxSegments or MaxDirectoryEntries. ExifOrientationOfBytes and
 * ExifOrientationOfFile supply readers over memory or a file, and ExifOrientationText words the
 * values.
 */
#include "imaging/exif.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

namespace vek {

namespace {

// Bounds on the work any file can cause: marker segments or chunks walked,
// and entries of the directory read.
constexpr int MaxSegments = 4096;
constexpr std::uint64_t MaxDirectoryEntries = 4096;
// The orientation tag, sought only in the first directory.
constexpr std::uint16_t OrientationTag = 0x0112;

// Byte-order readers: bytes 0x01 0x12 give 0x0112 read big-endian and 0x1201 read little-endian.
std::uint32_t be16(const unsigned char* p) { return std::uint32_t {p[0]} << 8 | p[1]; }
std::uint32_t le16(const unsigned char* p) { return std::uint32_t {p[1]} << 8 | p[0]; }
std::uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
std::uint32_t le32(const unsigned char* p) { return le16(p + 2) << 16 | le16(p); }

// A short read counts as failure, so a truncated file ends the search with 0.
bool readAll(const TByteReader& read, std::uint64_t offset, unsigned char* out, std::size_t size)
{
    return read(offset, out, size) == size;
}

// The name must fit within the limit before it is read.
bool startsWithExifName(const TByteReader& read, std::uint64_t offset, std::uint64_t limit)
{
    unsigned char name[6];
    return limit >= 6 && readAll(read, offset, name, 6) && std::memcmp(name, "Exif\0\0", 6) == 0;
}

// The orientation in the first directory of the TIFF structure that starts
// at `base` and is `limit` bytes long; offsets inside it count from base.
int tiffOrientation(const TByteReader& read, std::uint64_t base, std::uint64_t limit)
{
    // The 8-byte header holds the byte order, the number 42 and the offset of the first directory.
    unsigned char h[8];
    if (limit < 8 || !readAll(read, base, h, 8))
        return 0;
    bool little;
    if (h[0] == 'I' && h[1] == 'I')
        little = true;
    else if (h[0] == 'M' && h[1] == 'M')
        little = false;
    else
        return 0;
    const auto u16 = [little](const unsigned char* p) { return little ? le16(p) : be16(p); };
    const auto u32 = [little](const unsigned char* p) { return little ? le32(p) : be32(p); };
    if (u16(h + 2) != 42)
        return 0;
    const std::uint64_t directory = u32(h + 4);
    // The directory cannot start inside the header, and its 2-byte count must fit within the
    // limit.
    if (directory < 8 || directory + 2 > limit)
        return 0;
    unsigned char c[2];
    if (!readAll(read, base + directory, c, 2))
        return 0;
    const std::uint64_t count = u16(c);
    // The entries must fit after the count: with a limit of 100 and the directory at 8, 90 bytes
    // remain, room for 7 entries of 12 bytes.
    if (count > MaxDirectoryEntries || count * 12 > limit - directory - 2)
        return 0;
    std::vector<unsigned char> entries(static_cast<std::size_t>(count * 12));
    // A short read leaves only whole 12-byte entries to examine.
    const std::size_t got = entries.empty() ? 0 : read(base + directory + 2, entries.data(), entries.size());
    for (std::size_t k = 0; k + 12 <= got; k += 12) {
        const unsigned char* e = entries.data() + k;
        // Entries of other tags, and those with a count of 0, are passed over.
        if (u16(e) != OrientationTag || u32(e + 4) < 1)
            continue;
        // The value sits in the entry's last four bytes: a BYTE is the first of them, a SHORT the
        // first two in the file's byte order, and a LONG is capped at 0xFFFF; any other type gives
        // 0.
        switch (u16(e + 2)) {
        case 1: // BYTE
            return e[8];
        case 3: // SHORT, as the standard has it
            return static_cast<int>(u16(e + 8));
        case 4: // LONG
            return static_cast<int>(std::min<std::uint32_t>(u32(e + 8), 0xFFFF));
        default:
            return 0;
        }
    }
    return 0;
}

// JPEG: the first APP1 segment named "Exif" among the segments before the
// image data.
int jpegOrientation(const TByteReader& read)
{
    // Segments start after the 2-byte start-of-image marker.
    std::uint64_t pos = 2;
    for (int segment = 0; segment < MaxSegments; ++segment) {
        unsigned char m[4];
        if (!readAll(read, pos, m, 2) || m[0] != 0xFF)
            return 0;
        const unsigned char marker = m[1];
        // A fill byte moves the position by one, so the next pair is read one byte on.
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9 || marker == 0xD8) // start of scan, end or a second start of image
            return 0;
        // Restart markers and marker 0x01 carry no length and take two bytes.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        if (!readAll(read, pos + 2, m + 2, 2))
            return 0;
        // The length counts its own two bytes but not the marker's, so the next segment starts 2 +
        // length bytes on.
        const std::uint64_t length = be16(m + 2);
        if (length < 2)
            return 0;
        // The APP1 data starts at pos + 4 and holds length - 2 bytes; the TIFF structure follows
        // the 6-byte name, so a length of 100 gives it 92 bytes at pos + 10.
        if (marker == 0xE1 && startsWithExifName(read, pos + 4, length - 2))
            return tiffOrientation(read, pos + 10, length - 8);
        pos += 2 + length;
    }
    return 0;
}

// PNG: the eXIf chunk, the TIFF structure itself (some writers put the
// "Exif" name before it, as in JPEG).
int pngOrientation(const TByteReader& read)
{
    // Chunks start after the 8-byte signature; each has a 4-byte length, a 4-byte type, its data
    // and a 4-byte CRC, hence the step of 12 + length.
    std::uint64_t pos = 8;
    for (int chunk = 0; chunk < MaxSegments; ++chunk) {
        unsigned char h[8];
        if (!readAll(read, pos, h, 8))
            return 0;
        const std::uint64_t length = be32(h);
        // Lengths above 2^31 - 1 end the search.
        if (length > 0x7FFFFFFF)
            return 0;
        if (std::memcmp(h + 4, "eXIf", 4) == 0) {
            if (startsWithExifName(read, pos + 8, length))
                return tiffOrientation(read, pos + 14, length - 6);
            return tiffOrientation(read, pos + 8, length);
        }
        if (std::memcmp(h + 4, "IEND", 4) == 0)
            return 0;
        pos += 12 + length;
    }
    return 0;
}

// WebP: the EXIF chunk of the RIFF container, often after the image data.
int webpOrientation(const TByteReader& read, std::uint64_t riffSize)
{
    // The RIFF size counts from byte 8, and the chunks start at 12, after the "WEBP" form type.
    const std::uint64_t end = 8 + riffSize;
    std::uint64_t pos = 12;
    for (int chunk = 0; chunk < MaxSegments && pos + 8 <= end; ++chunk) {
        unsigned char h[8];
        if (!readAll(read, pos, h, 8))
            return 0;
        const std::uint64_t size = le32(h + 4);
        if (std::memcmp(h, "EXIF", 4) == 0) {
            if (startsWithExifName(read, pos + 8, size))
                return tiffOrientation(read, pos + 14, size - 6);
            return tiffOrientation(read, pos + 8, size);
        }
        // Chunks are padded to an even size: a 5-byte chunk moves the position 14 bytes on.
        pos += 8 + size + (size & 1);
    }
    return 0;
}

} // namespace

int ExifOrientation(const TByteReader& read)
{
    unsigned char h[12] = {};
    // The header is zeroed so that a short read compares zeros rather than leftover bytes.
    const std::size_t got = read(0, h, sizeof h);
    if (got >= 4 && h[0] == 0xFF && h[1] == 0xD8)
        return jpegOrientation(read);
    if (got >= 8 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0)
        return pngOrientation(read);
    if (got >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0)
        return webpOrientation(read, le32(h + 4));
    // A TIFF file is the structure itself, its offsets bounded only by their 32-bit range.
    if (got >= 8 && (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0))
        return tiffOrientation(read, 0, std::numeric_limits<std::uint32_t>::max());
    return 0;
}

int ExifOrientationOfBytes(std::string_view bytes)
{
    // Reads at or past the end give 0 bytes, and a read across the end is clipped.
    return ExifOrientation([bytes](std::uint64_t offset, unsigned char* out, std::size_t size) -> std::size_t {
        if (offset >= bytes.size())
            return 0;
        const std::size_t n = std::min<std::uint64_t>(size, bytes.size() - offset);
        std::memcpy(out, bytes.data() + offset, n);
        return n;
    });
}

int ExifOrientationOfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    return ExifOrientation([&in](std::uint64_t offset, unsigned char* out, std::size_t size) -> std::size_t {
        // Offsets beyond what the stream can address read nothing.
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max()))
            return 0;
        // A read that reached the end sets the stream's failure bits, which would make the next
        // seekg fail; clearing them first lets every call seek.
        in.clear();
        if (!in.seekg(static_cast<std::streamoff>(offset)))
            return 0;
        in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(in.gcount());
    });
}

// Values 1 to 8 are worded; any other value, including the 0 the readers return when none is
// found, gives the last text.
std::string ExifOrientationText(int orientation)
{
    switch (orientation) {
    case 1:
        return "as stored";
    case 2:
        return "mirrored left to right";
    case 3:
        return "turned 180 degrees";
    case 4:
        return "mirrored top to bottom";
    case 5:
        return "mirrored left to right and turned 90 degrees anticlockwise";
    case 6:
        return "turned 90 degrees clockwise";
    case 7:
        return "mirrored left to right and turned 90 degrees clockwise";
    case 8:
        return "turned 90 degrees anticlockwise";
    default:
        return "in a way the EXIF standard does not define";
    }
}

} // namespace vek
