#include "cli/clirun.h"

#include "app/requests.h"
#include "app/shapeworkflow.h"
#include "app/studycheckrun.h"
#include "app/userinterface.h"
#include "app/vekoracore.h"
#include "app/workspace.h"
#include "cli/cliargs.h"
#include "cli/cliplots.h"
#include "fileio/atomicfile.h"
#include "model/numfmt.h"
#include "model/specimen.h"
#include "numerics/shapevariation.h"
#include "report/reportdocument.h"
#include "report/reportlines.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace vek {

namespace {

// An interrupt (SIGINT, SIGTERM) asks the running step to stop, as the Stop
// button does; a second one ends the program at once. The handler only sets
// flags: the core's stop request (heard by the step that runs), and one the
// run reads between steps.
std::atomic<bool> gInterrupted {false};
std::atomic<TVekoraCore*> gCore {nullptr};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<TVekoraCore*>::is_always_lock_free);

extern "C" void onInterrupt(int signal)
{
    if (gInterrupted.exchange(true)) {
        // the second one: at once, with the status of the signal
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    if (TVekoraCore* core = gCore.load())
        core->requestStop();
    static const char note[] = "\nvekora-cli: stopping; interrupt again to quit at once\n";
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, note, sizeof note - 1);
}

// Installs the handler for as long as it lives.
class TInterruptHandler {
public:
    explicit TInterruptHandler(TVekoraCore& core)
    {
        gInterrupted = false;
        gCore = &core;
        struct sigaction sa { };
        sa.sa_handler = onInterrupt;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &sa, &FOldInt);
        ::sigaction(SIGTERM, &sa, &FOldTerm);
    }
    ~TInterruptHandler()
    {
        ::sigaction(SIGINT, &FOldInt, nullptr);
        ::sigaction(SIGTERM, &FOldTerm, nullptr);
        gCore = nullptr;
    }
    TInterruptHandler(const TInterruptHandler&) = delete;
    TInterruptHandler& operator=(const TInterruptHandler&) = delete;

private:
    struct sigaction FOldInt { };
    struct sigaction FOldTerm { };
};

int usageError(const std::string& text)
{
    std::cerr << "vekora-cli: " << text << "\nTry 'vekora-cli --help'.\n";
    return 2;
}

// Messages the program would show in a box: one block each on standard
// error; the gauge as a bar there too while long steps run, when standard
// error is a terminal.
class TCliUserInterface : public TUserInterface {
public:
    void ErrorMessage(const std::string& text) override
    {
        endBar();
        std::cout.flush();
        std::cerr << text << '\n';
        std::cerr.flush();
    }
    void ShowProgress(bool visible) override
    {
        if (!visible)
            endBar();
        else if (FTerminal)
            draw(0);
    }
    void SetProgress(int percent) override
    {
        if (FTerminal && percent != FShown)
            draw(percent);
    }
    void SetProgressText(const std::string& text) override
    {
        if (text == FText)
            return;
        FText = text;
        if (FTerminal && FDrawn)
            draw(FShown);
        else if (FTerminal && !text.empty())
            draw(0);
    }
    // A line of the report on standard output, the bar cleared first and
    // drawn again below it, so the two never share a line of the terminal.
    void printLine(const std::string& line)
    {
        const bool redraw = FDrawn;
        const int shown = FShown;
        endBar();
        std::cout << line << '\n';
        if (redraw) {
            std::cout.flush();
            draw(shown);
        }
    }

private:
    void draw(int percent)
    {
        FShown = std::max(percent, 0);
        FDrawn = true;
        const int filled = FShown * 40 / 100;
        std::string text = FText.substr(0, 30);
        FWidth = std::max(FWidth, 48 + text.size());
        std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(40 - filled), ' ') << "] " << FShown << "% " << text
                  << std::string(FWidth - 48 - text.size(), ' ') << std::flush;
    }
    void endBar()
    {
        if (FDrawn)
            std::cerr << "\r" << std::string(FWidth + 2, ' ') << "\r" << std::flush;
        FDrawn = false;
        FShown = -1;
        FWidth = 48;
    }

    const bool FTerminal = isatty(STDERR_FILENO) != 0;
    bool FDrawn = false;
    int FShown = -1;
    std::string FText;
    std::size_t FWidth = 48;
};

// The image adjustments, as the "Image adjustments ..." dialog takes them
// (checked when the arguments were read); false when they were refused.
bool applyAdjustments(const TCliOptions& opt, TVekoraCore& core)
{
    const TWorkspace& ws = core.workspace();
    const std::string x = opt.dx.value_or(std::to_string(ws.DeltaX()));
    const std::string y = opt.dy.value_or(std::to_string(ws.DeltaY()));
    const std::string size = opt.size.value_or(FormatGeneral(ws.SizeFactor(), core.decimalChar()));
    const auto error = core.SetImageAdjustments(x, y, size);
    if (error)
        core.ui().ErrorMessage(*error);
    return !error;
}

// The report window's own header, so that report.txt is the program's report.
std::vector<std::string> reportHeader()
{
    std::vector<std::string> lines;
    for (const QString& l : ReportHeaderTexts(QString::fromLatin1(kProgName), QString::fromLatin1(kProgVersion),
             QString::fromLatin1(kCopyYear), QDateTime::currentDateTime()))
        lines.push_back(l.toStdString());
    return lines;
}

bool done(TOutcome outcome) { return outcome == TOutcome::Done; }

class TCliRun {
public:
    TCliRun(const TCliOptions& options) : opt(options), core(ui), log(reportHeader())
    {
        core.setReportProc([this](const std::string& line) {
            log.add(line);
            if (!opt.quiet)
                for (const auto& l : PlainReportLines(line))
                    ui.printLine(l);
        });
    }

    int run();

private:
    // Runs one step; false when it was not done. An interrupt between steps
    // stops the run there.
    bool step(const std::function<TOutcome()>& action);
    std::string outFile(const std::string& name) const { return (out / name).string(); }
    // The machine as the options give it to the image steps.
    TImageRunRequest imageRun() const;
    bool writeReport();
    // check: check.csv and the flagged specimens on standard output.
    bool checkStudy();
    // pca: the shape variation window's analysis, groups and saves.
    bool shapeVariation(bool images);
    // --plots: the plot windows' images, each as "Save image ..." saves it.
    bool savePlots(bool images);
    // The program's close steps (the settings saved), then the exit status.
    int close(bool ok);

    const TCliOptions& opt;
    TCliUserInterface ui;
    TVekoraCore core;
    TReportLog log;
    std::filesystem::path out;
    bool stopped = false;
};

bool TCliRun::step(const std::function<TOutcome()>& action)
{
    if (gInterrupted.load() || stopped) {
        stopped = true;
        return false;
    }
    const TOutcome outcome = action();
    stopped = stopped || outcome == TOutcome::Stopped;
    return done(outcome);
}

TImageRunRequest TCliRun::imageRun() const
{
    TImageRunRequest request;
    request.threads = opt.threads;
    request.memoryBudget = opt.memoryMB > 0 ? opt.memoryMB << 20 : core.workspace().ImageMemory();
    return request;
}

bool TCliRun::checkStudy()
{
    if (!step([&] { return core.CheckStudyClick(); }))
        return false;
    const TStudyCheck& check = *core.workspace().StudyCheck();
    std::ostringstream csv;
    WriteStudyCheckCsv(csv, check);
    const std::filesystem::path file = out / "check.csv";
    const std::string why = WriteFileAtomic(file, csv.str());
    if (!why.empty()) {
        ui.ErrorMessage("Cannot write " + file.string() + ": " + why);
        return false;
    }
    for (const std::string& line : FlaggedSpecimenLines(check))
        ui.printLine(line);
    return true;
}

bool TCliRun::writeReport()
{
    const std::string why = WriteFileAtomic(out / "report.txt", log.plainText());
    if (!why.empty()) {
        ui.ErrorMessage("Cannot write " + (out / "report.txt").string() + ": " + why);
        return false;
    }
    return true;
}

// Each step runs only when every step before it was done; the first one that
// fails or is cancelled ends the run with status 1. Start-up that could not
// keep the settings fails the run too, which goes on all the same up to the
// data, as the program does.
int TCliRun::run()
{
    const TInterruptHandler interrupts(core);
    TStartup startup;
    startup.settingsFile = opt.settings;
    bool ok = done(core.FormCreate(startup));
    if (opt.decimal) {
        if (*opt.decimal == ',')
            core.DecimalMenuCommaClick();
        else
            core.DecimalMenuPeriodClick();
    }
    if (opt.command != "info") {
        out = opt.out;
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        if (ec || !std::filesystem::is_directory(out)) {
            ui.ErrorMessage(
                "Cannot create the output folder " + out.string() + (ec ? ": " + ec.message() : std::string()));
            return close(false);
        }
    }
    if (opt.command == "target")
        core.PageControlChange(TMode::Target);
    else if (opt.command == "targets")
        core.PageControlChange(TMode::Targets);

    ok = step([&] { return core.OpenDataFile(opt.operands[0]); }) && ok;
    if (ok && opt.command != "info")
        ok = applyAdjustments(opt, core);
    const bool images = ok && core.workspace().data().anyImages() && !opt.noImages;
    if (ok && opt.command == "check") {
        ok = checkStudy();
    } else if (ok && (opt.command == "consensus" || opt.command == "pca")) {
        ok = step([&] { return core.GPAActionExecute(); });
    } else if (ok && opt.command == "target") {
        ok = step([&] { return core.OpenTargetFile(opt.operands[1]); })
            && step([&] { return core.ProcrustesFitTargetActionExecute(); });
    } else if (ok && opt.command == "targets") {
        ok = step([&] { return core.OpenEstimatesFile(opt.operands[1]); });
    }
    const std::string type = "." + opt.imageType;
    const bool superimposed = opt.command == "consensus" || opt.command == "target" || opt.command == "pca";
    if (ok && superimposed) {
        // every landmark file is tried, whatever became of the one before
        ok = step([&] { return core.SaveConsensusAs(outFile("consensus.vek")); }) && ok;
        ok = step([&] { return core.SaveAlignedAs(outFile("aligned.vek")); }) && ok;
        ok = step([&] { return core.SaveAlignedAs(outFile("aligned.qmx")); }) && ok;
        if (ok && images) {
            // "Unwarp" writes each image as "Save all unwarped images ..."
            // would, as soon as it is made, and keeps none: the run holds
            // only what it still has to write, and the sums of the average.
            // With --plots the images stay in the store (spilled beyond its
            // budget) for the unwarped-image plots.
            TUnwarpRequest unwarp;
            unwarp.run = imageRun();
            unwarp.saveAs = outFile("unw" + type);
            // The groups' own averages are made from the images kept.
            unwarp.keepImages = opt.plots || !opt.groups.empty();
            unwarp.gatherSpread = opt.sd || opt.coverage || opt.coveredAverage;
            unwarp.coveredAverage = opt.coveredAverage;
            ok = step([&] { return core.UnwarpImagesActionExecute(unwarp); })
                && step([&] { return core.AverageImagesActionExecute(imageRun()); });
            const TImageResults& results = core.workspace().images();
            if (ok)
                ok = step([&] { return core.SaveImageAs(*results.AverageBitmap(), outFile("average" + type)); });
            for (const auto& [asked, image, name] : {std::tuple {opt.sd, results.DeviationBitmap(), "sd"},
                     std::tuple {opt.coverage, results.CoverageBitmap(), "coverage"}}) {
                if (ok && asked && image)
                    ok = step([&] { return core.SaveImageAs(*image, outFile(name + type)); });
            }
        }
        if (ok && opt.command == "pca")
            ok = shapeVariation(images);
    } else if (ok && opt.command == "targets" && images) {
        ok = step([&] { return core.EstimateImagesActionExecute({imageRun(), std::nullopt}); });
        if (ok) {
            TSaveEstimatesRequest save;
            save.vekFile = outFile("estimates.vek");
            save.imageName = "est" + type;
            save.threads = opt.threads;
            ok = step([&] { return core.SaveEstimatesAs(save); });
        }
    }
    if (stopped || gInterrupted.load()) {
        std::cout.flush();
        std::cerr << "Stopped by the user; the files written before stay complete.\n";
        ok = false;
    }
    if (ok && opt.plots && opt.command != "info" && opt.command != "check")
        ok = savePlots(images);
    if (opt.command != "info")
        ok = writeReport() && ok;
    return close(ok);
}

bool TCliRun::shapeVariation(bool images)
{
    if (!step([&] { return core.ShapeVariationActionExecute(); }))
        return false;
    if (!opt.groups.empty() && !step([&] { return core.OpenGroupsFile(opt.groups); }))
        return false;
    const int pcs = std::min(opt.pcs, core.workspace().shapes().Analysis()->Components());
    // every file is tried, whatever became of the one before
    bool ok = step([&] { return core.SavePcaVarianceAs(outFile("pca-variance.csv")); });
    ok = step([&] { return core.SavePcaScoresAs(outFile("pca-scores.csv")); }) && ok;
    ok = step([&] { return core.SavePcaShapesAs({outFile("pca-shapes.vek"), pcs, opt.pcRange}); }) && ok;
    if (!ok || !images)
        return ok;
    const std::string type = "." + opt.imageType;
    for (int j = 1; ok && j <= pcs; ++j) {
        const std::string pc = "pc" + std::to_string(j);
        TPcaEndImagesRequest ends;
        ends.component = j;
        ends.sds = opt.pcRange;
        ends.minusFile = outFile(pc + "-minus" + type);
        ends.plusFile = outFile(pc + "-plus" + type);
        ends.threads = opt.threads;
        TPcaMorphRequest morph;
        morph.component = j;
        morph.file = outFile(pc + "-morph.gif");
        morph.frames = opt.frames;
        morph.sds = opt.pcRange;
        morph.threads = opt.threads;
        ok = step([&] { return core.SavePcaEndImagesAs(ends); }) && step([&] { return core.SavePcaMorphAs(morph); });
    }
    if (ok && !opt.groups.empty()) {
        TGroupImagesRequest groups;
        groups.folder = out.string();
        groups.type = type;
        groups.threads = opt.threads;
        ok = step([&] { return core.SaveGroupImagesAs(groups); });
    }
    return ok;
}

bool TCliRun::savePlots(bool images)
{
    TCliPlots plots;
    plots.command = opt.command == TCliCommand::Pca ? TCliCommand::Consensus : opt.command; // the plots of its steps
    plots.imageType = opt.imageType;
    plots.images = images;
    plots.width = opt.plotWidth;
    plots.height = opt.plotHeight;
    plots.points = opt.points;
    plots.vectors = opt.vectors;
    return SaveCliPlots(core, plots,
        [this](const std::string& name, const QImage& image) { return done(core.SaveImageAs(image, outFile(name))); });
}

int TCliRun::close(bool ok)
{
    // vekora-cli answers every question "Yes": nothing keeps it open.
    if (core.FormCloseQuery())
        ok = done(core.FormClose()) && ok;
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "Cannot write the report to standard output\n";
        ok = false;
    }
    return ok ? 0 : 1;
}

} // namespace
bool CliDrawsPlots(int argc, char** argv)
{
    const TCliArgs args = ParseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
    return args.kind == TCliArgs::TKind::Run && args.options.plots && args.options.command != "info"
        && args.options.command != "check";
}

int RunCli(int argc, char** argv)
{
    const TCliArgs args = ParseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
    switch (args.kind) {
    case TCliArgs::TKind::Help:
        std::cout << kCliUsage;
        return 0;
    case TCliArgs::TKind::Version:
        std::cout << kProgName << " ver. " << kProgVersion << '\n';
        return 0;
    case TCliArgs::TKind::UsageError:
        return usageError(args.error);
    case TCliArgs::TKind::Run:
        break;
    }
    TCliRun run(args.options);
    return run.run();
}

} // namespace vek
