#include "app/workspace.h"

#include "fileio/inifile.h"
#include "imaging/pictures.h"
#include "model/specimen.h"
#include "plot/options.h"

namespace vek {

TWorkspace::TWorkspace() = default;
TWorkspace::~TWorkspace() = default;

TMode ModeOfIndex(int index)
{
    return static_cast<TMode>(index < 0 ? 0 : index >= kModeCount ? kModeCount - 1 : index);
}

} // namespace vek
