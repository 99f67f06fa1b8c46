/*
 * Reads an input stream through a 64 KiB buffer that fill reloads once FPos reaches FEnd, and
 * hands it out by lines, by characters or as integers. Every reader moves FPos and adds one to
 * FLine for each line feed it consumes, so lineNumber stays the line the next read starts in. Once
 * a read delivers no bytes, FEof latches and every later fill reports the end; a stream in the bad
 * state raises TReadError.
 */
#include "fileio/textfile.h"

#include "model/exception.h"

#include <cstring>

namespace vek {

TTextFile::TTextFile(std::istream& in) : FIn(in), FBuf(1u << 16) { }

bool TTextFile::fill()
{
    if (FPos < FEnd)
        return true;
    if (FEof)
        return false;
    FIn.read(FBuf.data(), static_cast<std::streamsize>(FBuf.size()));
    // A read near the end delivers fewer bytes than asked for; gcount gives how many, and only the
    // bad state counts as an error.
    const std::streamsize got = FIn.gcount();
    if (FIn.bad())
        throw TReadError("Read error in line " + std::to_string(FLine));
    FPos = 0;
    FEnd = static_cast<std::size_t>(got);
    if (got <= 0) {
        FEof = true;
        return false;
    }
    return true;
}

// The cast maps bytes above 127 to 128 to 255, so no byte can be confused with the -1 of the end.
int TTextFile::peek() { return fill() ? static_cast<unsigned char>(FBuf[FPos]) : -1; }

bool TTextFile::eof() { return !fill(); }

void TTextFile::readLine(std::string& line)
{
    line.clear();
    while (fill()) {
        const char* start = FBuf.data() + FPos;
        const std::size_t avail = FEnd - FPos;
        const void* nl = std::memchr(start, '\n', avail);
        const std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : avail;
        // Checked before appending, so a line with no line feed stops at kMaxLine (4 MiB) instead
        // of filling memory.
        if (line.size() + take > kMaxLine)
            throw EvekException("Error in file,\nline " + std::to_string(FLine) + " is longer than "
                + std::to_string(kMaxLine) + " characters");
        line.append(start, take);
        FPos += take;
        if (nl) {
            ++FPos;
            ++FLine;
            break;
        }
    }
    // Done after the whole line is joined, so a carriage return left at the end of one buffer is
    // still removed.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

bool TTextFile::seekEof()
{
    for (;;) {
        const int c = peek();
        if (c < 0)
            return true;
        if (c > ' ')
            return false;
        if (c == '\n')
            ++FLine;
        ++FPos;
    }
}

bool TTextFile::seekEoln()
{
    for (;;) {
        const int c = peek();
        if (c < 0 || c == '\n' || c == '\r')
            return true;
        if (c != ' ' && c != '\t')
            return false;
        ++FPos;
    }
}

void TTextFile::skipLine()
{
    while (fill()) {
        const char* start = FBuf.data() + FPos;
        const void* nl = std::memchr(start, '\n', FEnd - FPos);
        if (nl) {
            FPos += static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1;
            ++FLine;
            return;
        }
        FPos = FEnd;
    }
}

int TTextFile::readChar()
{
    const int c = peek();
    if (c >= 0) {
        ++FPos;
        if (c == '\n')
            ++FLine;
    }
    return c;
}

long long TTextFile::readInt()
{
    if (seekEof())
        throw TReadError("Unexpected end of file in line " + std::to_string(FLine));
    std::string text;
    for (int c = peek(); c > ' ' && text.size() < 32; c = peek()) {
        text.push_back(static_cast<char>(c));
        ++FPos;
    }
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // at most 18 digits, so that the value cannot overflow while it is built
    if (i == text.size() || text.size() - i > 18)
        throw TReadError("Invalid numeric input in line " + std::to_string(FLine));
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw TReadError("Invalid numeric input in line " + std::to_string(FLine));
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

} // namespace vek
