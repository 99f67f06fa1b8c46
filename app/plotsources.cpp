/*
 * Turns the workspace's current state into the value objects the plot and image views draw from.
 * Each *PlotOf function reads the reference, the data's landmark selection and the image or
 * estimate lists at the moment it is called. StoredImage is the one place where a number counted
 * from 1 is checked and mapped to a list index.
 */
#include "app/plotsources.h"

#include "app/workspace.h"
#include "imaging/imagefiles.h"
#include "imaging/pictures.h"
#include "model/specimen.h"

namespace vek {

TConsensusPlot ConsensusPlotOf(const TWorkspace& ws, bool points, bool vectors)
{
    TConsensusPlot plot;
    plot.RefConfig = ws.reference().RefConfig();
    const TRefBounds& bounds = ws.reference().RefBounds();
    // Converts the reference's bounds, field by field, into the plot's own bounds type.
    plot.RefBounds = {bounds.XMin, bounds.YMin, bounds.XMax, bounds.YMax};
    plot.AlignedData = ws.reference().AlignedData();
    plot.DeltaX = ws.DeltaX();
    plot.DeltaY = ws.DeltaY();
    plot.SelectedLM = ws.data().SelectedLM();
    plot.Points = points;
    plot.Vectors = vectors;
    return plot;
}

std::string SpecimenPhotoPath(const TWorkspace& ws, const TSpecimen& specimen)
{
    // A specimen that names no photograph gives an empty path, not one resolved against the data
    // folder.
    if (specimen.ImageFn().empty())
        return {};
    return ResolveImageName(specimen.ImageFn(), ws.data().DataDir());
}

QImage StoredImage(const TPicturesList* list, int number)
{
    // The number counts from 1, so 1 reads entry 0; 0, or anything past Count(), gives a null
    // image.
    if (!list || number < 1 || number > list->Count())
        return {};
    return list->get(number - 1);
}

int StoredImageCount(const TPicturesList* list) { return list ? list->Count() : 0; }

TImagePlot UnwarpedImagePlotOf(const TWorkspace& ws, int number)
{
    TImagePlot plot;
    plot.kind = TImagePlotKind::Unwarped;
    plot.image = StoredImage(ws.images().UnwarpedPictures(), number);
    plot.config = ws.reference().RefConfig();
    plot.SelectedLM = ws.data().SelectedLM();
    return plot;
}

TImagePlot AverageImagePlotOf(const TWorkspace& ws)
{
    TImagePlot plot;
    plot.kind = TImagePlotKind::Average;
    // With no average yet, the image stays null.
    if (const QImage* average = ws.images().AverageBitmap())
        plot.image = *average;
    plot.config = ws.reference().RefConfig();
    return plot;
}

TImagePlot EstimatedImagePlotOf(const TWorkspace& ws, int number)
{
    TImagePlot plot;
    plot.kind = TImagePlotKind::Estimated;
    plot.image = StoredImage(ws.estimates().EstimatedPictures(), number);
    const TdataList* targets = ws.estimates().EstimatedConfigsData();
    // A target number out of range leaves the plot's config unset.
    if (targets && number >= 1 && number <= targets->Count())
        plot.config = &(*targets)[number - 1];
    plot.SelectedLM = ws.data().SelectedLM();
    return plot;
}

namespace {

// An image of the average's frame shown as it is, nothing drawn over it.
TImagePlot PlainImagePlotOf(const QImage* image)
{
    TImagePlot plot;
    // The Average kind places these images in the average's frame; no config is set, so nothing is
    // drawn over them.
    plot.kind = TImagePlotKind::Average;
    if (image)
        plot.image = *image;
    return plot;
}

} // namespace

TImagePlot DeviationImagePlotOf(const TWorkspace& ws) { return PlainImagePlotOf(ws.images().DeviationBitmap()); }

TImagePlot CoverageImagePlotOf(const TWorkspace& ws) { return PlainImagePlotOf(ws.images().CoverageBitmap()); }

} // namespace vek
