#pragma once

namespace vek {

inline constexpr const char* kProgName = "Vekora";
inline constexpr const char* kProgVersion = "2.06";
inline constexpr const char* kCopyYear = "2021";

} // namespace vek
