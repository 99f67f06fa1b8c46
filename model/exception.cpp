/*
 * Builds the text of the bounds errors: the place name, then each index after a blank, e.g.
 * ThrowBounds("TXY.get", 5, 3) raises "subscript out of bounds in\nTXY.get: 5 3".
 */
#include "model/exception.h"

namespace vek {

namespace {
std::string boundsText(const char* where) { return std::string("subscript out of bounds in\n") + where + ": "; }
} // namespace

void ThrowBounds(const char* where, long long i) { throw EvekException(boundsText(where) + std::to_string(i)); }

void ThrowBounds(const char* where, long long i, long long j)
{
    throw EvekException(boundsText(where) + std::to_string(i) + ' ' + std::to_string(j));
}

void ThrowBounds(const char* where, long long i, long long j, long long k)
{
    throw EvekException(boundsText(where) + std::to_string(i) + ' ' + std::to_string(j) + ' ' + std::to_string(k));
}

} // namespace vek
