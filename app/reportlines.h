#pragma once

#include <string>
#include <vector>

namespace vek {

// A report line is a heading when it starts with "@H" and has a third
// character; the heading text is at most 99 characters.
bool IsReportHeading(const std::string& line);
std::string ReportHeadingText(const std::string& line);

// The plain-text lines one report line becomes: a heading stands after an
// empty line.
std::vector<std::string> PlainReportLines(const std::string& line);

// The three header lines of a fresh report: the program's name followed by a
// blank, the version with the date and time ("2026-12-11 14:05:09"), and a
// rule of 74 dashes.
std::vector<std::string> ReportHeaderLines(const std::string& program, const std::string& version,
                                           const std::string& dateTime);
// The current local date and time as the report shows it.
std::string ReportDateTime();

// The report as plain text, as "Save TXT file ..." writes it: the header,
// then every line written, one text line each, and a final line end.
class TReportLog {
public:
    TReportLog(const std::string& program, const std::string& version);
    void add(const std::string& line);
    std::string plainText() const;

private:
    std::vector<std::string> FLines;
};

} // namespace vek
