#include "cli/cliargs.h"

#include "app/vekoracore.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "imaging/imagefiles.h"
#include "model/numfmt.h"
#include "plot/options.h"

namespace vek {

const char* const kCliUsage = "Usage:\n"
                              "  vekora-cli [OPTIONS] info DATA\n"
                              "  vekora-cli [OPTIONS] consensus DATA -o DIR\n"
                              "  vekora-cli [OPTIONS] target DATA TARGET -o DIR\n"
                              "  vekora-cli [OPTIONS] targets DATA TARGETS -o DIR\n"
                              "  vekora-cli [OPTIONS] check DATA -o DIR\n"
                              "  vekora-cli [OPTIONS] pca DATA -o DIR\n"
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
                              "  check       \"Data ...\" on DATA, then the study check of \"Check study ...\":\n"
                              "              writes DIR/check.csv and prints the specimens it flags\n"
                              "  pca         as consensus, then the shape variation: writes pca-scores.csv,\n"
                              "              pca-variance.csv, pca-shapes.vek and with images pcJ-minus.png,\n"
                              "              pcJ-plus.png and pcJ-morph.gif for J = 1 .. --pcs\n"
                              "Then they write into DIR: report.txt; consensus.vek, aligned.vek and\n"
                              "aligned.qmx (consensus, target); with images unw01.PNG ... and average.png\n"
                              "(consensus, target) or estimates.vek and est_001.PNG ... (targets).\n"
                              "With --sd and --coverage also sd.png and coverage.png (consensus, target).\n"
                              "\n"
                              "Options:\n"
                              "  -o, --out DIR    output folder (created when missing); not for info\n"
                              "  --decimal C      the decimal character, \".\" or \",\" (default \".\")\n"
                              "  --dx N, --dy N   image adjustments: shift in pixels (integers, default 0)\n"
                              "  --size F         image adjustment: magnification (default 1)\n"
                              "  --image-type T   type of the images written: png, jpg, tif, bmp, ... (default png)\n"
                              "  --no-images      stop after the superimposition even when the data name images\n"
                              "  --threads N      worker threads for the images (default: all cores)\n"
                              "  --memory MB      memory the unwarped and estimated images may keep; the rest\n"
                              "                   goes compressed to a temporary file (default: the settings'\n"
                              "                   Config/ImageMemoryMB, else a quarter of the machine's)\n"
                              "  --settings FILE  read and write this settings file as the program does\n"
                              "  -q, --quiet      do not print the report\n"
                              "  --plots          also save the plot windows' images: plot-consensus.png,\n"
                              "                   plot-specimen-001.png ..., plot-unwarped-001.png ...,\n"
                              "                   plot-average.png, plot-estimated-001.png ...,\n"
                              "                   plot-estimate-image-001.png ...\n"
                              "  --plot-size WxH  size of the consensus plot in pixels (default 800x600)\n"
                              "  --points, --vectors  check \"Points\", \"Vectors\" in the consensus plot\n"
                              "  --sd             also write the standard deviation image, sd.<type>\n"
                              "  --coverage       also write the coverage image, coverage.<type>\n"
                              "  --covered-average  average each pixel over the images that cover it\n"
                              "                   (\"Average covered pixels only\")\n"
                              "  --pcs N          pca: components with shapes and images (default 3)\n"
                              "  --pc-range S     pca: their ends, in standard deviations (default 2)\n"
                              "  --frames F       pca: frames of each animation, odd (default 21)\n"
                              "  --groups FILE    pca: CSV of the specimens' groups (ID or number, group);\n"
                              "                   adds the Group column and, with images, average-GROUP.png\n"
                              "                   and mean-GROUP.png\n"
                              "  -h, --help       print this help\n"
                              "  --version        print the program's version\n"
                              "  --               what follows are commands and files, not options\n"
                              "\n"
                              "The report goes to standard output, every message the program would show\n"
                              "in a box to standard error. An interrupt (Ctrl+C, SIGTERM) stops the step\n"
                              "that runs at its next row or specimen; a second one quits at once. Exit\n"
                              "status: 0 when every step ran and every file was written, 1 when a step\n"
                              "failed or was stopped, 2 for a usage error.\n";

namespace {

// "800x600": both numbers from 1, for a canvas the image pipeline can hold.
bool parsePlotSize(const std::string& text, TCliOptions& opt)
{
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    const auto w = ParseInt(text.substr(0, x));
    const auto h = ParseInt(text.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > 32767 || *h > 32767 || static_cast<std::int64_t>(*w) * *h > MaxImagePixels)
        return false;
    opt.plotWidth = *w;
    opt.plotHeight = *h;
    return true;
}

// Reads the options and operands; a usage error's text, or nothing when
// they are sound (or ask for help or the version: `kind` says so).
std::optional<std::string> parse(const std::vector<std::string>& args, TCliOptions& opt, TCliArgs::TKind& kind)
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
            kind = TCliArgs::TKind::Help;
            return std::nullopt;
        }
        if (a == "--version") {
            kind = TCliArgs::TKind::Version;
            return std::nullopt;
        }
        if (a == "-q" || a == "--quiet") {
            opt.quiet = true;
        } else if (a == "--no-images") {
            opt.noImages = true;
        } else if (a == "--plots") {
            opt.plots = true;
        } else if (a == "--points") {
            opt.points = true;
        } else if (a == "--vectors") {
            opt.vectors = true;
        } else if (a == "--sd") {
            opt.sd = true;
        } else if (a == "--coverage") {
            opt.coverage = true;
        } else if (a == "--covered-average") {
            opt.coveredAverage = true;
        } else if (a == "--plot-size") {
            const auto v = value();
            if (!v || !parsePlotSize(*v, opt))
                return "--plot-size takes WIDTHxHEIGHT in pixels, e.g. 800x600";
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
        } else if (a == "--memory") {
            const auto v = value();
            const auto n = v ? ParseInt(*v) : std::nullopt;
            if (!n || *n < 1)
                return std::string("--memory takes a number of MB from 1");
            opt.memoryMB = *n;
        } else if (a == "--pcs") {
            const auto v = value();
            const auto n = v ? ParseInt(*v) : std::nullopt;
            opt.pcaOptions = true;
            if (!n || *n < 1)
                return std::string("--pcs takes a number of components from 1");
            opt.pcs = *n;
        } else if (a == "--frames") {
            const auto v = value();
            const auto n = v ? ParseInt(*v) : std::nullopt;
            opt.pcaOptions = true;
            if (!n || !TShapeVariationOptions::CheckFrames(*n).empty())
                return "--frames takes an odd number from " + std::to_string(TShapeVariationOptions::MinFrames) + " to "
                    + std::to_string(TShapeVariationOptions::MaxFrames);
            opt.frames = *n;
        } else if (a == "--pc-range") {
            const auto v = value();
            const auto f = v ? ParseFloat(*v, '.') : std::nullopt;
            opt.pcaOptions = true;
            if (!f || !TShapeVariationOptions::CheckEndSds(*f).empty())
                return std::string("--pc-range takes a number of standard deviations from 0.1 to 3");
            opt.pcRange = *f;
        } else if (a == "--groups") {
            const auto v = value();
            if (!v || v->empty())
                return a + " takes a value";
            opt.groups = *v;
            opt.pcaOptions = true;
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
    const std::size_t operands
        = opt.command == "info" || opt.command == "consensus" || opt.command == "check" || opt.command == "pca" ? 1u
        : opt.command == "target" || opt.command == "targets"                                                   ? 2u
                                                                                                                : 0u;
    if (operands == 0)
        return "unknown command '" + opt.command + "'";
    if (opt.operands.size() != operands)
        return opt.command + (operands == 1 ? " takes one landmark file" : " takes two landmark files");
    if (opt.command != "info" && opt.out.empty())
        return opt.command + " needs an output folder (-o DIR)";
    if ((opt.sd || opt.coverage || opt.coveredAverage)
        && ((opt.command != "consensus" && opt.command != "target") || opt.noImages))
        return std::string("--sd, --coverage and --covered-average are for the images of consensus and target");
    if (opt.pcaOptions && opt.command != "pca")
        return std::string("--pcs, --pc-range, --frames and --groups are for pca");
    if (opt.dx && !ParseInt(*opt.dx))
        return std::string("--dx takes an integer");
    if (opt.dy && !ParseInt(*opt.dy))
        return std::string("--dy takes an integer");
    return std::nullopt;
}

// --size is written with the decimal character of the run.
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

} // namespace

TCliArgs ParseCliArgs(const std::vector<std::string>& args)
{
    TCliArgs result;
    auto error = parse(args, result.options, result.kind);
    if (!error && result.kind == TCliArgs::TKind::Run)
        error = checkSize(result.options);
    if (error) {
        result.kind = TCliArgs::TKind::UsageError;
        result.error = *error;
    }
    return result;
}

} // namespace vek
