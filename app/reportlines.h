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

// The report as plain text, as "Save TXT file ..." writes it: the header,
// then every line written, one text line each, and a final line end.
class TReportLog {
public:
    // Starts with the report's header lines.
    explicit TReportLog(std::vector<std::string> header);
    void add(const std::string& line);
    std::string plainText() const;

private:
    std::vector<std::string> FLines;
};

} // namespace vek
