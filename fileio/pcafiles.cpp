/*
 * Reads a CSV that puts each specimen of a TdataList into a named group, and writes the PCA
 * results as CSV tables and as a vek file of the shapes at both ends of each component.
 * ReadGroupsCsv cuts each row with splitRow and matches its first field to a specimen by trimmed
 * ID, or else by number from 1. It maps the second field to a group index, so TSpecimenGroups
 * keeps names in first-seen order and GroupOf indexes into them. Each Save function builds its
 * whole text in memory and hands it to SaveFileAtomic. GroupFileName and GroupFileNames turn group
 * names into distinct parts of file names.
 */
#include "fileio/pcafiles.h"

#include "fileio/atomicfile.h"
#include "fileio/textfile.h"
#include "fileio/tokens.h"
#include "fileio/vekwriter.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/specimen.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace vek {

namespace {

// Every row error of the groups reader goes through here, so each one carries the same "Error in
// groups file, line N:" prefix.
[[noreturn]] void failLine(long long line, const std::string& what)
{
    throw EvekException("Error in groups file, line " + std::to_string(line) + ":\n" + what);
}

// Only space and tab count as blanks; any other character stays part of a field.
bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The fields of one CSV row; quotes as RFC 4180 has them, within the row.
std::vector<std::string> splitRow(const std::string& row, char separator, long long line)
{
    std::vector<std::string> fields;
    size_t i = 0;
    for (;;) {
        // Leading blanks are skipped before the quote test, so ` "a"` still counts as a quoted
        // field.
        while (i < row.size() && isBlank(row[i]))
            ++i;
        std::string field;
        if (i < row.size() && row[i] == '"') {
            ++i;
            for (;;) {
                // A quoted field cannot run past the end of its row; reaching the end inside
                // quotes fails instead of reading the next line.
                if (i >= row.size())
                    failLine(line, "a quoted field is not closed.");
                if (row[i] == '"') {
                    // Inside quotes a doubled quote is one literal quote: `"a""b"` gives a"b.
                    if (i + 1 < row.size() && row[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += row[i++];
            }
            // After the closing quote only blanks may come before the separator, so `"a"x,` is
            // refused.
            while (i < row.size() && isBlank(row[i]))
                ++i;
            if (i < row.size() && row[i] != separator)
                failLine(line, "text follows a quoted field before the separator.");
        } else {
            // An unquoted field runs to the next separator and keeps any quotes inside it as plain
            // characters; its trailing blanks are cut here and its leading ones were skipped
            // above.
            const size_t end = row.find(separator, i);
            field = row.substr(i, end == std::string::npos ? std::string::npos : end - i);
            while (!field.empty() && isBlank(field.back()))
                field.pop_back();
            i = end == std::string::npos ? row.size() : end;
        }
        fields.push_back(std::move(field));
        // The loop runs once more after stepping past a separator, so "a," gives {"a", ""} and an
        // empty row gives one empty field.
        if (i >= row.size())
            return fields;
        ++i; // the separator
    }
}

// Gives the 1-based number plus the trimmed ID when there is one, e.g. index 4 with ID "A7 " gives
// "specimen 5 (ID=A7)".
std::string specimenName(const TdataList& data, int index)
{
    const std::string id = Trim(data[index].ID());
    return "specimen " + std::to_string(index + 1) + (id.empty() ? std::string() : " (ID=" + id + ")");
}

void writeField(std::ostream& out, const std::string& s)
{
    // Quotes a field only when it holds a comma, a quote, CR or LF; inner quotes are doubled, so
    // a"b is written as "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        out << s;
        return;
    }
    out << '"';
    for (char ch : s) {
        if (ch == '"')
            out << '"';
        out << ch;
    }
    out << '"';
}

// 10 significant digits with a period, never "-0".
std::string csvNumber(double x)
{
    // A non-finite value becomes an empty field. Negative zero compares equal to 0, so it is
    // written as "0".
    if (!std::isfinite(x))
        return {};
    if (x == 0)
        return "0";
    char buf[64];
    // to_chars ignores the locale, so the decimal character is always a period; for example 1.0/3
    // gives 0.3333333333.
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 10);
    return std::string(buf, r.ptr);
}

} // namespace

const std::string& TSpecimenGroups::NameOf(int specimen) const
{
    // Both lookups use at(), so a specimen outside GroupOf or a group index outside Names throws
    // std::out_of_range.
    return Names.at(static_cast<size_t>(GroupOf.at(static_cast<size_t>(specimen))));
}

std::vector<int> TSpecimenGroups::Members(int group) const
{
    // A linear scan of GroupOf, so members come out in ascending specimen order; a group no
    // specimen has gives an empty list.
    std::vector<int> members;
    for (size_t i = 0; i < GroupOf.size(); ++i)
        if (GroupOf[i] == group)
            members.push_back(static_cast<int>(i));
    return members;
}

TSpecimenGroups ReadGroupsCsv(std::istream& in, const TdataList& data)
{
    const int n = data.Count();
    // byID keeps every position that has a given trimmed ID, so a shared ID is refused only when a
    // row actually uses it.
    std::map<std::string, std::vector<int>> byID;
    // The vek reader keeps a blank after an ID; the file's fields have none.
    for (int i = 0; i < n; ++i)
        if (const std::string id = Trim(data[i].ID()); !id.empty())
            byID[id].push_back(i);

    TTextFile file(in);
    std::string row;
    long long line = 0;
    char separator = ',';
    bool header = true;
    // For each specimen, the file line that named it; 0 means not yet named.
    std::vector<long long> namedOn(static_cast<size_t>(n), 0);
    std::map<std::string, int> groupIndex;
    TSpecimenGroups groups;
    // Every specimen starts at -1; any specimen still negative after the loop goes to the
    // ungrouped group.
    groups.GroupOf.assign(static_cast<size_t>(n), -1);
    while (!file.eof()) {
        // The line number is taken before readLine, so it names the row just read.
        line = file.lineNumber();
        file.readLine(row);
        // The mark is removed before the header test, so a file that starts with it still finds
        // its separator.
        if (line == 1 && row.compare(0, 3, "\xEF\xBB\xBF") == 0)
            row.erase(0, 3); // the byte order mark some spreadsheets write
        if (header) {
            header = false;
            // The separator comes from the header alone: "ID;Group" gives ';', while "ID,Group;x"
            // keeps ','.
            if (row.find(',') == std::string::npos && row.find(';') != std::string::npos)
                separator = ';';
            continue;
        }
        const std::vector<std::string> fields = splitRow(row, separator, line);
        // Rows whose fields are all empty, such as "" or ",,", are skipped.
        bool empty = true;
        for (const auto& f : fields)
            empty = empty && f.empty();
        if (empty)
            continue;
        const std::string& who = fields[0];
        if (who.empty())
            failLine(line, "the row names no specimen.");
        if (fields.size() < 2 || fields[1].empty())
            failLine(line, "the row gives no group for \"" + who + "\".");
        int index = -1;
        // An ID match is tried first, so a row "3" means the specimen whose ID is "3" if there is
        // one, and otherwise the third specimen.
        if (const auto it = byID.find(who); it != byID.end()) {
            if (it->second.size() > 1)
                failLine(line,
                    std::to_string(it->second.size()) + " specimens have the ID \"" + who
                        + "\": name them by their numbers.");
            index = it->second[0];
        } else if (const auto number = ParseInt(who); number && *number >= 1 && *number <= n) {
            index = *number - 1;
        } else {
            failLine(line, "no specimen has the ID or number \"" + who + "\".");
        }
        long long& first = namedOn[static_cast<size_t>(index)];
        // A second row for the same specimen is refused, and the message gives the line that named
        // it first.
        if (first != 0)
            failLine(line,
                specimenName(data, index) + " is named again; line " + std::to_string(first) + " names it already.");
        first = line;
        // A new name gets the next index, Names.size(). Names must match exactly, case and inner
        // blanks included: groups A, B, A give Names {A, B} and indices 0, 1, 0.
        const auto [it, added] = groupIndex.try_emplace(fields[1], groups.Count());
        if (added)
            groups.Names.push_back(fields[1]);
        groups.GroupOf[static_cast<size_t>(index)] = it->second;
    }
    // If header is still set, not a single line was read.
    if (header)
        throw EvekException("The groups file is empty: it needs a header row and a row per specimen.");
    // The ungrouped index is made only when the first unnamed specimen is found. If the file
    // itself used the group name UngroupedName, try_emplace finds that group and unnamed specimens
    // join it.
    int none = -1;
    for (int& g : groups.GroupOf)
        if (g < 0) {
            if (none < 0) {
                const auto [it, added] = groupIndex.try_emplace(UngroupedName, groups.Count());
                if (added)
                    groups.Names.push_back(UngroupedName);
                none = it->second;
            }
            g = none;
        }
    return groups;
}

TSpecimenGroups ReadGroupsFile(const std::filesystem::path& fileName, const TdataList& data)
{
    std::error_code ec;
    // The error_code overload does not throw; if the check itself fails it just returns false and
    // the open below reports the problem.
    if (std::filesystem::is_directory(fileName, ec))
        throw EvekException("Cannot open file " + fileName.string() + ": it is a folder");
    std::ifstream in(fileName, std::ios::binary);
    // errno still holds the reason the open failed, and strerror turns it into the system's text.
    if (!in)
        throw EvekException("Cannot open file " + fileName.string() + ": " + std::strerror(errno));
    return ReadGroupsCsv(in, data);
}

void WritePcaVarianceCsv(std::ostream& out, const std::vector<double>& eigenvalues, const std::vector<double>& percent,
    const std::vector<double>& cumulative)
{
    // The row count comes from eigenvalues; percent and cumulative are read with at(), so a
    // shorter one throws std::out_of_range.
    out << "Component,Eigenvalue,Percent,Cumulative\r\n";
    for (size_t j = 0; j < eigenvalues.size(); ++j)
        out << j + 1 << ',' << csvNumber(eigenvalues[j]) << ',' << csvNumber(percent.at(j)) << ','
            << csvNumber(cumulative.at(j)) << "\r\n";
}

void WritePcaScoresCsv(std::ostream& out, const TdataList& data, const TSpecimenGroups* groups,
    std::span<const double> scores, int components)
{
    const size_t n = static_cast<size_t>(data.Count());
    // A negative component count is treated as 0, which leaves only the Number, ID and Group
    // columns.
    const size_t r = static_cast<size_t>(std::max(components, 0));
    // Scores are stored row by row, with specimen i and component j at i*r+j; for r = 3, the PC2
    // of specimen 2 (0-based) is at 7. More scores than needed are allowed, and the extra ones are
    // ignored.
    if (scores.size() < n * r)
        throw EvekException("There are " + std::to_string(scores.size()) + " scores for " + std::to_string(n)
            + " specimens of " + std::to_string(r) + " components.");
    if (groups && groups->GroupOf.size() != n)
        throw EvekException("The groups are those of " + std::to_string(groups->GroupOf.size())
            + " specimens; the data have " + std::to_string(n) + ".");
    out << "Number,ID,Group";
    for (size_t j = 1; j <= r; ++j)
        out << ",PC" << j;
    out << "\r\n";
    for (size_t i = 0; i < n; ++i) {
        out << i + 1 << ',';
        writeField(out, Trim(data[static_cast<int>(i)].ID()));
        out << ',';
        // Without groups the Group column stays empty, but its comma is still written, so the
        // columns line up.
        if (groups)
            writeField(out, groups->NameOf(static_cast<int>(i)));
        for (size_t j = 0; j < r; ++j)
            out << ',' << csvNumber(scores[i * r + j]);
        out << "\r\n";
    }
}

std::string PcaShapesText(
    const std::vector<const TSpecimen*>& minus, const std::vector<const TSpecimen*>& plus, char decimal)
{
    if (minus.size() != plus.size())
        throw EvekException("The shapes at the ends of the components do not pair up.");
    TdataList shapes;
    for (size_t j = 0; j < minus.size(); ++j)
        for (const auto& [shape, end] : {std::pair {minus[j], "-minus"}, std::pair {plus[j], "-plus"}}) {
            std::unique_ptr<TSpecimen> copy;
            shape->CopyTo(copy);
            copy->setID("PC" + std::to_string(j + 1) + end);
            shapes.Add(std::move(copy));
        }
    std::ostringstream out;
    WriteVekData(out, shapes, decimal);
    return out.str();
}

void SavePcaVarianceCsv(const std::filesystem::path& fileName, const std::vector<double>& eigenvalues,
    const std::vector<double>& percent, const std::vector<double>& cumulative)
{
    // The text is built before SaveFileAtomic is called, so an exception from the writer comes
    // before any file is touched.
    std::ostringstream out;
    WritePcaVarianceCsv(out, eigenvalues, percent, cumulative);
    SaveFileAtomic(fileName, out.str());
}

void SavePcaScoresCsv(const std::filesystem::path& fileName, const TdataList& data, const TSpecimenGroups* groups,
    std::span<const double> scores, int components)
{
    std::ostringstream out;
    WritePcaScoresCsv(out, data, groups, scores, components);
    SaveFileAtomic(fileName, out.str());
}

void SavePcaShapes(const std::filesystem::path& fileName, const std::vector<const TSpecimen*>& minus,
    const std::vector<const TSpecimen*>& plus, char decimal)
{
    SaveFileAtomic(fileName, PcaShapesText(minus, plus, decimal));
}

std::string GroupFileName(const std::string& group)
{
    std::string name;
    // Tracks only a multibyte character's own continuation bytes. A stray continuation byte is not
    // skipped and becomes a '_' of its own.
    int continuation = 0; // bytes of a UTF-8 character still to pass over
    for (const char ch : group) {
        const auto b = static_cast<unsigned char>(ch);
        if (continuation > 0 && (b & 0xC0) == 0x80) {
            --continuation;
            continue;
        }
        // Each byte that is not skipped sets this again. An ASCII byte sets it to 0, so a cut-off
        // sequence never eats a following ASCII character. For "é" (C3 A9), C3 gives '_' and A9 is
        // skipped.
        continuation = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        const bool keep
            = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_';
        name += keep ? ch : '_';
    }
    // An empty name, or one that comes out empty, becomes "_".
    return name.empty() ? "_" : name;
}

std::vector<std::string> GroupFileNames(const std::vector<std::string>& groups)
{
    std::vector<std::string> names;
    std::set<std::string> used;
    for (const std::string& g : groups) {
        const std::string base = GroupFileName(g);
        std::string name = base;
        // Suffixes are checked against every name used so far, including names that came from
        // suffixes: "a b", "a_b" and "a?b" give a_b, a_b_2 and a_b_3.
        for (int k = 2; used.count(name) > 0; ++k)
            name = base + "_" + std::to_string(k);
        used.insert(name);
        names.push_back(name);
    }
    return names;
}

} // namespace vek
