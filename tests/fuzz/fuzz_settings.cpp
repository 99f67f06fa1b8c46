// The settings file on any bytes, read as the program reads it at start (the
// decimal character, the folders, the plot options, the window places), then
// written as it writes it: each write reads back, and every other entry
// keeps its value.

#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "fuzzsupport.h"
#include "plot/options.h"

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using vek::fuzz::Fail;

// The settings file of this process, removed at exit with the lock file of
// its writes. The name is never destroyed: the exit handler, registered
// while it is made, runs after the destructors of what was made later.
const fs::path& settingsPath()
{
    static const fs::path* const path = [] {
        const auto* p
            = new fs::path(fs::temp_directory_path() / ("vekora-fuzz-settings-" + std::to_string(getpid()) + ".ini"));
        std::atexit([] {
            std::error_code ec;
            fs::remove(settingsPath(), ec);
            fs::remove(settingsPath().string() + ".lock", ec);
        });
        return p;
    }();
    return *path;
}

// Entries the program reads, and one it never has.
constexpr std::array<std::pair<const char*, const char*>, 8> kEntries
    = {{{"Config", "DecimalChar"}, {"Files", "Directory"}, {"Style", "Name"}, {"Prog", "ProgVersion"},
        {"PlotConsensusOp", "Radius"}, {"PlotConsensusOp", "MaxArrowProp"}, {"WinPos", "vekLstF"}, {"Fuzz", "Key"}}};

std::array<std::string, kEntries.size()> entries(const vek::TIniFile& ini)
{
    std::array<std::string, kEntries.size()> values;
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        values[i] = ini.ValueExists(kEntries[i].first, kEntries[i].second)
            ? "=" + ini.ReadString(kEntries[i].first, kEntries[i].second, "")
            : "(none)";
    return values;
}

// Writes one entry; it must read back, and the others must stay.
void writeEntry(vek::TIniFile& ini, std::size_t which, const std::string& value)
{
    auto before = entries(ini);
    if (!ini.WriteString(kEntries[which].first, kEntries[which].second, value))
        Fail("the settings file could not be written: " + ini.lastError());
    auto after = entries(ini);
    if (after[which] != "=" + value)
        Fail(std::string("a written entry reads back as ") + after[which]);
    before[which] = after[which];
    if (before != after)
        Fail("writing one entry changed another");
}

template <class T> void readOptions(vek::TIniFile& ini, const char* section, char decimal)
{
    try {
        const T options(ini, section, decimal);
        options.Save(ini, decimal);
        // what was saved reads back
        try {
            options.Recreate(ini, decimal);
        } catch (const vek::EvekException& e) {
            Fail(std::string("saved options do not read back: ") + e.what());
        }
    } catch (const vek::EvekException& e) {
        // a value that does not convert: the program keeps the defaults
        vek::fuzz::CheckUserMessage(e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& path = settingsPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            Fail("cannot write " + path.string());
    }
    vek::TIniFile ini(path);
    const char decimal = vek::SettingsDecimalChar(ini);
    vek::StripTrailingSeparator(ini.ReadString("Files", "Directory", ""));
    vek::TWindowPlacement wp {};
    vek::ReadWindowPlacement(ini, "vekLstF", wp);
    readOptions<vek::TOptionsConsen>(ini, "PlotConsensusOp", decimal);
    readOptions<vek::TOptions>(ini, "PlotSpecimensOp", decimal);

    writeEntry(ini, 1, "/home/user/data");
    writeEntry(ini, 0, ",");
    if (vek::SettingsDecimalChar(ini) != ',')
        Fail("the decimal character written is not read");
    writeEntry(ini, kEntries.size() - 1, "a value");
    vek::WriteWindowPlacement(ini, "vekLstF", {0, 1, -1, -1, -1, -1, 10, 20, 300, 400});
    if (!vek::ReadWindowPlacement(ini, "vekLstF", wp) || wp[9] != 400)
        Fail("a window place written is not read");
    return 0;
}
