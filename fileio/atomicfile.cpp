#include "fileio/atomicfile.h"

#include "model/exception.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vek {

namespace {
std::string systemReason(int error)
{
    const char* why = std::strerror(error);
    return why && *why ? why : "write failed";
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
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return "it is a folder";
    std::filesystem::path tmp = path;
    tmp += ".tmp~";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return systemReason(errno);
    std::string why = writer(fd, tmp);
    if (why.empty() && ::fsync(fd) != 0)
        why = systemReason(errno);
    if (::close(fd) != 0 && why.empty())
        why = systemReason(errno);
    if (why.empty() && ::rename(tmp.c_str(), path.c_str()) != 0)
        why = systemReason(errno);
    if (!why.empty())
        ::unlink(tmp.c_str());
    return why;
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
