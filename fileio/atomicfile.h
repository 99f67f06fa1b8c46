#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace vek {

// Every file the program writes goes through these: the content is written
// to a temporary file in the same folder, which replaces the file by a rename
// only once it is complete, so a write that fails (a full disk, a killed
// process) leaves the old file as it was and no partial file behind.

// Writes the content of a file: gets the temporary file open for writing, as
// a file descriptor and by name (for encoders that open the file
// themselves); returns an empty text, or the reason of a failure.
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

} // namespace vek
