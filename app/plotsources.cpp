#include "app/plotsources.h"

#include "app/workspace.h"
#include "imaging/imagefiles.h"
#include "imaging/pictures.h"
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

QImage StoredImage(const TPicturesList* list, int number)
{
    if (!list || number < 1 || number > list->Count())
        return {};
    return list->get(number - 1);
}

int StoredImageCount(const TPicturesList* list) { return list ? list->Count() : 0; }

TImagePlot UnwarpedImagePlotOf(const TWorkspace& ws, int number)
{
    TImagePlot plot;
    plot.kind = TImagePlotKind::Unwarped;
    plot.image = StoredImage(ws.UnwarpedPictures.get(), number);
    plot.config = ws.RefConfig.get();
    plot.SelectedLM = ws.SelectedLM;
    return plot;
}

TImagePlot AverageImagePlotOf(const TWorkspace& ws)
{
    TImagePlot plot;
    plot.kind = TImagePlotKind::Average;
    if (ws.AverageBitmap)
        plot.image = *ws.AverageBitmap;
    plot.config = ws.RefConfig.get();
    return plot;
}

TImagePlot EstimatedImagePlotOf(const TWorkspace& ws, int number)
{
    TImagePlot plot;
    plot.kind = TImagePlotKind::Estimated;
    plot.image = StoredImage(ws.EstimatedPictures.get(), number);
    const TdataList* targets = ws.EstimatedConfigsData.get();
    if (targets && number >= 1 && number <= targets->Count())
        plot.config = &(*targets)[number - 1];
    plot.SelectedLM = ws.SelectedLM;
    return plot;
}

namespace {

// An image of the average's frame shown as it is, nothing drawn over it.
TImagePlot PlainImagePlotOf(const std::unique_ptr<QImage>& image)
{
    TImagePlot plot;
    plot.kind = TImagePlotKind::Average;
    if (image)
        plot.image = *image;
    return plot;
}

} // namespace

TImagePlot DeviationImagePlotOf(const TWorkspace& ws) { return PlainImagePlotOf(ws.DeviationBitmap); }

TImagePlot CoverageImagePlotOf(const TWorkspace& ws) { return PlainImagePlotOf(ws.CoverageBitmap); }

} // namespace vek
