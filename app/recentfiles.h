#pragma once

#include <string>
#include <vector>

namespace vek {

class TIniFile;

// The data files loaded last, newest first, as section "Files" of the
// settings keeps them (keys Recent1 to Recent8).
inline constexpr int kRecentFileCount = 8;
std::vector<std::string> ReadRecentFiles(const TIniFile& ini);
// `path` becomes the newest; each file is listed once and the oldest beyond
// eight are forgotten.
void AddRecentFile(TIniFile& ini, const std::string& path);
void RemoveRecentFile(TIniFile& ini, const std::string& path);

} // namespace vek
