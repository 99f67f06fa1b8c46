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

} // namespace vek
