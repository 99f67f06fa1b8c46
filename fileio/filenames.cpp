/*
 * Derives extension forms from a name's last path part: the raw dotted extension, an upper-case
 * one for the readers' comparisons, and a lower-case dotless image type.
 */
#include "fileio/filenames.h"

#include "fileio/tokens.h"

namespace vek {

std::string FileExtension(const std::filesystem::path& fileName)
{
    const std::string name = fileName.string();
    const auto slash = name.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const auto dot = last.rfind('.');
    // For "a/b.c/d" the last part "d" has no dot, giving empty; "." and ".." are folders, not
    // extensions.
    if (dot == std::string::npos || last == "." || last == "..")
        return {};
    return last.substr(dot);
}

std::string UpperExtension(const std::filesystem::path& fileName) { return UpperCase(FileExtension(fileName)); }

std::string ImageTypeOf(const std::filesystem::path& fileName)
{
    std::string type = FileExtension(fileName);
    if (!type.empty())
        type.erase(0, 1);
    for (char& c : type)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return type;
}

} // namespace vek
