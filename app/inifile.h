#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vek {

// The settings file: sections in brackets, one "key=value" line per entry.
// Section and key names compare without regard to case; values are kept as
// written (no quoting). Every write goes straight to the file, through a
// temporary file and a rename, so a failed write never damages it. With no
// path the settings live in memory only.
class TIniFile {
public:
    TIniFile() = default;
    explicit TIniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return FPath; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    bool SectionExists(const std::string& section) const;
    // False when the file could not be written; lastError() tells why.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool EraseSection(const std::string& section);

    const std::string& lastError() const { return FLastError; }

    // The whole file as text, as it is written.
    std::string text() const;
    // Replaces the content by parsing text.
    void parse(const std::string& text);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    Section* findSection(const std::string& name);
    const Section* findSection(const std::string& name) const;
    bool flush();

    std::filesystem::path FPath;
    std::vector<Section> FSections;
    std::string FLastError;
};

// Equal without regard to ASCII letter case.
bool SameText(const std::string& a, const std::string& b);

} // namespace vek
