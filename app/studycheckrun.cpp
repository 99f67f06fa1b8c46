#include "app/studycheckrun.h"

#include "app/actionsupport.h"
#include "app/workspace.h"
#include "imaging/photocheck.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "numerics/computehooks.h"

namespace vek {

TStudyCheck RunStudyCheck(const TWorkspace& ws, const TComputeHooks& hooks)
{
    if (!ws.Data || ws.Data->empty())
        throw EvekException("There are no data to check.");
    // A superimposition leaves the data centred and scaled when there are no
    // photographs: the copy is brought back to the file's own positions and
    // sizes (a no-op for data as loaded).
    const auto data = CopyOfData(*ws.Data);
    for (auto& s : *data)
        s->RestoreOrigScale();
    // The target of the Target page is not the specimens' consensus: a
    // specimen far from it need not be faulty.
    const TSpecimen* consensus = ws.Mode == TMode::Consensus ? ws.RefConfig.get() : nullptr;
    TPhotoCheckOptions options;
    options.Decimal = ws.DecimalChar;
    return CheckStudy(*data, consensus, ws.DataDir, hooks, options);
}

std::string StudyCheckSummary(const TStudyCheck& check)
{
    const int n = check.FlaggedCount();
    if (n == 0)
        return {};
    return std::to_string(n) + (n == 1 ? " specimen" : " specimens") + " flagged: see Check study";
}

void ReportStudyCheckOfLoad(const TWorkspace& ws, const std::function<void(const std::string&)>& report)
{
    std::string line;
    try {
        line = StudyCheckSummary(RunStudyCheck(ws, {}));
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
        for (size_t k = 0; k < row.Flags.size(); ++k)
            line += std::string(k == 0 ? " " : "; ") + CheckFlagName(row.Flags[k].Kind) + ": " + row.Flags[k].Reason;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace vek
