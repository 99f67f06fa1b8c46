#pragma once

#include <string>
#include <vector>

namespace vek {

// The lines the program writes to its report, one call per line: "@H" and
// at least one more character is a heading (its text is at most 99
// characters: the rest is left out), " " a blank line, anything else a line
// of text. The report window and the plain text of vekora-cli read them
// here.
inline constexpr int kMaxHeadingLength = 99;
bool IsReportHeading(const std::string& line);
// The text of a heading: at most kMaxHeadingLength characters (a character
// of UTF-8 is never cut).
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
