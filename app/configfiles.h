#pragma once

#include <memory>
#include <string>

namespace vek {

class TdataList;
class TProgress;
class TUserInterface;
enum class TAlignedKind;

// A landmark file of configurations for the data loaded, as "Target config.
// ..." and "Targets ..." read it.
struct TConfigsFile {
    std::string fileName;
    std::unique_ptr<TdataList> configs; // never empty
    int count = 0; // the configurations in the file
};

// Reads `fileName` (vek or QMX by its extension, numbers with the decimal
// character `decimal`) and checks that it holds
// configurations of nLM landmarks, the data's. The reader's messages that do
// not stop it go through progress. An error stops the action; a count that
// differs says "Number of landmarks in " + `what` + ...
TConfigsFile ReadConfigsFile(
    const std::string& fileName, int nLM, const std::string& what, char decimal, TProgress& progress);

// Writes the configurations of `list`, each of nLM landmarks, to `fileName`
// as a vek or QMX file by its extension, in the layout of `kind`: false,
// with the message, for a name of another type.
bool SaveConfigsFile(
    TUserInterface& ui, const TdataList& list, int nLM, const std::string& fileName, TAlignedKind kind);

// The folder of a path with a trailing separator; empty for a bare name.
std::string FolderOf(const std::string& path);

} // namespace vek
