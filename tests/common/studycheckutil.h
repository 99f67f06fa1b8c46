#pragma once

// How the study-check tests read a check: the kinds of flag per specimen,
// and the whole table as its CSV file would hold it (for failure messages).

#include "numerics/studycheck.h"

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace vektest {

inline std::map<int, std::set<vek::TCheckFlagKind>> Flags(const vek::TStudyCheck& check)
{
    std::map<int, std::set<vek::TCheckFlagKind>> flags;
    for (const auto& row : check.Rows)
        for (const auto& f : row.Flags)
            flags[row.Number].insert(f.Kind);
    return flags;
}

inline std::string Describe(const vek::TStudyCheck& check)
{
    std::ostringstream out;
    vek::WriteStudyCheckCsv(out, check);
    return out.str();
}

} // namespace vektest
