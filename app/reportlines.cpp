#include "app/reportlines.h"

namespace vek {

bool IsReportHeading(const std::string& line) { return line.size() >= 3 && line[0] == '@' && line[1] == 'H'; }

std::string ReportHeadingText(const std::string& line) { return line.substr(2, 99); }

std::vector<std::string> PlainReportLines(const std::string& line)
{
    if (IsReportHeading(line))
        return {std::string(), ReportHeadingText(line)};
    return {line};
}

} // namespace vek
