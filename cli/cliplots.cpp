#include "cli/cliplots.h"

#include "app/plotsources.h"
#include "app/userinterface.h"
#include "app/vekoracore.h"
#include "imaging/imagefiles.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "plot/plots.h"

#include <cstdio>

namespace vek {

namespace {

// NNN: the specimen's or target's number in its file.
std::string numbered(const char* stem, int number, const std::string& type)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return std::string(stem) + digits + "." + type;
}

class TPlotRun {
public:
    TPlotRun(
        TVekoraCore& core, const TCliPlots& plots, const std::function<bool(const std::string&, const QImage&)>& save)
        : FCore(core), FWs(core.workspace()), FPlots(plots), FSave(save)
    {
    }

    bool run()
    {
        // In the order of the plot windows: consensus, specimens, unwarped
        // images, average image, estimated configurations, estimated images.
        if (FPlots.command == TCliCommand::Consensus || FPlots.command == TCliCommand::Target)
            if (!consensus())
                return false;
        if (FPlots.images && !(specimens() && unwarpedImages() && averageImage()))
            return false;
        if (FPlots.command == TCliCommand::Targets && !estimatedConfigs())
            return false;
        if (FPlots.images && !estimatedImages())
            return false;
        return true;
    }

private:
    // The consensus (or target) plot as its window shows it, in a view of
    // the size asked for.
    bool consensus()
    {
        const auto* o = dynamic_cast<const TOptionsConsen*>(FWs.plotOptions(TPlotOptionsKind::Consensus));
        if (!o || !FWs.reference().RefConfig())
            return true;
        return FSave("plot-consensus." + FPlots.imageType,
            PaintConsensusPlot(ConsensusPlotOf(FWs, FPlots.points, FPlots.vectors), *o,
                QSize(FPlots.width, FPlots.height), ColorFromSetting(o->BackgroundColor)));
    }

    // The specimen plot at each specimen that names a photograph.
    bool specimens()
    {
        const TOptions* o = FWs.plotOptions(TPlotOptionsKind::Specimens);
        if (!o || !FWs.data().Data())
            return true;
        for (int i = 1; i <= FWs.data().Data()->Count(); ++i) {
            const TSpecimen& s = (*FWs.data().Data())[i - 1];
            const std::string photo = SpecimenPhotoPath(FWs, s);
            if (photo.empty())
                continue;
            if (!FSave(numbered("plot-specimen-", i, FPlots.imageType), PaintSpecimenPlot(s, LoadImage24(photo), *o)))
                return false;
        }
        return true;
    }

    // The unwarped-image window at each specimen that has an unwarped image,
    // "Show landmarks" checked.
    bool unwarpedImages()
    {
        const TOptions* o = FWs.plotOptions(TPlotOptionsKind::Unwarp);
        if (!o)
            return true;
        for (int i = 1; i <= StoredImageCount(FWs.images().UnwarpedPictures()); ++i) {
            const TImagePlot plot = UnwarpedImagePlotOf(FWs, i);
            if (!plot.image.isNull()
                && !FSave(numbered("plot-unwarped-", i, FPlots.imageType), PaintImagePlot(plot, *o, true)))
                return false;
        }
        return true;
    }

    // The average-image window, "Show landmarks" checked.
    bool averageImage()
    {
        const TOptions* o = FWs.plotOptions(TPlotOptionsKind::Average);
        const TImagePlot plot = AverageImagePlotOf(FWs);
        if (!o || plot.image.isNull())
            return true;
        return FSave("plot-average." + FPlots.imageType, PaintImagePlot(plot, *o, true));
    }

    // The estimated-image window at each target, "Show landmarks" checked.
    bool estimatedImages()
    {
        const TOptions* o = FWs.plotOptions(TPlotOptionsKind::EstimImage);
        if (!o)
            return true;
        for (int i = 1; i <= StoredImageCount(FWs.estimates().EstimatedPictures()); ++i) {
            const TImagePlot plot = EstimatedImagePlotOf(FWs, i);
            if (!plot.image.isNull()
                && !FSave(numbered("plot-estimate-image-", i, FPlots.imageType), PaintImagePlot(plot, *o, true)))
                return false;
        }
        return true;
    }

    // The estimated-configuration plot at each target, its margins set as
    // the window sets them when it is made.
    bool estimatedConfigs()
    {
        TOptions* o = FCore.editPlotOptions(TPlotOptionsKind::EstimatedConfigs);
        const TdataList* configs = FWs.estimates().EstimatedConfigsData();
        if (!o || !configs || configs->empty())
            return true;
        o->xMargin = o->yMargin = kEstimatedConfigsMargin;
        const TEstimatedConfigsFrame frame = EstimatedConfigsFrame(*configs, *o);
        for (int i = 1; i <= configs->Count(); ++i)
            if (!FSave(numbered("plot-estimated-", i, FPlots.imageType),
                    PaintEstimatedConfigPlot((*configs)[i - 1], frame, *o)))
                return false;
        return true;
    }

    TVekoraCore& FCore;
    const TWorkspace& FWs;
    const TCliPlots& FPlots;
    const std::function<bool(const std::string&, const QImage&)>& FSave;
};

} // namespace

bool SaveCliPlots(TVekoraCore& core, const TCliPlots& plots,
    const std::function<bool(const std::string& name, const QImage& image)>& save)
{
    try {
        return TPlotRun(core, plots, save).run();
    } catch (const EvekException& e) {
        core.ui().ErrorMessage(e.what());
        return false;
    }
}

} // namespace vek
