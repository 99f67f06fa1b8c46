#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace vek {

// Every file the program writes goes through these: the content is written
// to a temporary file of its own name in the same folder ("<name>.XXXXXX.tmp",
// the name shortened where it is at the file system's limit), which replaces
// the file by a rename only once it is complete and on disk. So a write that
// fails (a full disk, a killed process) leaves the old file as it was, and
// two writers of one file or one folder never meet in a temporary file. A
// symbolic link is written through to the file it leads to and stays a link;
// the replacement keeps the old file's permissions (and owner, where the
// system allows it); a file the user may not write, a folder or a special
// file is refused.

// Writes the content of a file: gets the temporary file open for writing, as
// a file descriptor (which stays the caller's: it is not to be closed) and by
// name (for encoders that open the file themselves); returns an empty text,
// or the reason of a failure.
using TFileWriter = std::function<std::string(int fd, const std::filesystem::path& temporary)>;

// Each returns an empty text, or the reason of the failure.
std::string WriteFileAtomic(const std::filesystem::path& path, const std::string& content);
std::string WriteFileAtomic(const std::filesystem::path& path, const TFileWriter& writer);

// The same, raising EvekException "Cannot write <file>: <reason>" on failure.
void SaveFileAtomic(const std::filesystem::path& path, const std::string& content);
void SaveFileAtomic(const std::filesystem::path& path, const TFileWriter& writer);

// Writes all of data to fd, as often as write() needs; returns an empty text
// or the system's reason.
std::string WriteAll(int fd, const void* data, std::size_t size);

// An exclusive lock for a read-modify-write of a file by several running
// copies: held from construction to destruction, on a lock file beside the
// file (its name and ".lock", beside the file a link leads to), which stays
// there after use. Every copy that takes it waits for the one before.
class TFileLock {
public:
    explicit TFileLock(const std::filesystem::path& file);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Empty while the lock is held; otherwise why it could not be taken.
    const std::string& error() const { return FError; }

private:
    int FFd = -1;
    std::string FError;
};

} // namespace vek
