#pragma once

#include "numerics/studycheck.h"

#include <functional>
#include <string>
#include <vector>

namespace vek {

struct TComputeHooks;
struct TWorkspace;

// The study check of the data in the workspace: the shape checks against
// the consensus of the last GPA when the Consensus page has one, else
// against a consensus made on a working copy (the workspace never changes),
// then the photograph checks from the photographs' headers. The centroid
// sizes and the landmarks checked against the photographs are the data
// file's own, whatever superimposition has run since. Raises EvekException
// when there are no data or the check cannot be made (3-D data, landmark
// counts that differ).
TStudyCheck RunStudyCheck(const TWorkspace& ws, const TComputeHooks& hooks);

// The report line a load writes when the check flags specimens: "3
// specimens flagged: see Check study", "1 specimen flagged: see Check
// study"; empty when none is flagged.
std::string StudyCheckSummary(const TStudyCheck& check);

// The check of data just loaded: its summary line through `report` when it
// flags specimens, nothing otherwise. The photographs' headers only are
// read; a check that cannot be made says nothing (the load stands).
void ReportStudyCheckOfLoad(const TWorkspace& ws, const std::function<void(const std::string&)>& report);

// The flagged specimens in words, one line each: "Specimen 3 (ID=F03):
// reflected: ...; swapped landmarks: ...". vekora-cli prints them.
std::vector<std::string> FlaggedSpecimenLines(const TStudyCheck& check);

} // namespace vek
