#include "report/reportlines.h"

namespace vek {

bool IsReportHeading(const std::string& line) { return line.size() >= 3 && line[0] == '@' && line[1] == 'H'; }

std::string ReportHeadingText(const std::string& line)
{
    // Counted in characters, as the report window counts them: a byte that
    // continues a UTF-8 sequence is part of the character before it.
    std::size_t end = 2;
    for (int characters = 0; end < line.size(); ++end) {
        const bool continues = (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80;
        if (!continues && ++characters > kMaxHeadingLength)
            break;
    }
    return line.substr(2, end - 2);
}

std::vector<std::string> PlainReportLines(const std::string& line)
{
    if (IsReportHeading(line))
        return {std::string(), ReportHeadingText(line)};
    return {line};
}

TReportLog::TReportLog(std::vector<std::string> header) : FLines(std::move(header)) { }

void TReportLog::add(const std::string& line)
{
    for (auto& l : PlainReportLines(line))
        FLines.push_back(std::move(l));
}

std::string TReportLog::plainText() const
{
    // Every line ends with a line break, the last one too, and the text file
    // gets one more line end, as the report window writes it.
    std::string text;
    for (const auto& l : FLines) {
        text += l;
        text += '\n';
    }
    text += '\n';
    return text;
}

} // namespace vek
