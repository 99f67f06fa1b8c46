#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vek {

// An input-output failure of a text file (a read that fails, an integer
// that is not one). Readers turn it into their own messages where they
// have them.
class TReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A buffered text file read by lines and by characters. Lines end with a
// line feed, optionally preceded by a carriage return. Memory stays bounded
// by the buffer and the longest line, which is capped.
class TTextFile {
public:
    static constexpr std::size_t kMaxLine = 4u << 20;

    explicit TTextFile(std::istream& in);

    // At the end of the file: true when nothing is left to read.
    bool eof();
    // Reads the rest of the current line (without its line end) and moves to
    // the next line; at the end of the file gives an empty line.
    void readLine(std::string& line);
    // Skips characters of code 32 or less, line ends included; true when the
    // end of the file is reached.
    bool seekEof();
    // Skips blanks and tabs on the current line; true at the line's end or
    // at the end of the file.
    bool seekEoln();
    // Moves past the end of the current line.
    void skipLine();
    // One character; -1 at the end of the file.
    int readChar();
    // An integer after any characters of code 32 or less (line ends
    // included); raises TReadError when the text there is not an integer.
    long long readInt();

    // 1-based number of the line the next read starts in.
    long long lineNumber() const { return FLine; }

private:
    bool fill(); // false at the end of the file
    int peek();

    std::istream& FIn;
    std::vector<char> FBuf;
    std::size_t FPos = 0;
    std::size_t FEnd = 0;
    bool FEof = false;
    long long FLine = 1;
};

} // namespace vek
