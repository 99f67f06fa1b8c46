#pragma once

#include <cstdint>
#include <string>

namespace vek {

// The memory of the machine as the program may use it, in bytes: the
// physical memory, or the limit of the control group the program runs in
// when that is lower; and what of it is free for a new run (the system's
// estimate of available memory, within that limit). Zero when the system
// does not tell.
std::int64_t PhysicalMemoryBytes();
std::int64_t AvailableMemoryBytes();

// The memory the unwarped and estimated images may keep by default: a
// quarter of the machine's memory (256 MB when the system does not tell).
std::int64_t DefaultImageMemoryBytes();

// "1,234 MB" (below 10 MB "3.4 MB"), for messages about memory.
std::string MegabytesText(std::int64_t bytes);

} // namespace vek
