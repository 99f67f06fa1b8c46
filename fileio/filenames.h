#pragma once

#include <filesystem>
#include <string>

namespace vek {

// The one reading of a file name's extension in the program: it runs from
// the last dot of the name's last part (after the last slash or backslash,
// since names written on Windows use those) and includes the dot, so a name
// of just ".jpg" is an extension without a name. Empty without a dot.
std::string FileExtension(const std::filesystem::path& fileName);

// The extension in upper case (".VEK"), as the readers and writers compare it.
std::string UpperExtension(const std::filesystem::path& fileName);

// The extension in lower case, without its dot ("jpg"), as image types are named.
std::string ImageTypeOf(const std::filesystem::path& fileName);

} // namespace vek
