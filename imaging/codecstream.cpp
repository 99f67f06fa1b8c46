/*
 * Implements the stream: it reads from a view of bytes, reads a file at offsets, or writes into a
 * string it grows, with one position shared by read, write and seek. error and warning keep only
 * the first message, which fail raises.
 */
#include "imaging/codecstream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vek::codec {

namespace {

// A written stream never grows past a terabyte: a seek beyond is a fault.
constexpr std::uint64_t MaxWritten = std::uint64_t {1} << 40;

} // namespace

TCodecStream TCodecStream::reading(std::string_view data)
{
    TCodecStream s;
    s.Fdata = data;
    return s;
}

TCodecStream TCodecStream::reading(const TImageFile& file)
{
    TCodecStream s;
    s.Ffile = &file;
    return s;
}

// Writing counts as decoding, so every warning during a write is kept as the refusing message.
TCodecStream TCodecStream::writing(std::string& out)
{
    TCodecStream s;
    s.Fout = &out;
    s.Fdecoding = true;
    return s;
}

std::uint64_t TCodecStream::size() const
{
    // A written stream's size is the current length of its string, so it grows as data is written
    // or seeked past.
    if (Fout)
        return Fout->size();
    return Ffile ? static_cast<std::uint64_t>(Ffile->size()) : Fdata.size();
}

std::int64_t TCodecStream::read(void* buffer, std::uint64_t n)
{
    const std::uint64_t end = size();
    if (Fpos >= end)
        return 0;
    // The count is clipped to the bytes left; a file read may still return fewer, and only the
    // bytes actually read move the position.
    size_t count = static_cast<size_t>(std::min(n, end - Fpos));
    if (Ffile) {
        try {
            count = Ffile->readAt(static_cast<std::int64_t>(Fpos), buffer, count);
        } catch (const TCodecError&) {
            return -1;
        }
    } else {
        // A written stream can be read back from its own string.
        std::memcpy(buffer, (Fout ? Fout->data() : Fdata.data()) + Fpos, count);
    }
    Fpos += count;
    return static_cast<std::int64_t>(count);
}

bool TCodecStream::write(const void* buffer, std::uint64_t n)
{
    // Refused for a read stream or when the end would pass the one-terabyte bound.
    if (!Fout || Fpos + n > MaxWritten)
        return false;
    const size_t end = static_cast<size_t>(Fpos + n);
    try {
        // The string only grows, so writing before its end overwrites bytes in place.
        if (Fout->size() < end)
            Fout->resize(end);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(Fout->data() + Fpos, buffer, static_cast<size_t>(n));
    Fpos = end;
    return true;
}

bool TCodecStream::seek(std::uint64_t to)
{
    if (Fout) {
        if (to > MaxWritten)
            return false;
        try {
            // Seeking past a written stream's end grows the string, filling the gap with zero
            // bytes.
            if (Fout->size() < to)
                Fout->resize(static_cast<size_t>(to));
        } catch (const std::bad_alloc&) {
            return false;
        }
    } else if (to > size()) {
        return false;
    }
    Fpos = to;
    return true;
}

void TCodecStream::error(std::string text)
{
    // Only the first message is kept; later ones are dropped.
    if (!Fmessage.empty())
        return;
    // Trailing line breaks and spaces are trimmed.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    Fmessage = std::move(text);
}

void TCodecStream::warning(std::string text)
{
    // A warning counts only once decodingPixels has been called, or always on a written stream.
    if (Fdecoding)
        error(std::move(text));
}

// Hands Fail the kept message, or `otherwise` when none was kept.
void TCodecStream::fail(const char* otherwise) const { Fail(Fmessage.empty() ? otherwise : Fmessage); }

} // namespace vek::codec
