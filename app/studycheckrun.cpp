/*
 * Runs the study check on a copy of the data and turns its result into either a one-line summary
 * or one line per flagged specimen. When the check runs after a load, a failure does not stop the
 * load, but a user's stop still does. RunStudyCheck does the checking; the other functions choose
 * its consensus or format its result.
 */
#include "app/studycheckrun.h"

#include "app/datacopy.h"
#include "app/workspace.h"
#include "imaging/photocheck.h"
#include "model/exception.h"
#include "model/progress.h"
#include "model/specimen.h"

namespace vek {

TStudyCheck RunStudyCheck(
    const TdataList& data, const TSpecimen* consensus, const std::string& dataDir, char decimal, TProgress& progress)
{
    if (data.empty())
        throw EvekException("There are no data to check.");
    // A superimposition leaves the data centred and scaled when there are no
    // photographs: the copy is brought back to the file's own positions and
    // sizes (a no-op for data as loaded).
    const auto copy = CopyOfData(data);
    // Each specimen of the copy is rescaled, so the caller's data keep their superimposed
    // positions.
    for (auto& s : *copy)
        s->RestoreOrigScale();
    TPhotoCheckOptions options;
    options.Decimal = decimal;
    return CheckStudy(*copy, consensus, dataDir, progress, options);
}

const TSpecimen* StudyCheckConsensus(const TWorkspace& ws)
{
    // Any mode other than Consensus gives nullptr, even when a reference configuration is loaded.
    return ws.Mode() == TMode::Consensus ? ws.reference().RefConfig() : nullptr;
}

std::string StudyCheckSummary(const TStudyCheck& check)
{
    const int n = check.FlaggedCount();
    if (n == 0)
        return {};
    return std::to_string(n) + (n == 1 ? " specimen" : " specimens") + " flagged: see Check study";
}

void ReportStudyCheckOfLoad(const TdataList& data, const std::string& dataDir, char decimal,
    const std::function<void(const std::string&)>& report, TProgress& progress)
{
    std::string line;
    try {
        line = StudyCheckSummary(RunStudyCheck(data, nullptr, dataDir, decimal, progress));
    } catch (const EvekStopped&) {
        throw;
    } catch (const std::exception&) {
        return;
    }
    if (!line.empty())
        report(line);
}

std::vector<std::string> FlaggedSpecimenLines(const TStudyCheck& check)
{
    std::vector<std::string> lines;
    for (const TCheckRow& row : check.Rows) {
        if (row.Flags.empty())
            continue;
        std::string line = "Specimen " + std::to_string(row.Number) + " (ID=" + row.ID + "):";
        // The first flag follows the colon after a space and later ones after "; "; for example,
        // two flags give "...: A: r1; B: r2".
        for (size_t k = 0; k < row.Flags.size(); ++k)
            line += std::string(k == 0 ? " " : "; ") + CheckFlagName(row.Flags[k].Kind) + ": " + row.Flags[k].Reason;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace vek
