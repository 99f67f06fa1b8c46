/*
 * Text helpers for line-based input files: trimming, upper case, squeezing and collapsing blanks,
 * splitting into tokens or words, checking integers, and ReadKeywordLine, which reads one
 * KEY=value line from a TTextFile. Trim, SqueezeBlanks and SplitTokens treat every character of
 * code 32 or less as a blank, while CountWords, BlankWords and NthWord split only at the space
 * character.
 */
#include "fileio/tokens.h"

#include "fileio/textfile.h"
#include "model/exception.h"
#include "model/numfmt.h"

namespace vek {

namespace {
inline bool isSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }
} // namespace

std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string UpperCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string SqueezeBlanks(std::string_view line)
{
    std::string s = Trim(line);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < ' ')
            c = ' ';
    // one left-to-right pass: each pair of blanks becomes one blank
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out.push_back(s[i]);
        // A blank is copied and the blank right after it skipped, so three blanks become two;
        // SplitTokens skips any run of blanks anyway.
        if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ')
            ++i;
    }
    return out;
}

int SplitTokens(std::string_view line, std::vector<std::string>& list)
{
    list.clear();
    const std::string s = SqueezeBlanks(line);
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i]))
            ++i;
        if (i >= s.size())
            break;
        std::string token;
        if (s[i] == '"') {
            ++i;
            while (i < s.size()) {
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        token.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token.push_back(s[i++]);
            }
        }
        // Characters after a closing quote up to the next blank join the same token, so "ab"cd
        // gives abcd; a quote never closed runs to the line's end.
        while (i < s.size() && !isSpace(s[i]))
            token.push_back(s[i++]);
        list.push_back(std::move(token));
    }
    return static_cast<int>(list.size());
}

int CountWords(std::string& line)
{
    // The caller's line is trimmed in place; a word starts at each non-blank after a space, so "a
    // b c" counts 3.
    line = Trim(line);
    if (line.empty())
        return 0;
    int n = 1;
    for (std::size_t i = 1; i < line.size(); ++i)
        if (line[i] != ' ' && line[i - 1] == ' ')
            ++n;
    return n;
}

std::vector<std::string_view> BlankWords(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t b = 0, e = line.size();
    while (b < e && static_cast<unsigned char>(line[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(line[e - 1]) <= ' ')
        --e;
    while (b < e) {
        std::size_t end = line.find(' ', b);
        // A space found past the trimmed end is clamped to it, so the last word never takes the
        // trailing characters.
        if (end == std::string_view::npos || end > e)
            end = e;
        words.push_back(line.substr(b, end - b));
        b = end;
        while (b < e && line[b] == ' ')
            ++b;
    }
    return words;
}

std::string CollapseRuns(std::string_view s, char c)
{
    std::string out;
    out.reserve(s.size());
    for (char x : s)
        if (!(x == c && !out.empty() && out.back() == c))
            out.push_back(x);
    return out;
}

std::string NthWord(std::string_view line, int n, const ErrorBoxProc& errorBox)
{
    // n is 1-based; for "  a  b c" and n = 2 the squeezed text is "a b c", start moves to 2 and
    // the result is "b".
    if (n <= 0)
        return {};
    const std::string squeezed = CollapseRuns(Trim(line), ' ');
    std::size_t start = 0;
    for (int k = 1; k < n; ++k) {
        const std::size_t blank = squeezed.find(' ', start);
        if (blank == std::string::npos) {
            if (errorBox)
                errorBox("Too few tokens in input parameter line");
            return {};
        }
        start = blank + 1;
    }
    const std::size_t blank = squeezed.find(' ', start);
    return squeezed.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
}

int StrToIntChecked(std::string_view text)
{
    // The text "-1" gives the same -1, which callers read as no value.
    if (text.empty())
        return -1;
    const auto value = ParseInt(text);
    if (!value)
        throw EvekException("Error in file,\n\"" + std::string(text) + "\" not a valid integer");
    return *value;
}

void ReadKeywordLine(
    TTextFile& f, std::string& keyword, std::string& first, std::string& rest, const ErrorBoxProc& errorBox)
{
    std::string line;
    f.readLine(line);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
        if (errorBox)
            errorBox("Error in input file, \"=\" not found");
        first.clear();
        rest.clear();
        return;
    }
    // The keyword is everything before the first = in upper case, not trimmed.
    keyword = UpperCase(std::string_view(line).substr(0, eq));
    const std::string value = Trim(std::string_view(line).substr(eq + 1));
    const std::size_t p = value.find(' ');
    if (p == std::string::npos) {
        first = value;
        rest.clear();
    } else {
        first = value.substr(0, p);
        // rest holds at most 999 characters after the first blank of the value, then trimmed.
        rest = Trim(std::string_view(value).substr(p + 1, 999));
    }
}

} // namespace vek
