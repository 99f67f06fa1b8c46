#pragma once

#include "numerics/studycheck.h"

#include <functional>
#include <string>
#include <vector>

namespace vek {

class TdataList;
class TProgress;
class TSpecimen;
class TWorkspace;

// The study check of a data set: the shape checks against `consensus` when
// there is one (the consensus of the last GPA on the Consensus page), else
// against a consensus made on a working copy, then the photograph checks
// from the photographs' headers. The centroid sizes and the landmarks
// checked against the photographs are the data file's own, whatever
// superimposition has run since. Raises EvekException when there are no
// data or the check cannot be made (3-D data, landmark counts that differ).
// The numbers of the reasons are written with the decimal character
// `decimal`.
TStudyCheck RunStudyCheck(
    const TdataList& data, const TSpecimen* consensus, const std::string& dataDir, char decimal, TProgress& progress);

// The consensus the study check of the workspace compares with: the
// Consensus page's, when GPA made one (a target need not be the specimens'
// consensus: a specimen far from it need not be faulty).
const TSpecimen* StudyCheckConsensus(const TWorkspace& ws);

// The report line a load writes when the check flags specimens: "3
// specimens flagged: see Check study", "1 specimen flagged: see Check
// study"; empty when none is flagged.
std::string StudyCheckSummary(const TStudyCheck& check);

// The check of data just loaded: its summary line through `report` when it
// flags specimens, nothing otherwise. The photographs' headers only are
// read; a check that cannot be made says nothing (the load stands), one
// that is stopped stops the load.
void ReportStudyCheckOfLoad(const TdataList& data, const std::string& dataDir, char decimal,
    const std::function<void(const std::string&)>& report, TProgress& progress);

// The flagged specimens in words, one line each: "Specimen 3 (ID=F03):
// reflected: ...; swapped landmarks: ...". vekora-cli prints them.
std::vector<std::string> FlaggedSpecimenLines(const TStudyCheck& check);

} // namespace vek
