#include "fileio/atomicfile.h"

#include "model/exception.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace vek {

std::string WriteFileAtomic(const std::filesystem::path& path, const std::string& content)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return "it is a folder";
    std::filesystem::path tmp = path;
    tmp += ".tmp~";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return std::strerror(errno);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        if (!out) {
            const std::string why = std::strerror(errno);
            out.close();
            std::filesystem::remove(tmp, ec);
            return why.empty() ? "write failed" : why;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return ec.message();
    }
    return {};
}

void SaveFileAtomic(const std::filesystem::path& path, const std::string& content)
{
    const std::string why = WriteFileAtomic(path, content);
    if (!why.empty())
        throw EvekException("Cannot write " + path.string() + ": " + why);
}

} // namespace vek
