#include "app/workspace.h"

#include "app/inifile.h"
#include "app/options.h"
#include "imaging/pictures.h"
#include "model/specimen.h"

namespace vek {

TWorkspace::TWorkspace() = default;
TWorkspace::~TWorkspace() = default;

} // namespace vek
