#pragma once

#include <array>
#include <string>

namespace vek {

class TIniFile;

// Typed values of the settings file. Integers, colours and line styles are
// decimal text; Booleans "True"/"False"; reals the general format with the
// decimal character the caller gives (the workspace's). A text that does not convert raises the
// conversion error naming it; Boolean reads cannot fail.
int IniReadInteger(const TIniFile& ini, const std::string& section, const std::string& key, int def);
void IniWriteInteger(TIniFile& ini, const std::string& section, const std::string& key, int value);
double IniReadFloat(const TIniFile& ini, const std::string& section, const std::string& key, double def, char decimal);
void IniWriteFloat(TIniFile& ini, const std::string& section, const std::string& key, double value, char decimal);
bool IniReadBool(const TIniFile& ini, const std::string& section, const std::string& key, bool def);
void IniWriteBool(TIniFile& ini, const std::string& section, const std::string& key, bool value);

// The decimal character the settings file holds ("Config"/"DecimalChar"): a
// comma when the value starts with one, otherwise a period.
char SettingsDecimalChar(const TIniFile& ini);

bool StrToBoolean(const std::string& text);
std::string BooleanToStr(bool b);

// Folder-name helpers.
std::string StripTrailingSeparator(const std::string& folder);
std::string CleanPath(const std::string& path);

// A window's placement record: flags, show state (1 normal, 2 minimized,
// 3 maximized), minimized x and y, maximized x and y, then left, top, right
// and bottom of the restored rectangle.
using TWindowPlacement = std::array<int, 10>;
void WriteWindowPlacement(TIniFile& ini, const std::string& key, const TWindowPlacement& wp);
// False when the entry is missing or does not hold ten integers.
bool ReadWindowPlacement(const TIniFile& ini, const std::string& key, TWindowPlacement& wp);

} // namespace vek
