#pragma once

// What the fuzz targets of the landmark files share.

#include "fileio/vekreader.h"
#include "fuzzsupport.h"

#include <string>
#include <string_view>

namespace vek::fuzz {

// A reader context that takes the warnings and goes on, as the program does
// once the user closes the message box.
inline TReadContext QuietContext()
{
    TReadContext ctx;
    ctx.errorBox = [](const std::string&) {};
    return ctx;
}

// A line of radii that holds more than are still missing overflows the
// outline's radii with the bounds error of their vector, which the vek
// reader gives as its message.
constexpr std::string_view kRadiiOverflow = "TVect.puti";

} // namespace vek::fuzz
