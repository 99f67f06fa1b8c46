#pragma once

// The message of an error, for tests that assert messages.

#include "model/exception.h"

#include <functional>
#include <string>

namespace vektest {

// The message of the EvekException that f raises, or "(nothing raised)".
inline std::string ErrorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vek::EvekException& e) {
        return e.what();
    }
    return "(nothing raised)";
}

} // namespace vektest
