/*
 * Turns report lines into plain text. A line that starts with "@H" becomes an empty line followed
 * by its heading text; every other line is kept as it is. TReportLog starts with three header
 * lines (the program name, the version with the local date and time, and a rule of 74 dashes). It
 * appends each added line through PlainReportLines and joins them all, each ending in a newline.
 */
#include "app/reportlines.h"

#include <ctime>

namespace vek {

bool IsReportHeading(const std::string& line) { return line.size() >= 3 && line[0] == '@' && line[1] == 'H'; }

// Drops the "@H" marker and keeps at most 99 characters. Callers pass only lines IsReportHeading
// accepted, so position 2 exists.
std::string ReportHeadingText(const std::string& line) { return line.substr(2, 99); }

std::vector<std::string> PlainReportLines(const std::string& line)
{
    if (IsReportHeading(line))
        return {std::string(), ReportHeadingText(line)};
    return {line};
}

std::vector<std::string> ReportHeaderLines(const std::string& program, const std::string& version,
                                           const std::string& dateTime)
{
    return {program + " ", "Program version: " + version + ", Date/time: " + dateTime, std::string(74, '-')};
}

std::string ReportDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

TReportLog::TReportLog(const std::string& program, const std::string& version)
    : FLines(ReportHeaderLines(program, version, ReportDateTime()))
{
}

void TReportLog::add(const std::string& line)
{
    for (auto& l : PlainReportLines(line))
        FLines.push_back(std::move(l));
}

std::string TReportLog::plainText() const
{
    std::string text;
    for (const auto& l : FLines) {
        text += l;
        text += '\n';
    }
    return text;
}

} // namespace vek
