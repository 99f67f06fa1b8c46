#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vek {

// The settings file: sections in brackets, one "key=value" line per entry.
// Section and key names compare without regard to case; values are kept as
// written (no quoting). Nothing is cached: every read looks at the file as it
// is now and every write changes just its own line, through a temporary file
// and a rename, so comments, entries of other programs and changes made by a
// second running copy stay, and a failed write never damages the file. With
// no path the settings live in memory only.
class TIniFile {
public:
    TIniFile() = default;
    explicit TIniFile(std::filesystem::path path) : FPath(std::move(path)) { }

    const std::filesystem::path& path() const { return FPath; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    bool SectionExists(const std::string& section) const;
    // False when the file could not be written; lastError() tells why.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool EraseSection(const std::string& section);

    // The reason of the last failure since the last takeError(), then empty.
    const std::string& lastError() const { return FLastError; }
    std::string takeError() { return std::exchange(FLastError, std::string()); }

    // The whole file as text.
    std::string text() const;

private:
    using TLines = std::vector<std::string>;
    // The lines of the file (or of memory); false, with lastError() set, when
    // a file that is there cannot be read.
    bool load(TLines& lines) const;
    // The value of a key, when the file has it.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    bool store(const TLines& lines);

    std::filesystem::path FPath;
    TLines FMemory;
    mutable std::string FLastError;
};

// Equal without regard to ASCII letter case.
bool SameText(const std::string& a, const std::string& b);

} // namespace vek
