#pragma once

namespace vek {

inline constexpr const char* kProgName = "Vekora";
// One version for the program, its report, the package and the AppStream
// release: the project's version in CMakeLists.txt.
inline constexpr const char* kProgVersion = VEKORA_VERSION;
inline constexpr const char* kCopyYear = "2021";

} // namespace vek
