#pragma once

#include <filesystem>
#include <string>

namespace vek {

// Writes a file through a temporary file in the same folder and a rename:
// a write that fails leaves the old file as it was. Returns an empty text,
// or the reason of the failure.
std::string WriteFileAtomic(const std::filesystem::path& path, const std::string& content);

// The same, raising EvekException "Cannot write <file>: <reason>" on failure.
void SaveFileAtomic(const std::filesystem::path& path, const std::string& content);

} // namespace vek
