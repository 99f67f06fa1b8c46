#pragma once

// What the fuzz targets of the landmark files share.

#include "fileio/vekreader.h"
#include "fuzzsupport.h"

#include <string>

namespace vek::fuzz {

// A reader context that takes the warnings and goes on, as the program does
// once the user closes the message box, with the decimal character given.
inline TReadContext QuietContext(char decimal)
{
    TReadContext ctx;
    ctx.errorBox = [](const std::string&) {};
    ctx.decimal = decimal;
    return ctx;
}

} // namespace vek::fuzz
