#include "app/plotsources.h"

#include "app/workspace.h"
#include "imaging/imagefiles.h"
#include "model/specimen.h"

namespace vek {

TConsensusPlot ConsensusPlotOf(const TWorkspace& ws, bool points, bool vectors)
{
    TConsensusPlot plot;
    plot.RefConfig = ws.RefConfig.get();
    plot.RefBounds = {ws.RefBounds.XMin, ws.RefBounds.YMin, ws.RefBounds.XMax, ws.RefBounds.YMax};
    plot.AlignedData = ws.AlignedData.get();
    plot.DeltaX = ws.DeltaX;
    plot.DeltaY = ws.DeltaY;
    plot.SelectedLM = ws.SelectedLM;
    plot.Points = points;
    plot.Vectors = vectors;
    return plot;
}

std::string SpecimenPhotoPath(const TWorkspace& ws, const TSpecimen& specimen)
{
    if (specimen.ImageFn().empty())
        return {};
    return ResolveImageName(specimen.ImageFn(), ws.DataDir);
}

} // namespace vek
