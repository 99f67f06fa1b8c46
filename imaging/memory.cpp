/*
 * Reports how much memory the process may use and how much of it is free, taking the smaller of
 * the system's figures and the memory control group's limit (version 2 files first, version 1 as
 * fallback). It also formats byte counts in megabytes of 2^20 bytes.
 */
#include "imaging/memory.h"

#include <algorithm>
#include <fstream>
#include <string>

#include <unistd.h>

namespace vek {

namespace {

// A number from the first line of a file, or -1 ("max" and missing files
// included).
std::int64_t numberIn(const char* path)
{
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    try {
        return std::stoll(word);
    } catch (...) {
        return -1; // beyond any limit
    }
}

// The limit of the control group (version 2, else version 1), or -1.
std::int64_t groupLimit()
{
    const std::int64_t v2 = numberIn("/sys/fs/cgroup/memory.max");
    // A limit of zero counts as no limit, and the version 1 files are tried instead.
    if (v2 > 0)
        return v2;
    const std::int64_t v1 = numberIn("/sys/fs/cgroup/memory/memory.limit_in_bytes");
    // version 1 writes "no limit" as a huge number
    return v1 > 0 && v1 < (std::int64_t {1} << 60) ? v1 : -1;
}

std::int64_t groupUsage()
{
    const std::int64_t v2 = numberIn("/sys/fs/cgroup/memory.current");
    return v2 >= 0 ? v2 : numberIn("/sys/fs/cgroup/memory/memory.usage_in_bytes");
}

// "MemAvailable:" of /proc/meminfo in bytes, or -1.
std::int64_t memAvailable()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::int64_t kb = 0;
    std::string unit;
    // Each line is a key, a number and a rest such as "kB", which getline discards. A line whose
    // second word is not a number stops the loop, giving -1.
    while (in >> key >> kb) {
        std::getline(in, unit);
        if (key == "MemAvailable:")
            return kb * 1024;
    }
    return -1;
}

} // namespace

std::int64_t PhysicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    std::int64_t bytes = pages > 0 && size > 0 ? std::int64_t {pages} * size : 0;
    // Without a page count, the group's limit is used alone; otherwise the smaller value wins. For
    // example, 16 GiB of RAM under a 4 GiB limit gives 4 GiB.
    if (const std::int64_t limit = groupLimit(); limit > 0 && (bytes == 0 || limit < bytes))
        bytes = limit;
    return bytes;
}

std::int64_t AvailableMemoryBytes()
{
    std::int64_t bytes = memAvailable();
    if (bytes < 0) {
        const long pages = ::sysconf(_SC_AVPHYS_PAGES);
        const long size = ::sysconf(_SC_PAGESIZE);
        bytes = pages > 0 && size > 0 ? std::int64_t {pages} * size : 0;
    }
    if (const std::int64_t limit = groupLimit(); limit > 0) {
        const std::int64_t used = std::max<std::int64_t>(0, groupUsage());
        // Free memory is capped at the limit minus the group's usage: a 4 GiB limit, 3 GiB in use
        // and 10 GiB available gives 1 GiB. When the system gave no figure, limit minus usage is
        // used alone, and a negative result becomes 0 below.
        bytes = bytes > 0 ? std::min(bytes, std::max<std::int64_t>(0, limit - used)) : limit - used;
    }
    return std::max<std::int64_t>(0, bytes);
}

std::int64_t DefaultImageMemoryBytes()
{
    const std::int64_t physical = PhysicalMemoryBytes();
    return physical > 0 ? physical / 4 : std::int64_t {256} << 20;
}

std::string MegabytesText(std::int64_t bytes)
{
    bytes = std::max<std::int64_t>(0, bytes);
    if (bytes < (std::int64_t {10} << 20)) {
        // This counts tenths of 2^20 bytes, rounded to nearest: 1,572,864 bytes gives 15, printed
        // as "1.5 MB".
        const std::int64_t tenths = (bytes * 10 + (1 << 19)) >> 20;
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
    }
    std::string digits = std::to_string((std::max<std::int64_t>(0, bytes) + (1 << 19)) >> 20);
    // Commas go in from the right, so the earlier positions stay valid: "1234567" becomes
    // "1234,567", then "1,234,567".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits + " MB";
}

} // namespace vek
