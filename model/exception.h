#pragma once

#include <stdexcept>
#include <string>

namespace vek {

// The program's one exception type: every data, file and computation error
// carries the exact text the user is shown.
class EvekException : public std::runtime_error {
public:
    explicit EvekException(const std::string& message) : std::runtime_error(message) { }
};

// A long step the user stopped (the Stop button, Esc, an interrupt of the
// command-line front end). It is not an error: no box is shown, the step's
// work is undone and the report says that it was stopped.
class EvekStopped : public EvekException {
public:
    EvekStopped() : EvekException("Stopped by the user") { }
};

// "subscript out of bounds in\n<where>: i [j [k]]"
[[noreturn]] void ThrowBounds(const char* where, long long i);
[[noreturn]] void ThrowBounds(const char* where, long long i, long long j);
[[noreturn]] void ThrowBounds(const char* where, long long i, long long j, long long k);

} // namespace vek
