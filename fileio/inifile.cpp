#include "fileio/inifile.h"

#include "fileio/atomicfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vek {

namespace {

std::string_view trimmed(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// The section name of a "[name]" line.
std::optional<std::string_view> sectionOf(std::string_view line)
{
    const std::string_view t = trimmed(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return t.substr(1, t.size() - 2);
    return std::nullopt;
}

// The key of a "key=value" line; comments and other lines have none.
std::optional<std::string_view> keyOf(std::string_view line)
{
    const std::string_view t = trimmed(line);
    const auto eq = t.find('=');
    if (t.empty() || t[0] == ';' || t[0] == '[' || eq == std::string_view::npos)
        return std::nullopt;
    return trimmed(t.substr(0, eq));
}

// Names compare without regard to ASCII letter case, as SameText.
std::string upperCase(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return u;
}

std::string lineText(std::string_view line)
{
    std::string s(line);
    s += '\n';
    return s;
}

} // namespace

bool SameText(std::string_view a, std::string_view b)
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

bool TIniFile::TStamp::operator==(const TStamp& o) const
{
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
        && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
}

TIniFile::TIniFile() = default;

TIniFile::TIniFile(std::filesystem::path path) : FPath(std::move(path)) { }

TIniFile::~TIniFile() = default;

std::string_view TIniFile::line(std::size_t i) const
{
    const std::size_t b = FStarts[i];
    const std::size_t e = i + 1 < FStarts.size() ? FStarts[i + 1] : FText.size();
    return std::string_view(FText).substr(b, e - b - 1); // without its '\n'
}

void TIniFile::setText(std::string text) const
{
    FText = std::move(text);
    FStarts.clear();
    for (std::size_t b = 0; b < FText.size();) {
        FStarts.push_back(b);
        const std::size_t nl = FText.find('\n', b);
        b = nl == std::string::npos ? FText.size() : nl + 1;
    }
    // The index that makes every read a look-up: where each section of a
    // name runs, and the first line of each key in the first of them.
    FSections.clear();
    FKeys.clear();
    std::vector<TSpan>* current = nullptr;
    std::string currentName;
    for (std::size_t i = 0; i < lineCount(); ++i) {
        const std::string_view l = line(i);
        if (const auto name = sectionOf(l)) {
            if (current)
                current->back().end = i;
            currentName = upperCase(*name);
            current = &FSections[currentName];
            current->push_back({i, lineCount()});
        } else if (current && current->size() == 1) {
            if (const auto key = keyOf(l))
                FKeys.try_emplace(currentName + '\n' + upperCase(*key), i);
        }
    }
}

void TIniFile::splice(std::size_t first, std::size_t last, const std::string& text)
{
    const std::size_t b = first < lineCount() ? FStarts[first] : FText.size();
    const std::size_t e = last < lineCount() ? FStarts[last] : FText.size();
    std::string changed;
    changed.reserve(FText.size() - (e - b) + text.size());
    changed.append(FText, 0, b).append(text).append(FText, e, std::string::npos);
    setText(std::move(changed));
}

const std::vector<TIniFile::TSpan>* TIniFile::sections(const std::string& name) const
{
    const auto it = FSections.find(upperCase(name));
    return it == FSections.end() ? nullptr : &it->second;
}

std::optional<std::size_t> TIniFile::keyLine(const std::string& section, const std::string& key) const
{
    const auto it = FKeys.find(upperCase(section) + '\n' + upperCase(key));
    if (it == FKeys.end())
        return std::nullopt;
    return it->second;
}

// The stamp of the file now; false, with errno, when it cannot be looked at.
// A file that is not there has a stamp too.
bool TIniFile::stampNow(TStamp& stamp) const
{
    stamp = TStamp {};
    struct stat st { };
    if (::stat(FPath.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    // A folder in the file's place reads as no file; writing says what it is.
    if (S_ISDIR(st.st_mode))
        return true;
    stamp.exists = true;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = static_cast<std::uintmax_t>(st.st_size);
    stamp.mtime = st.st_mtim;
    stamp.ctime = st.st_ctim;
    return true;
}

bool TIniFile::refresh() const
{
    // Under the lock, what is in memory is the file.
    if (FPath.empty() || FLock)
        return FReadable;
    return readIfChanged(false);
}

bool TIniFile::readIfChanged(bool force) const
{
    TStamp now;
    if (!stampNow(now)) {
        FLastError = "Cannot read the settings file " + FPath.string() + ": " + std::strerror(errno);
        FLoaded = false;
        FReadable = false;
        setText({});
        return false;
    }
    if (FLoaded && !force && now == FStamp)
        return FReadable;
    return load(now);
}

bool TIniFile::load(const TStamp& stamp) const
{
    FLoaded = false;
    FReadable = false;
    setText({});
    const std::string tooLarge = "The settings file " + FPath.string() + " is larger than "
        + std::to_string(MaxSize >> 20) + " MB: it is not read, and it is kept as it is.";
    std::string raw;
    if (stamp.exists) {
        if (stamp.size > MaxSize) {
            FLastError = tooLarge;
            FStamp = stamp;
            FLoaded = true;
            return false;
        }
        const int fd = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            FLastError = "Cannot read the settings file " + FPath.string() + ": " + std::strerror(errno);
            return false;
        }
        // Never more than MaxSize + 1 bytes, should the file grow meanwhile.
        raw.resize(static_cast<std::size_t>(stamp.size) + 1);
        std::size_t got = 0;
        for (;;) {
            if (got == raw.size() && raw.size() <= MaxSize)
                raw.resize(std::min<std::size_t>(raw.size() * 2, MaxSize + 1));
            if (got == raw.size())
                break;
            const ssize_t n = ::read(fd, raw.data() + got, raw.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                FLastError = "Cannot read the settings file " + FPath.string() + ": " + std::strerror(errno);
                ::close(fd);
                return false;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (got > MaxSize) {
            FLastError = tooLarge;
            return false;
        }
        raw.resize(got);
    }
    // Lines end with '\n'; a '\r' before it is dropped, and the last line
    // gets its '\n' when it has none.
    std::string text;
    text.reserve(raw.size() + 1);
    for (std::size_t b = 0; b < raw.size();) {
        const std::size_t nl = raw.find('\n', b);
        const std::size_t end = nl == std::string::npos ? raw.size() : nl;
        std::size_t e = end;
        if (e > b && raw[e - 1] == '\r')
            --e;
        text.append(raw, b, e - b).push_back('\n');
        b = end + 1;
    }
    setText(std::move(text));
    FStamp = stamp;
    FLoaded = true;
    FReadable = true;
    return true;
}

std::string TIniFile::writeError(const std::string& why) const
{
    return "Cannot write the settings file " + FPath.string() + ": " + why;
}

bool TIniFile::beginChange()
{
    // In memory, or within an update that holds the lock and has read the file.
    if (FPath.empty() || FLock)
        return FReadable;
    auto lock = std::make_unique<TFileLock>(FPath);
    if (!lock->error().empty()) {
        FLastError = writeError(lock->error());
        return false;
    }
    // The file as it is now, under the lock; one that cannot be read is
    // never replaced.
    if (!readIfChanged(true))
        return false;
    FLock = std::move(lock);
    return true;
}

bool TIniFile::endChange()
{
    if (FUpdates > 0)
        return true; // the update writes when it ends
    const bool ok = !FDirty || store();
    FLock.reset();
    return ok;
}

bool TIniFile::store()
{
    FDirty = false;
    if (FPath.empty())
        return true;
    const std::string why = WriteFileAtomic(FPath, FText);
    // Still under the lock, so no other copy has written since: the stamp
    // of the file now is the stamp of what is in memory.
    if (why.empty() && stampNow(FStamp) && FStamp.exists)
        return true;
    FLoaded = false; // what is in memory is not what is on disk
    if (!why.empty()) {
        FLastError = writeError(why);
        return false;
    }
    return true;
}

std::string TIniFile::text() const
{
    refresh();
    return FText;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    if (!refresh())
        return def;
    const auto i = keyLine(section, key);
    if (!i)
        return def;
    const std::string_view l = line(*i);
    return std::string(trimmed(l.substr(l.find('=') + 1)));
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    if (!refresh())
        return false;
    return keyLine(section, key).has_value();
}

bool TIniFile::SectionExists(const std::string& section) const { return refresh() && sections(section); }

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    if (!beginChange())
        return false;
    if (const auto* spans = sections(section)) {
        const TSpan span = spans->front();
        if (const auto i = keyLine(section, key)) {
            // the key keeps the spelling it has in the file
            const std::string kept = std::string(*keyOf(line(*i))) + '=' + value;
            if (line(*i) != kept) {
                splice(*i, *i + 1, lineText(kept));
                FDirty = true;
            }
        } else {
            // after the section's last line that is not blank
            std::size_t at = span.end;
            while (at > span.header + 1 && trimmed(line(at - 1)).empty())
                --at;
            splice(at, at, lineText(key + '=' + value));
            FDirty = true;
        }
    } else {
        std::string added;
        if (lineCount() > 0 && !trimmed(line(lineCount() - 1)).empty())
            added += '\n';
        added += '[' + section + "]\n" + key + '=' + value + '\n';
        splice(lineCount(), lineCount(), added);
        FDirty = true;
    }
    return endChange();
}

bool TIniFile::EraseSection(const std::string& section)
{
    if (!beginChange())
        return false;
    if (const auto* found = sections(section)) {
        const std::vector<TSpan> spans = *found; // splicing makes a new index
        for (auto s = spans.rbegin(); s != spans.rend(); ++s)
            splice(s->header, s->end, {});
        FDirty = true;
    }
    return endChange();
}

TIniFile::TUpdate::TUpdate(TIniFile& ini) : FIni(ini) { ++FIni.FUpdates; }

TIniFile::TUpdate::~TUpdate()
{
    if (--FIni.FUpdates == 0)
        FIni.endChange();
}

} // namespace vek
