#pragma once

// Pieces the workflows of TVekoraCore share (not for other layers).

#include "app/outcome.h"
#include "app/userinterface.h"
#include "fileio/vekwriter.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vek {

class TdataList;
class TIniFile;
class TSpecimen;
struct TActionContext;
struct TReadContext;

// Places a configuration at centroid (cx, cy) with centroid size `size`.
void Rescale(TSpecimen& s, double cx, double cy, double size);

// A working copy of a data set, with each specimen's recorded file position
// and size, so that a computation that fails leaves the workspace as it was.
std::unique_ptr<TdataList> CopyOfData(const TdataList& data);

// The folder of a path with a trailing separator; empty for a bare name.
std::string FolderOf(const std::string& path);

// The dialog that opens a landmark file, starting in the folder remembered
// in the settings ("Files"/"Directory") when it still exists.
TFileDialogRequest LandmarkOpenRequest(const std::string& title, const TIniFile& ini, std::string& lastDir);
// The dialog that saves a landmark file.
TFileDialogRequest LandmarkSaveRequest();

// Asks for a vek or QMX file and writes the configurations of `list` there
// in the layout of `kind`, each of nLM landmarks: Cancelled when the dialog
// was, Failed (with the message) for a name of another type.
TOutcome SaveConfigsAs(TActionContext& ctx, const TdataList& list, int nLM, TAlignedKind kind);

// `i` in decimal, with zeros before it up to `width` digits.
std::string ZeroPadded(int i, int width);

// Before a save writes the numbered files `paths` (unw01.JPG to unw12.JPG):
// when some of them exist already, asks once whether to replace them,
// naming how many. True to go on (none exists, or the user said Yes).
bool MayReplaceFiles(TUserInterface& ui, const std::vector<std::string>& paths);

// The reader's hooks bound to the user interface, with the decimal character.
TReadContext ReadContextFor(TUserInterface& ui, char decimal);

// A landmark file of configurations for the data loaded, as "Target config.
// ..." and "Targets ..." read it.
struct TConfigsFile {
    std::string fileName;
    std::unique_ptr<TdataList> configs; // never empty
    int count = 0; // the configurations in the file
};
// Asks for the file with a dialog titled `title`, keeps its folder in the
// settings, reads it and checks that it holds configurations of the data's
// landmark count. Nothing when the dialog was cancelled; an error stops the
// action, a count that differs with "Number of landmarks in " + `what` + ...
std::optional<TConfigsFile> OpenConfigsFile(TActionContext& ctx, const std::string& title, const std::string& what);

// Shows the busy cursor for as long as it lives.
class TBusyCursor {
public:
    explicit TBusyCursor(TUserInterface& ui) : FUi(ui) { FUi.SetBusyCursor(); }
    ~TBusyCursor() { FUi.RestoreCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TUserInterface& FUi;
};

} // namespace vek
