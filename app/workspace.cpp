#include "app/workspace.h"

#include "fileio/inifile.h"
#include "imaging/pictures.h"
#include "model/specimen.h"
#include "plot/options.h"

namespace vek {

TWorkspace::TWorkspace() = default;
TWorkspace::~TWorkspace() = default;

} // namespace vek
