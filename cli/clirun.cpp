#include "cli/clirun.h"

#include "app/reportlines.h"
#include "app/userinterface.h"
#include "app/vekoracore.h"
#include "fileio/atomicfile.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "imaging/imagefiles.h"
#include "imaging/pictures.h"
#include "report/reportdocument.h"

#include "model/numfmt.h"
#include "model/specimen.h"
#include <QDateTime>
#include <QStringList>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vek {

namespace {

const char* const kUsage = "Usage:\n"
                           "  vekora-cli [OPTIONS] info DATA\n"
                           "  vekora-cli [OPTIONS] consensus DATA -o DIR\n"
                           "  vekora-cli [OPTIONS] target DATA TARGET -o DIR\n"
                           "  vekora-cli [OPTIONS] targets DATA TARGETS -o DIR\n"
                           "  vekora-cli --help | --version\n"
                           "\n"
                           "DATA, TARGET and TARGETS are landmark files (.VEK or .QMX, any letter case).\n"
                           "\n"
                           "Commands (each runs the main window's own actions, in this order):\n"
                           "  info        \"Data ...\" on DATA\n"
                           "  consensus   \"Data ...\" on DATA, \"GPA\"; with images \"Unwarp\", \"Average\"\n"
                           "  target      the Target page, \"Data ...\" on DATA, \"Target config. ...\" on\n"
                           "              TARGET, \"Fit to Target\"; with images \"Unwarp\", \"Average\"\n"
                           "  targets     the Targets page, \"Data ...\" on DATA, \"Targets ...\" on\n"
                           "              TARGETS; with images \"Estimate targets\"\n"
                           "Then they write into DIR: report.txt; consensus.vek, aligned.vek and\n"
                           "aligned.qmx (consensus, target); with images unw01.PNG ... and average.png\n"
                           "(consensus, target) or estimates.vek and est_001.PNG ... (targets).\n"
                           "\n"
                           "Options:\n"
                           "  -o, --out DIR    output folder (created when missing); not for info\n"
                           "  --decimal C      the decimal character, \".\" or \",\" (default \".\")\n"
                           "  --dx N, --dy N   image adjustments: shift in pixels (integers, default 0)\n"
                           "  --size F         image adjustment: magnification (default 1)\n"
                           "  --image-type T   type of the images written: png, jpg, tif, bmp, ... (default png)\n"
                           "  --no-images      stop after the superimposition even when the data name images\n"
                           "  --threads N      worker threads for the images (default: all cores)\n"
                           "  --settings FILE  read and write this settings file as the program does\n"
                           "  -q, --quiet      do not print the report\n"
                           "  -h, --help       print this help\n"
                           "  --version        print the program's version\n"
                           "  --               what follows are commands and files, not options\n"
                           "\n"
                           "The report goes to standard output, every message the program would show\n"
                           "in a box to standard error. Exit status: 0 when every step ran and every\n"
                           "file was written, 1 when a step failed, 2 for a usage error.\n";

struct TCliOptions {
    std::string command;
    std::vector<std::string> operands;
    std::string out;
    std::optional<char> decimal;
    std::optional<std::string> dx, dy, size;
    std::string imageType = "png";
    unsigned threads = 0;
    bool noImages = false;
    std::string settings;
    bool quiet = false;
};

int usageError(const std::string& text)
{
    std::cerr << "vekora-cli: " << text << "\nTry 'vekora-cli --help'.\n";
    return 2;
}

// Messages the program would show in a box: one block each on standard
// error; the gauge as a bar there too while long steps run, when standard
// error is a terminal.
class TCliUserInterface : public TScriptedUserInterface {
public:
    void ErrorMessage(const std::string& text) override
    {
        endBar();
        TScriptedUserInterface::ErrorMessage(text);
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
        FShown = percent;
        FDrawn = true;
        const int filled = percent * 40 / 100;
        std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(40 - filled), ' ') << "] " << percent << "% " << std::flush;
    }
    void endBar()
    {
        if (FDrawn)
            std::cerr << "\r" << std::string(50, ' ') << "\r" << std::flush;
        FDrawn = false;
        FShown = -1;
    }

    const bool FTerminal = isatty(STDERR_FILENO) != 0;
    bool FDrawn = false;
    int FShown = -1;
};

// Returns a usage error text, or nothing when the arguments are sound.
std::optional<std::string> parse(const std::vector<std::string>& args, TCliOptions& opt, bool& helpOrVersion)
{
    bool options = true; // until "--"
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (!options) {
            if (opt.command.empty())
                opt.command = a;
            else
                opt.operands.push_back(a);
            continue;
        }
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            helpOrVersion = true;
            return std::nullopt;
        }
        if (a == "--version") {
            std::cout << kProgName << " ver. " << kProgVersion << '\n';
            helpOrVersion = true;
            return std::nullopt;
        }
        if (a == "-q" || a == "--quiet") {
            opt.quiet = true;
        } else if (a == "--no-images") {
            opt.noImages = true;
        } else if (a == "--decimal") {
            const auto v = value();
            if (!v || (*v != "." && *v != ","))
                return "--decimal takes \".\" or \",\"";
            opt.decimal = (*v)[0];
        } else if (a == "--image-type") {
            const auto v = value();
            if (!v || v->empty())
                return a + " takes a value";
            opt.imageType = *v;
            if (opt.imageType[0] == '.')
                opt.imageType.erase(0, 1);
            if (opt.imageType.find_first_of("./\\") != std::string::npos || !IsSupportedImageType("x." + opt.imageType))
                return "the image writer does not support the type '" + opt.imageType + "'";
        } else if (a == "--threads") {
            const auto v = value();
            const auto n = v ? ParseInt(*v) : std::nullopt;
            if (!n || *n < 1 || *n > 256)
                return std::string("--threads takes a number from 1 to 256");
            opt.threads = static_cast<unsigned>(*n);
        } else if (a == "-o" || a == "--out" || a == "--settings" || a == "--dx" || a == "--dy" || a == "--size") {
            const auto v = value();
            if (!v || v->empty())
                return a + " takes a value";
            if (a == "-o" || a == "--out")
                opt.out = *v;
            else if (a == "--settings")
                opt.settings = *v;
            else if (a == "--dx")
                opt.dx = *v;
            else if (a == "--dy")
                opt.dy = *v;
            else
                opt.size = *v;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option '" + a + "'";
        } else if (opt.command.empty()) {
            opt.command = a;
        } else {
            opt.operands.push_back(a);
        }
    }
    if (opt.command.empty())
        return std::string("no command given");
    const std::size_t operands = opt.command == "info" || opt.command == "consensus" ? 1u
        : opt.command == "target" || opt.command == "targets"                        ? 2u
                                                                                     : 0u;
    if (operands == 0)
        return "unknown command '" + opt.command + "'";
    if (opt.operands.size() != operands)
        return opt.command + (operands == 1 ? " takes one landmark file" : " takes two landmark files");
    if (opt.command != "info" && opt.out.empty())
        return opt.command + " needs an output folder (-o DIR)";
    if (opt.dx && !ParseInt(*opt.dx))
        return std::string("--dx takes an integer");
    if (opt.dy && !ParseInt(*opt.dy))
        return std::string("--dy takes an integer");
    return std::nullopt;
}

// --size is written with the decimal character of the run: --decimal, else
// the settings file's, else a period.
std::optional<std::string> checkSize(const TCliOptions& opt)
{
    if (!opt.size)
        return std::nullopt;
    const char decimal = opt.decimal ? *opt.decimal
        : opt.settings.empty()       ? '.'
                                     : SettingsDecimalChar(TIniFile(CleanPath(opt.settings)));
    const auto f = ParseFloat(*opt.size, decimal);
    if (!f)
        return "--size takes a number written with the decimal character \"" + std::string(1, decimal) + "\"";
    if (const auto bad = CheckSizeFactor(*f))
        return "--size: " + *bad;
    return std::nullopt;
}

// The image adjustments, as the "Image adjustments ..." dialog takes them
// (checked when the arguments were read).
void applyAdjustments(const TCliOptions& opt, TVekoraCore& core)
{
    TWorkspace& ws = core.ws;
    const std::string x = opt.dx.value_or(std::to_string(ws.DeltaX));
    const std::string y = opt.dy.value_or(std::to_string(ws.DeltaY));
    const std::string size = opt.size.value_or(FormatGeneral(ws.SizeFactor, DecimalSeparator()));
    if (const auto error = core.SetImageAdjustments(x, y, size))
        core.ui().ErrorMessage(*error);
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

class TCliRun {
public:
    TCliRun(const TCliOptions& options) : opt(options), core(ui), log(reportHeader())
    {
        core.ws.ReportProc = [this](const std::string& line) {
            log.add(line);
            if (!opt.quiet)
                for (const auto& l : PlainReportLines(line))
                    ui.printLine(l);
        };
    }

    int run();

private:
    bool loaded() const { return core.ws.Data && !core.ws.Data->empty(); }
    // Runs one save command with its dialog answered; true when it wrote.
    bool save(void (TVekoraCore::*command)(), const std::string& name);
    bool writeReport();
    // The program's close steps (the settings saved), then the exit status.
    int close(bool ok);

    const TCliOptions& opt;
    TCliUserInterface ui;
    TVekoraCore core;
    TReportLog log;
    std::filesystem::path out;
};

bool TCliRun::save(void (TVekoraCore::*command)(), const std::string& name)
{
    const std::size_t errors = ui.errors.size();
    ui.saveFiles = {(out / name).string()};
    (core.*command)();
    return ui.errors.size() == errors;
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

int TCliRun::run()
{
    TStartup startup;
    startup.settingsFile = opt.settings;
    const std::size_t before = ui.errors.size();
    core.FormCreate(startup);
    // a settings file that cannot be read or written fails the run, which
    // goes on all the same, as the program does
    bool ok = ui.errors.size() == before;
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
        core.PageControlChange(1);
    else if (opt.command == "targets")
        core.PageControlChange(2);
    core.imageThreads = opt.threads;

    ui.files = {opt.operands[0]};
    core.OpenButtonClick();
    ok = loaded() && ok;
    if (ok && opt.command != "info") {
        const std::size_t errors = ui.errors.size();
        applyAdjustments(opt, core);
        ok = ui.errors.size() == errors;
    }
    const bool images = ok && core.ws.Data->AnyImages() && !opt.noImages;
    if (ok && opt.command == "consensus") {
        core.GPAActionExecute();
        ok = core.ws.RefConfig && core.ws.AlignedData;
    } else if (ok && opt.command == "target") {
        ui.files = {opt.operands[1]};
        core.OpenTargetActionExecute();
        ok = static_cast<bool>(core.ws.RefConfig);
        if (ok) {
            core.ProcrustesFitTargetActionExecute();
            ok = static_cast<bool>(core.ws.AlignedData);
        }
    } else if (ok && opt.command == "targets") {
        ui.files = {opt.operands[1]};
        const std::size_t errors = ui.errors.size();
        core.OpenEstimatesActionExecute();
        ok = core.ws.EstimatedConfigsData && ui.errors.size() == errors;
    }
    const std::string type = "." + opt.imageType;
    if (ok && (opt.command == "consensus" || opt.command == "target")) {
        ok = save(&TVekoraCore::SaveConsensusClick, "consensus.vek") && ok;
        ok = save(&TVekoraCore::SaveAlignedClick, "aligned.vek") && ok;
        ok = save(&TVekoraCore::SaveAlignedClick, "aligned.qmx") && ok;
        if (ok && images) {
            core.UnwarpImagesActionExecute();
            ok = core.ws.UnwarpedPictures && core.ws.UnwarpedPictures->Count() == core.ws.nSpec;
            if (ok)
                ok = save(&TVekoraCore::SaveAllUnwarpedClick, "unw" + type);
            if (ok) {
                core.AverageImagesActionExecute();
                ok = static_cast<bool>(core.ws.AverageBitmap);
            }
            if (ok) {
                const std::size_t errors = ui.errors.size();
                std::string written;
                ui.saveFiles = {(out / ("average" + type)).string()};
                ok = core.SaveImageDialog(*core.ws.AverageBitmap, written) && ui.errors.size() == errors;
            }
        }
    } else if (ok && opt.command == "targets" && images) {
        const std::size_t errors = ui.errors.size();
        core.EstimateImagesActionExecute();
        ok = ui.errors.size() == errors && core.ws.EstimatedPictures
            && core.ws.EstimatedPictures->Count() == core.ws.EstimatedConfigsData->Count();
        if (ok) {
            ui.imageFileName = "est" + type;
            ok = save(&TVekoraCore::SaveEstimatesClick, "estimates.vek");
        }
    }
    if (opt.command != "info")
        ok = writeReport() && ok;
    return close(ok);
}

int TCliRun::close(bool ok)
{
    const std::size_t errors = ui.errors.size();
    if (core.FormCloseQuery())
        core.FormClose();
    ok = ui.errors.size() == errors && ok;
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "Cannot write the report to standard output\n";
        ok = false;
    }
    return ok ? 0 : 1;
}

} // namespace

int RunCli(int argc, char** argv)
{
    TCliOptions opt;
    bool helpOrVersion = false;
    if (const auto error = parse(std::vector<std::string>(argv + 1, argv + argc), opt, helpOrVersion))
        return usageError(*error);
    if (helpOrVersion)
        return 0;
    if (const auto error = checkSize(opt))
        return usageError(*error);
    TCliRun run(opt);
    return run.run();
}

} // namespace vek
