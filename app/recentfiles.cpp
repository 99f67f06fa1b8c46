/*
 * Keeps the recent-files list in the settings as keys Recent1 to Recent8 of section "Files".
 * Reading drops blank values and repeats. Adding and removing both read the list, change it, and
 * write all eight keys back, blanking the ones past its end.
 */
#include "app/recentfiles.h"

#include "fileio/inifile.h"

#include <algorithm>

namespace vek {

namespace {
std::string key(int i) { return "Recent" + std::to_string(i); }

void write(TIniFile& ini, const std::vector<std::string>& files)
{
    for (int i = 1; i <= kRecentFileCount; ++i) {
        // Keys past the list's end get an empty value, so a shorter list clears the old trailing
        // entries.
        const std::string value = i <= static_cast<int>(files.size()) ? files[static_cast<std::size_t>(i - 1)] : "";
        // a list that did not change leaves the file as it is
        if (ini.ReadString("Files", key(i), "") != value)
            ini.WriteString("Files", key(i), value);
    }
}
} // namespace

std::vector<std::string> ReadRecentFiles(const TIniFile& ini)
{
    std::vector<std::string> files;
    for (int i = 1; i <= kRecentFileCount; ++i) {
        std::string f = ini.ReadString("Files", key(i), "");
        // Paths compare as exact strings, so two names that differ only in case are both kept.
        if (!f.empty() && std::find(files.begin(), files.end(), f) == files.end())
            files.push_back(std::move(f));
    }
    return files;
}

void AddRecentFile(TIniFile& ini, const std::string& path)
{
    std::vector<std::string> files = ReadRecentFiles(ini);
    std::erase(files, path);
    files.insert(files.begin(), path);
    // Truncating after the insert forgets the oldest entry, which is now ninth.
    if (files.size() > static_cast<std::size_t>(kRecentFileCount))
        files.resize(kRecentFileCount);
    write(ini, files);
}

void RemoveRecentFile(TIniFile& ini, const std::string& path)
{
    std::vector<std::string> files = ReadRecentFiles(ini);
    // Every copy of the path goes, and the later entries move up to close the gap.
    std::erase(files, path);
    write(ini, files);
}

} // namespace vek
