#include "fileio/inifile.h"

#include "fileio/atomicfile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace vek {

namespace {

std::string trimmed(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// The section name of a "[name]" line.
std::optional<std::string> sectionOf(const std::string& line)
{
    const std::string t = trimmed(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return t.substr(1, t.size() - 2);
    return std::nullopt;
}

// The key of a "key=value" line; comments and other lines have none.
std::optional<std::string> keyOf(const std::string& line)
{
    const std::string t = trimmed(line);
    const auto eq = t.find('=');
    if (t.empty() || t[0] == ';' || t[0] == '[' || eq == std::string::npos)
        return std::nullopt;
    return trimmed(t.substr(0, eq));
}

// Where a section's lines run: [header, end). The first section of that name
// counts, as when reading.
struct TSpan {
    std::size_t header, end;
};

std::optional<TSpan> findSection(const std::vector<std::string>& lines, const std::string& name)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto s = sectionOf(lines[i]);
        if (!s || !SameText(*s, name))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !sectionOf(lines[end]))
            ++end;
        return TSpan {i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<std::string>& lines, const TSpan& span, const std::string& key)
{
    for (std::size_t i = span.header + 1; i < span.end; ++i)
        if (const auto k = keyOf(lines[i]); k && SameText(*k, key))
            return i;
    return std::nullopt;
}

} // namespace

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

bool TIniFile::load(TLines& lines) const
{
    if (FPath.empty()) {
        lines = FMemory;
        return true;
    }
    lines.clear();
    std::error_code ec;
    if (!std::filesystem::exists(FPath, ec))
        return true; // a settings file that is not there yet
    std::ifstream in(FPath, std::ios::binary);
    if (!in) {
        FLastError = "Cannot read the settings file " + FPath.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool TIniFile::store(const TLines& lines)
{
    if (FPath.empty()) {
        FMemory = lines;
        return true;
    }
    std::string out;
    for (const auto& l : lines)
        out += l + '\n';
    const std::string why = WriteFileAtomic(FPath, out);
    if (!why.empty()) {
        FLastError = "Cannot write the settings file " + FPath.string() + ": " + why;
        return false;
    }
    return true;
}

std::string TIniFile::text() const
{
    TLines lines;
    load(lines);
    std::string out;
    for (const auto& l : lines)
        out += l + '\n';
    return out;
}

std::optional<std::string> TIniFile::value(const std::string& section, const std::string& key) const
{
    TLines lines;
    if (!load(lines))
        return std::nullopt;
    const auto span = findSection(lines, section);
    const auto i = span ? findKey(lines, *span, key) : std::nullopt;
    if (!i)
        return std::nullopt;
    const std::string& line = lines[*i];
    return trimmed(line.substr(line.find('=') + 1));
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    return value(section, key).value_or(def);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return value(section, key).has_value();
}

bool TIniFile::SectionExists(const std::string& section) const
{
    TLines lines;
    return load(lines) && findSection(lines, section);
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    TLines lines;
    if (!load(lines))
        return false; // never replace a file that could not be read
    const std::string entry = key + '=' + value;
    if (const auto span = findSection(lines, section)) {
        if (const auto i = findKey(lines, *span, key)) {
            // the key keeps the spelling it has in the file
            const std::string kept = *keyOf(lines[*i]) + '=' + value;
            if (lines[*i] == kept)
                return true;
            lines[*i] = kept;
        } else {
            // after the section's last line that is not blank
            std::size_t at = span->end;
            while (at > span->header + 1 && trimmed(lines[at - 1]).empty())
                --at;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        }
    } else {
        if (!lines.empty() && !trimmed(lines.back()).empty())
            lines.emplace_back();
        lines.push_back('[' + section + ']');
        lines.push_back(entry);
    }
    return store(lines);
}

bool TIniFile::EraseSection(const std::string& section)
{
    TLines lines;
    if (!load(lines))
        return false;
    const auto span = findSection(lines, section);
    if (!span)
        return true;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->header),
        lines.begin() + static_cast<std::ptrdiff_t>(span->end));
    return store(lines);
}

} // namespace vek
