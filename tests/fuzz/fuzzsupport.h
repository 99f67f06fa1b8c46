#pragma once

// What the fuzz targets share. A target feeds one input to a reader: a
// message for the user (EvekException) is a good answer to bad input; a
// crash, a sanitizer report, any other exception or a broken invariant is a
// fault, and Fail() stops the run so that libFuzzer (or the replay) reports
// the input.

#include "model/exception.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vek::fuzz {

[[noreturn]] inline void Fail(const std::string& what)
{
    // every byte, also after a zero byte of the input
    std::fputs("fuzz target: ", stderr);
    std::fwrite(what.data(), 1, what.size(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

// A bounds error of the model is the program's own fault, never the file's;
// `expected` names the one accessor whose bounds error a reader gives on
// purpose, when there is one.
inline void CheckUserMessage(const EvekException& e, std::string_view expected = {})
{
    const std::string_view what = e.what();
    if (what.starts_with("subscript out of bounds")
        && (expected.empty() || what.find(std::string(expected) + ":") == std::string_view::npos))
        Fail(std::string("internal error instead of a message: ") + e.what());
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace vek::fuzz
