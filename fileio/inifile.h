#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vek {

class TFileLock;

// The settings file: sections in brackets, one "key=value" line per entry.
// Section and key names compare without regard to case; values are kept as
// written (no quoting). The file is parsed once and read again only when it
// changed on disk (its size, time or inode), so a second running copy's
// changes are seen. A write changes just its own line: under a lock on the
// file (a lock file beside it) it reads the file afresh, changes the line and
// writes the file through the atomic write, so comments, entries of other
// programs and every running copy's changes stay, and a failed write never
// damages the file. A file larger than MaxSize is neither read nor written:
// it is kept as it is. With no path the settings live in memory only.
class TIniFile {
public:
    static constexpr std::uintmax_t MaxSize = 16u << 20;

    TIniFile();
    explicit TIniFile(std::filesystem::path path);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::filesystem::path& path() const { return FPath; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    bool SectionExists(const std::string& section) const;
    // False when the file could not be written; lastError() tells why.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Erases every section of the name (a file edited by hand may hold one twice).
    bool EraseSection(const std::string& section);

    // The reason of the last failure since the last takeError(), then empty.
    const std::string& lastError() const { return FLastError; }
    std::string takeError() { return std::exchange(FLastError, std::string()); }

    // The whole file as text.
    std::string text() const;

    // The writes made while an update lives go to the file together, once,
    // when the outermost update ends; the lock is held in between, so the
    // file is read once for them. A write that fails then shows in
    // lastError().
    class TUpdate {
    public:
        explicit TUpdate(TIniFile& ini);
        ~TUpdate();
        TUpdate(const TUpdate&) = delete;
        TUpdate& operator=(const TUpdate&) = delete;

    private:
        TIniFile& FIni;
    };

private:
    // Where a section's lines run: [header, end).
    struct TSpan {
        std::size_t header, end;
    };
    // What identifies one state of the file on disk.
    struct TStamp {
        bool exists = false;
        std::uintmax_t dev = 0, ino = 0, size = 0;
        std::timespec mtime {}, ctime {};
        bool operator==(const TStamp& o) const;
    };

    std::size_t lineCount() const { return FStarts.size(); }
    std::string_view line(std::size_t i) const;
    void setText(std::string text) const;
    // Replaces lines [first, last) by the lines of text (each ending with '\n').
    void splice(std::size_t first, std::size_t last, const std::string& text);
    // Every section of the name, in file order; null when there is none.
    const std::vector<TSpan>* sections(const std::string& name) const;
    // The line of the key in the first section of the name.
    std::optional<std::size_t> keyLine(const std::string& section, const std::string& key) const;

    bool stampNow(TStamp& stamp) const;
    // Reads the file again when it changed on disk; false, with lastError()
    // set, when it cannot be read or is too large.
    bool refresh() const;
    bool readIfChanged(bool force) const;
    bool load(const TStamp& stamp) const;
    // Around a change: the lock and the file as it is now, then the write
    // (unless an update is open) and the lock released.
    bool beginChange();
    bool endChange();
    bool store();
    std::string writeError(const std::string& why) const;

    std::filesystem::path FPath;
    mutable std::string FText; // every line ends with '\n'
    mutable std::vector<std::size_t> FStarts;
    mutable std::unordered_map<std::string, std::vector<TSpan>> FSections; // by upper-case name
    mutable std::unordered_map<std::string, std::size_t> FKeys; // "SECTION\nKEY" in upper case
    mutable TStamp FStamp;
    mutable bool FLoaded = false;
    mutable bool FReadable = true;
    mutable std::string FLastError;
    int FUpdates = 0;
    bool FDirty = false;
    std::unique_ptr<TFileLock> FLock;
};

// Equal without regard to ASCII letter case.
bool SameText(std::string_view a, std::string_view b);

} // namespace vek
