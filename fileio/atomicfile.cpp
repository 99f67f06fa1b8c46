#include "fileio/atomicfile.h"

#include "model/exception.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vek {

namespace {

std::string systemReason(int error)
{
    const char* why = std::strerror(error);
    return why && *why ? why : "write failed";
}

// The longest name a folder takes; 255 where it does not say.
std::size_t nameMax(const std::filesystem::path& folder)
{
    const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<std::size_t>(n) : 255;
}

std::filesystem::path folderOf(const std::filesystem::path& path)
{
    const std::filesystem::path folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Random letters and digits for the names of temporary files.
std::string randomText(std::size_t length)
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 rng = [] {
        std::random_device device;
        std::seed_seq seed {device(), device(), static_cast<unsigned>(::getpid()),
            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
        return std::mt19937_64(seed);
    }();
    std::string s(length, 'x');
    for (char& c : s)
        c = kChars[rng() % (sizeof kChars - 1)];
    return s;
}

// What the target of a write is: the file itself or, for a symbolic link, the
// file the link leads to, so that the link stays a link.
struct TTarget {
    std::filesystem::path path;
    bool exists = false;
    struct stat st { };
};

std::string followLinks(const std::filesystem::path& path, TTarget& target)
{
    target.path = path;
    for (int hops = 0;; ++hops) {
        if (::lstat(target.path.c_str(), &target.st) != 0) {
            target.exists = false;
            return errno == ENOENT ? std::string() : systemReason(errno);
        }
        if (!S_ISLNK(target.st.st_mode))
            break;
        if (hops >= 40)
            return systemReason(ELOOP);
        std::error_code ec;
        const std::filesystem::path link = std::filesystem::read_symlink(target.path, ec);
        if (ec)
            return ec.message();
        target.path = link.is_absolute() ? link : target.path.parent_path() / link;
    }
    target.exists = true;
    return {};
}

// The file a write replaces: followed through links, and one the user may write.
std::string writableTarget(const std::filesystem::path& path, TTarget& target)
{
    if (std::string why = followLinks(path, target); !why.empty() || !target.exists)
        return why;
    if (S_ISDIR(target.st.st_mode))
        return "it is a folder";
    if (!S_ISREG(target.st.st_mode))
        return "it is not a regular file";
    // Renaming needs only the folder's permission: a file the user may not
    // write must not be replaced all the same.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
        return systemReason(errno);
    return {};
}

// A name in the target's folder: the target's name followed by tail. A name
// at the file system's limit leaves no room for the tail, so it is
// shortened, never in the middle of a UTF-8 character.
std::filesystem::path besideTarget(const std::filesystem::path& target, const std::string& tail)
{
    const std::filesystem::path folder = folderOf(target);
    std::string stem = target.filename().string();
    const std::size_t limit = nameMax(folder);
    const std::size_t room = limit > tail.size() ? limit - tail.size() : 0;
    if (stem.size() > room) {
        stem.resize(room);
        std::size_t lead = stem.size();
        while (lead > 0 && (static_cast<unsigned char>(stem[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            const unsigned char b = static_cast<unsigned char>(stem[lead - 1]);
            const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (lead - 1 + length > stem.size())
                stem.resize(lead - 1);
        }
    }
    return folder / (stem + tail);
}

// A new file in the target's folder, with a name of its own: two writers of
// one file, or of one folder, never share a temporary file.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& temporary, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = besideTarget(target, "." + randomText(6) + ".tmp");
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The replacement takes the old file's permissions and, where the system
// lets the user give it, its owner and group.
std::string keepAttributes(int fd, const struct stat& old)
{
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // the replacement stays the user's own
        }
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? std::string() : systemReason(errno);
}

} // namespace

std::string WriteAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return systemReason(errno);
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

std::string WriteFileAtomic(const std::filesystem::path& path, const TFileWriter& writer)
{
    TTarget target;
    if (std::string why = writableTarget(path, target); !why.empty())
        return why;
    std::filesystem::path tmp;
    // A new file gets the permissions the user's umask gives new files.
    const int fd = createTemporary(target.path, tmp, target.exists ? 0600 : 0666);
    if (fd < 0)
        return systemReason(errno);
    std::string why = writer(fd, tmp);
    if (why.empty() && target.exists)
        why = keepAttributes(fd, target.st);
    if (why.empty() && ::fdatasync(fd) != 0)
        why = systemReason(errno);
    if (::close(fd) != 0 && why.empty())
        why = systemReason(errno);
    if (why.empty() && ::rename(tmp.c_str(), target.path.c_str()) != 0)
        why = systemReason(errno);
    if (!why.empty())
        ::unlink(tmp.c_str());
    return why;
}

TFileLock::TFileLock(const std::filesystem::path& file)
{
    TTarget target;
    if (std::string why = followLinks(file, target); !why.empty()) {
        FError = why;
        return;
    }
    const std::filesystem::path lock = besideTarget(target.path, ".lock");
    FFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (FFd < 0) {
        FError = systemReason(errno);
        return;
    }
    while (::flock(FFd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            FError = systemReason(errno);
            ::close(FFd);
            FFd = -1;
            return;
        }
    }
}

TFileLock::~TFileLock()
{
    if (FFd >= 0)
        ::close(FFd); // closing releases the lock
}

namespace {
TFileWriter contentWriter(const std::string& content)
{
    return [&content](int fd, const std::filesystem::path&) { return WriteAll(fd, content.data(), content.size()); };
}
} // namespace

std::string WriteFileAtomic(const std::filesystem::path& path, const std::string& content)
{
    return WriteFileAtomic(path, contentWriter(content));
}

void SaveFileAtomic(const std::filesystem::path& path, const TFileWriter& writer)
{
    const std::string why = WriteFileAtomic(path, writer);
    if (!why.empty())
        throw EvekException("Cannot write " + path.string() + ": " + why);
}

void SaveFileAtomic(const std::filesystem::path& path, const std::string& content)
{
    SaveFileAtomic(path, contentWriter(content));
}

} // namespace vek
