#pragma once

#include "app/outcome.h"

#include <optional>
#include <string>

namespace vek {

struct TActionContext;

// Loading a landmark file as the data of every mode. Owns the data of the
// workspace: Data, nLM, nSpec, DataFileName, DataDir, the means of the file
// and of its photographs, the landmarks selected, and the data label and
// PlotData action of the view.
class TDataWorkflow {
public:
    explicit TDataWorkflow(TActionContext& ctx) : FCtx(ctx) { }

    // "Data ...": the data file dialog; the file chosen, or nothing.
    std::optional<std::string> AskDataFile();
    // Loads the file chosen, `fn`, into a cleared workspace.
    TOutcome LoadChosen(const std::string& fn);
    // Reads the data file `fn` into the workspace and checks it; false when
    // nothing of it was kept (the user has been told why).
    bool do_ReadData(const std::string& fn);
    // Reads the file named by DataFileName with the reader its extension
    // names; true when the data were read.
    bool LoadDataFile();
    // Frees the data (the data's part of ClearDataStorage).
    void clear();

private:
    void discardData();
    // The steps of a landmark file's load for each specimen, in file order:
    // refuse 3-D data, keep the original scale, measure the photograph.
    void prepareSpecimens();

    TActionContext& FCtx;
};

} // namespace vek
