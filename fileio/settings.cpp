/*
 * Converts typed settings values to and from the text a TIniFile stores, and adds small
 * folder-name helpers and the ten-integer window-placement record. Each reader hands ReadString
 * its default already turned into text, so a missing key goes through the same parse as a stored
 * one.
 */
#include "fileio/settings.h"

#include "fileio/inifile.h"
#include "fileio/tokens.h"
#include "model/exception.h"
#include "model/numfmt.h"

#include <sstream>

namespace vek {

namespace {
// Changes ASCII letters only.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}
} // namespace

int IniReadInteger(const TIniFile& ini, const std::string& section, const std::string& key, int def)
{
    const std::string text = ini.ReadString(section, key, std::to_string(def));
    const auto v = ParseInt(text);
    // A stored text that does not parse throws instead of falling back to the default.
    if (!v)
        throw EvekException("'" + text + "' is not a valid integer value");
    return *v;
}

void IniWriteInteger(TIniFile& ini, const std::string& section, const std::string& key, int value)
{
    ini.WriteString(section, key, std::to_string(value));
}

double IniReadFloat(const TIniFile& ini, const std::string& section, const std::string& key, double def, char decimal)
{
    const std::string text = ini.ReadString(section, key, FormatFixed(def, 6, 3, decimal));
    // The text is trimmed before parsing, but the error message names it untrimmed.
    const auto v = ParseFloat(Trim(text), decimal);
    if (!v)
        throw EvekException(NotAFloatText(text));
    return *v;
}

void IniWriteFloat(TIniFile& ini, const std::string& section, const std::string& key, double value, char decimal)
{
    ini.WriteString(section, key, FormatGeneral(value, decimal));
}

bool IniReadBool(const TIniFile& ini, const std::string& section, const std::string& key, bool def)
{
    // StrToBoolean accepts anything, so a bad stored value just reads as false.
    return StrToBoolean(ini.ReadString(section, key, def ? "1" : "0"));
}

void IniWriteBool(TIniFile& ini, const std::string& section, const std::string& key, bool value)
{
    ini.WriteString(section, key, BooleanToStr(value));
}

char SettingsDecimalChar(const TIniFile& ini)
{
    const std::string dc = ini.ReadString("Config", "DecimalChar", ".");
    // Only the first character is looked at: "," and ",x" both give a comma, and an empty value
    // gives a period.
    return !dc.empty() && dc[0] == ',' ? ',' : '.';
}

bool StrToBoolean(const std::string& text)
{
    const std::string u = upper(text);
    // TRUE and YES match in any case, while "1" must be exact; "0", "" and " 1 " are all false.
    return u == "TRUE" || u == "YES" || text == "1";
}

std::string BooleanToStr(bool b) { return b ? "True" : "False"; }

std::string StripTrailingSeparator(const std::string& folder)
{
    // Removes one trailing slash or backslash when the text is longer than two characters and the
    // character before it is not ':'. So "C:\" and "a/" stay as they are, while "C:\data\" becomes
    // "C:\data".
    if (folder.size() > 2 && (folder.back() == '/' || folder.back() == '\\') && folder[folder.size() - 2] != ':')
        return folder.substr(0, folder.size() - 1);
    return folder;
}

std::string CleanPath(const std::string& path) { return CollapseRuns(Trim(path), '/'); }

void WriteWindowPlacement(TIniFile& ini, const std::string& key, const TWindowPlacement& wp)
{
    std::string text;
    // Writes the ten integers in decimal, separated by single spaces.
    for (std::size_t i = 0; i < wp.size(); ++i) {
        if (i)
            text += ' ';
        text += std::to_string(wp[i]);
    }
    ini.WriteString("WinPos", key, text);
}

bool ReadWindowPlacement(const TIniFile& ini, const std::string& key, TWindowPlacement& wp)
{
    std::istringstream in(ini.ReadString("WinPos", key, ""));
    // Values are filled into a temporary and copied to wp only when all ten parse, so a failed
    // read leaves wp untouched. Words after the tenth are ignored.
    TWindowPlacement r {};
    for (int& v : r) {
        std::string word;
        if (!(in >> word))
            return false;
        const auto i = ParseInt(word);
        if (!i)
            return false;
        v = *i;
    }
    wp = r;
    return true;
}

} // namespace vek
