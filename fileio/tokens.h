#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

class TTextFile;

// Reports an error without stopping the operation (an error box in the
// program, a line on standard error in the command-line front end).
using ErrorBoxProc = std::function<void(const std::string&)>;

// Removes leading and trailing characters of code 32 or less.
std::string Trim(std::string_view s);
// ASCII upper case.
std::string UpperCase(std::string_view s);

std::string SqueezeBlanks(std::string_view line);
// Every run of the character c shrunk to one.
std::string CollapseRuns(std::string_view s, char c);
// Splits at runs of characters of code 32 or less; a token that begins with
// a double quote runs to the closing one, and "" inside stands for ".
int SplitTokens(std::string_view line, std::vector<std::string>& list);
int CountWords(std::string& line);
// The blank-separated words of a line, as CountWords counts them and NthWord
// gives them one by one.
std::vector<std::string_view> BlankWords(std::string_view line);
std::string NthWord(std::string_view line, int n, const ErrorBoxProc& errorBox);
// -1 for an empty text; raises for text that is not a decimal integer.
int StrToIntChecked(std::string_view text);

// One keyword line: KEYWORD=first rest. A line without "=" reports it and
// leaves the keyword as it was.
void ReadKeywordLine(
    TTextFile& f, std::string& keyword, std::string& first, std::string& rest, const ErrorBoxProc& errorBox);

} // namespace vek
