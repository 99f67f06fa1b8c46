#pragma once
// Where a codec library reads and writes through callbacks: bytes in memory,
// an open file read at offsets, or a growing buffer. libtiff and OpenJPEG
// each adapt their own callback signatures to it.

#include "imaging/imagecodec.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vek::codec {

class TCodecStream {
public:
    static TCodecStream reading(std::string_view data);
    static TCodecStream reading(const TImageFile& file);
    static TCodecStream writing(std::string& out);

    bool writes() const { return Fout != nullptr; }
    std::uint64_t size() const;
    std::uint64_t pos() const { return Fpos; }

    // Up to n bytes at the position; 0 at the end, -1 when the file fails.
    std::int64_t read(void* buffer, std::uint64_t n);
    // Writes at the position, growing the buffer; false when memory runs out.
    bool write(const void* buffer, std::uint64_t n);
    // Moves to an absolute position; false beyond a read stream's end or
    // beyond the largest size a written stream may reach.
    bool seek(std::uint64_t to);

    // The first message of the library's that refuses the file, trailing
    // blanks trimmed; a warning refuses it only once pixels are decoded.
    void error(std::string text);
    void warning(std::string text);
    void decodingPixels() { Fdecoding = true; }
    const std::string& message() const { return Fmessage; }
    // Raises the library's message, or otherwise where it gave none.
    [[noreturn]] void fail(const char* otherwise) const;

private:
    TCodecStream() = default;
    std::string_view Fdata;
    const TImageFile* Ffile = nullptr;
    std::string* Fout = nullptr;
    std::uint64_t Fpos = 0;
    std::string Fmessage;
    bool Fdecoding = false;
};

} // namespace vek::codec
