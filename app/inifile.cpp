/*
 * Holds the settings as an ordered list of sections, each an ordered list of key/value entries,
 * and keeps the file in step with that list. The constructor reads the file whole and hands the
 * text to parse, which rebuilds the list. Lookups go through findSection and SameText, so names
 * match whatever their letter case. WriteString always ends in flush, and EraseSection does when
 * it removes a section; flush writes text() through WriteFileAtomic and records the reason in
 * FLastError when that fails.
 */
#include "app/inifile.h"

#include "fileio/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vek {

namespace {
// Strips every byte up to and including the space character from both ends, so tabs and the
// carriage return of a CRLF line go too; an all-blank string gives an empty one.
std::string trimmed(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}
} // namespace

// Only ASCII a to z are folded, by subtracting 32 to reach upper case; every other byte must match
// exactly, and strings of different lengths never match.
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

// A file that cannot be opened leaves the settings empty and sets no error; the binary read keeps
// carriage returns, which parse trims off.
TIniFile::TIniFile(std::filesystem::path path) : FPath(std::move(path))
{
    std::ifstream in(FPath, std::ios::binary);
    if (in) {
        std::ostringstream ss;
        ss << in.rdbuf();
        parse(ss.str());
    }
}

void TIniFile::parse(const std::string& text)
{
    FSections.clear();
    std::istringstream in(text);
    std::string line;
    Section* current = nullptr;
    // Lines before the first section header, lines without '=', and lines starting with ';' after
    // trimming are skipped.
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            // A header repeated in any letter case continues the section already listed instead of
            // adding a second one.
            current = findSection(name);
            if (!current) {
                FSections.push_back({name, {}});
                current = &FSections.back();
            }
            continue;
        }
        const auto eq = line.find('=');
        if (!current || eq == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        bool replaced = false;
        // There is no break, so a key repeated within a section keeps a single entry holding the
        // last value read: a=1 then A=2 leaves key a with value 2.
        for (auto& e : current->entries)
            if (SameText(e.key, key)) {
                e.value = value;
                replaced = true;
            }
        if (!replaced)
            current->entries.push_back({key, value});
    }
}

std::string TIniFile::text() const
{
    std::string out;
    for (const auto& s : FSections) {
        // A blank line separates sections; a section with no entries is still written as its
        // header.
        if (!out.empty())
            out += '\n';
        out += '[' + s.name + "]\n";
        for (const auto& e : s.entries)
            out += e.key + '=' + e.value + '\n';
    }
    return out;
}

TIniFile::Section* TIniFile::findSection(const std::string& name)
{
    for (auto& s : FSections)
        if (SameText(s.name, name))
            return &s;
    return nullptr;
}

const TIniFile::Section* TIniFile::findSection(const std::string& name) const
{
    for (const auto& s : FSections)
        if (SameText(s.name, name))
            return &s;
    return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    if (const Section* s = findSection(section))
        for (const auto& e : s->entries)
            if (SameText(e.key, key))
                return e.value;
    return def;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    if (const Section* s = findSection(section))
        for (const auto& e : s->entries)
            if (SameText(e.key, key))
                return true;
    return false;
}

bool TIniFile::SectionExists(const std::string& section) const { return findSection(section) != nullptr; }

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // An unknown section is appended at the end, so text() writes it last.
    Section* s = findSection(section);
    if (!s) {
        FSections.push_back({section, {}});
        s = &FSections.back();
    }
    bool found = false;
    for (auto& e : s->entries)
        if (SameText(e.key, key)) {
            e.value = value;
            found = true;
            break;
        }
    if (!found)
        s->entries.push_back({key, value});
    // The value in memory is kept even when the write fails; the result only tells whether the
    // file now holds it.
    return flush();
}

bool TIniFile::EraseSection(const std::string& section)
{
    for (auto it = FSections.begin(); it != FSections.end(); ++it)
        if (SameText(it->name, section)) {
            FSections.erase(it);
            return flush();
        }
    // With nothing to erase, the file is not rewritten and the call counts as a success.
    return true;
}

bool TIniFile::flush()
{
    // A settings object without a path never touches the disk.
    if (FPath.empty())
        return true;
    const std::string why = WriteFileAtomic(FPath, text());
    if (!why.empty()) {
        // FLastError is set only here and is not cleared by a later successful write.
        FLastError = "Cannot write the settings file " + FPath.string() + ": " + why;
        return false;
    }
    return true;
}

} // namespace vek
