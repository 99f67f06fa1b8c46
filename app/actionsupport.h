#pragma once

// Pieces the main window's actions share (not for other layers).

#include "app/userinterface.h"

#include <memory>
#include <string>
#include <vector>

namespace vek {

class TdataList;
class TIniFile;
class TSpecimen;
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

// The reader's hooks bound to the user interface.
TReadContext ReadContextFor(TUserInterface& ui);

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
