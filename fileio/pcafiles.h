#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace vek {

class TdataList;
class TSpecimen;

// The files of the shape variation: the groups file it reads, and the
// tables and shapes it writes.

// The group of the specimens a groups file does not name.
inline constexpr const char* UngroupedName = "(none)";

// The groups of a study.
struct TSpecimenGroups {
    // In the order the file first names them; UngroupedName last, when some
    // specimen is not named.
    std::vector<std::string> Names;
    // One per specimen in the order of the data: its group's index in Names.
    std::vector<int> GroupOf;

    int Count() const { return static_cast<int>(Names.size()); }
    const std::string& NameOf(int specimen) const; // 0-based
    // The 0-based positions of a group's specimens, in the order of the data.
    std::vector<int> Members(int group) const;
};

// A groups file: CSV with a header row, then one row per specimen: its ID
// (or, when no specimen has that ID, its number from 1) and its group. The
// separator is a comma, or a semicolon when the header row has no comma
// (spreadsheets of a decimal comma write them); fields may be quoted as RFC
// 4180 has it, blanks around them do not count, further columns are
// ignored, as are empty rows. Raises EvekException "Error in groups file,
// line N:\n..." for a row whose specimen or group is missing, an ID or
// number the data do not hold, an ID several specimens share, or a specimen
// named twice.
TSpecimenGroups ReadGroupsCsv(std::istream& in, const TdataList& data);
// The same from a file; one that cannot be opened is refused with the
// system's reason.
TSpecimenGroups ReadGroupsFile(const std::filesystem::path& fileName, const TdataList& data);

// The CSV tables: a comma between fields, "." as the decimal character
// whatever the program's, 10 significant digits, fields quoted as RFC 4180
// has it, lines ending in CR LF.

// pca-variance.csv: "Component,Eigenvalue,Percent,Cumulative" and one row
// per component, numbered from 1.
void WritePcaVarianceCsv(std::ostream& out, const std::vector<double>& eigenvalues, const std::vector<double>& percent,
    const std::vector<double>& cumulative);

// pca-scores.csv: "Number,ID,Group,PC1,PC2,..." and one row per specimen in
// the order of the data (the ID without blanks around it, as the groups file
// names it); scores holds them row by row, `components` a row
// (TShapeVariation::Scores->fullData()). Group is empty without groups.
void WritePcaScoresCsv(std::ostream& out, const TdataList& data, const TSpecimenGroups* groups,
    std::span<const double> scores, int components);

// pca-shapes.vek: for J = 1, 2, ... the configurations minus[J-1] and
// plus[J-1] with the IDs "PCJ-minus" and "PCJ-plus", in the program's vek
// form with the decimal character `decimal`.
std::string PcaShapesText(
    const std::vector<const TSpecimen*>& minus, const std::vector<const TSpecimen*>& plus, char decimal);

// Each writes its file through a temporary file and a rename; a failure
// raises "Cannot write <file>: <reason>" and leaves an old file as it was.
void SavePcaVarianceCsv(const std::filesystem::path& fileName, const std::vector<double>& eigenvalues,
    const std::vector<double>& percent, const std::vector<double>& cumulative);
void SavePcaScoresCsv(const std::filesystem::path& fileName, const TdataList& data, const TSpecimenGroups* groups,
    std::span<const double> scores, int components);
void SavePcaShapes(const std::filesystem::path& fileName, const std::vector<const TSpecimen*>& minus,
    const std::vector<const TSpecimen*>& plus, char decimal);

// A group's name as a part of file names: every character other than an
// ASCII letter, a digit, '-' or '_' becomes '_' (a character of several
// UTF-8 bytes one '_').
std::string GroupFileName(const std::string& group);
// The names of all groups, made distinct: a name that an earlier group's
// already gives gets "_2", "_3", ... so that no group's file replaces
// another's.
std::vector<std::string> GroupFileNames(const std::vector<std::string>& groups);

} // namespace vek
