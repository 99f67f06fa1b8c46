/*
 * Turns the command-line arguments into a TCliArgs in three steps. readOptions walks the arguments
 * and looks each one up in the kOptions table: it either sets a bool switch or passes the next
 * argument to a take function, which checks the value and stores it; arguments that are not
 * options are kept as words. checkCommand matches the first word against kCommands and checks the
 * file count, the output folder and which options the command allows. checkSize runs last because
 * it needs the decimal character from --decimal or from the settings file. Any error text makes
 * the result a usage error, and help or version ends parsing at once.
 */
#include "cli/cliargs.h"

#include "app/vekoracore.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "imaging/imagefiles.h"
#include "model/numfmt.h"
#include "plot/options.h"

namespace vek {

// The help text is written by hand; what parsing accepts comes only from kOptions and kCommands,
// so an option added to the table must also be added here.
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
    // The first x or X splits width from height, so "800x600" gives "800" and "600"; text without
    // a separator is refused.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    const auto w = ParseInt(text.substr(0, x));
    const auto h = ParseInt(text.substr(x + 1));
    // The product is computed in 64 bits and compared with MaxImagePixels; for example 800x600 is
    // 480000 pixels. Each side is also limited to 1..32767.
    if (!w || !h || *w < 1 || *h < 1 || *w > 32767 || *h > 32767 || static_cast<std::int64_t>(*w) * *h > MaxImagePixels)
        return false;
    // Both sizes are stored only after every check passes, so a refused value leaves the options
    // as they were.
    opt.plotWidth = *w;
    opt.plotHeight = *h;
    return true;
}

// The value after an option; none when the arguments end.
using TValue = std::optional<std::string>;
// What an option does with its value: a usage error, or nothing when taken.
using TTake = std::optional<std::string> (*)(const std::string& option, const TValue& value, TCliOptions& opt);

// A value kept as typed; it must be there and not empty.
template <typename T> std::optional<std::string> takeText(const std::string& option, const TValue& value, T& into)
{
    // A missing value (the arguments ended) and an empty one give the same error.
    if (!value || value->empty())
        return option + " takes a value";
    into = *value;
    return std::nullopt;
}

// The option that keeps its value, as typed, in `Field`.
template <auto Field> std::optional<std::string> takeTextOf(const std::string& a, const TValue& v, TCliOptions& o)
{
    // Field is a pointer to a member of TCliOptions, so the one template serves -o, --settings,
    // --dx, --dy and --size. --dx, --dy and --size are kept as text here and checked later in
    // checkCommand and checkSize.
    return takeText(a, v, o.*Field);
}

std::optional<std::string> takePlotSize(const std::string&, const TValue& value, TCliOptions& opt)
{
    // parsePlotSize is reached only when a value exists; both failure cases give one message.
    if (!value || !parsePlotSize(*value, opt))
        return "--plot-size takes WIDTHxHEIGHT in pixels, e.g. 800x600";
    return std::nullopt;
}

std::optional<std::string> takeDecimal(const std::string&, const TValue& value, TCliOptions& opt)
{
    if (!value || (*value != "." && *value != ","))
        return "--decimal takes \".\" or \",\"";
    // The value is exactly "." or ",", so its first character is the decimal character.
    opt.decimal = (*value)[0];
    return std::nullopt;
}

std::optional<std::string> takeImageType(const std::string& option, const TValue& value, TCliOptions& opt)
{
    // takeText has already refused an empty value, so reading imageType[0] below is within the
    // string.
    if (const auto error = takeText(option, value, opt.imageType))
        return error;
    // A leading dot is dropped, so ".jpg" and "jpg" are read the same.
    if (opt.imageType[0] == '.')
        opt.imageType.erase(0, 1);
    // After the dot is stripped, any remaining dot or path separator is refused. The type is then
    // tested by asking whether a file named "x." plus the type, such as "x.jpg", is a supported
    // image.
    if (opt.imageType.find_first_of("./\\") != std::string::npos || !IsSupportedImageType("x." + opt.imageType))
        return "the image writer does not support the type '" + opt.imageType + "'";
    return std::nullopt;
}

std::optional<std::string> takeThreads(const std::string&, const TValue& value, TCliOptions& opt)
{
    // A missing value becomes nullopt, so the range check below handles both cases.
    const auto n = value ? ParseInt(*value) : std::nullopt;
    if (!n || *n < 1 || *n > 256)
        return std::string("--threads takes a number from 1 to 256");
    // Values from 1 to 256 are accepted; the cast to unsigned is made only after the range check.
    opt.threads = static_cast<unsigned>(*n);
    return std::nullopt;
}

std::optional<std::string> takeMemory(const std::string&, const TValue& value, TCliOptions& opt)
{
    // There is no upper limit here, only a minimum of 1 MB.
    const auto n = value ? ParseInt(*value) : std::nullopt;
    if (!n || *n < 1)
        return std::string("--memory takes a number of MB from 1");
    opt.memoryMB = *n;
    return std::nullopt;
}

// The options of pca; each marks that one was given.
std::optional<std::string> takeComponents(const std::string&, const TValue& value, TCliOptions& opt)
{
    const auto n = value ? ParseInt(*value) : std::nullopt;
    // The flag is set before the value is checked; checkCommand uses it to reject the pca options
    // with other commands.
    opt.pcaOptions = true;
    if (!n || *n < 1)
        return std::string("--pcs takes a number of components from 1");
    opt.pcs = *n;
    return std::nullopt;
}

std::optional<std::string> takeFrames(const std::string&, const TValue& value, TCliOptions& opt)
{
    const auto n = value ? ParseInt(*value) : std::nullopt;
    opt.pcaOptions = true;
    // The frame count is checked by TShapeVariationOptions::CheckFrames, where an empty result
    // means the value is accepted. The message takes its bounds from the same class.
    if (!n || !TShapeVariationOptions::CheckFrames(*n).empty())
        return "--frames takes an odd number from " + std::to_string(TShapeVariationOptions::MinFrames) + " to "
            + std::to_string(TShapeVariationOptions::MaxFrames);
    opt.frames = *n;
    return std::nullopt;
}

std::optional<std::string> takeRange(const std::string&, const TValue& value, TCliOptions& opt)
{
    // The range is always parsed with '.', whatever --decimal says. --size, by contrast, follows
    // the decimal character of the run.
    const auto f = value ? ParseFloat(*value, '.') : std::nullopt;
    opt.pcaOptions = true;
    // The message states 0.1 to 3, but the check itself is CheckEndSds; an empty result means the
    // value is accepted.
    if (!f || !TShapeVariationOptions::CheckEndSds(*f, '.').empty())
        return std::string("--pc-range takes a number of standard deviations from 0.1 to 3");
    opt.pcRange = *f;
    return std::nullopt;
}

std::optional<std::string> takeGroups(const std::string& option, const TValue& value, TCliOptions& opt)
{
    // The flag is set even when the value is missing, just as for the other pca options.
    opt.pcaOptions = true;
    return takeText(option, value, opt.groups);
}

// One option: its names, and either the switch it sets or what it does with
// the value that follows it.
struct TOptionRule {
    // The long name is used on every lookup, so each entry must have one.
    const char* shortName; // none: only the long one
    // Long names are matched exactly; there is no "--name=value" form.
    const char* longName;
    // Each entry in kOptions sets exactly one of flag and take. With a flag, no value is read.
    bool TCliOptions::*flag;
    // A take function receives the option as typed, which lets takeText name it in its error
    // message.
    TTake take;
};

// clang-format off
const TOptionRule kOptions[] = {
    {"-q",    "--quiet",           &TCliOptions::quiet,          nullptr},
    {nullptr, "--no-images",       &TCliOptions::noImages,       nullptr},
    {nullptr, "--plots",           &TCliOptions::plots,          nullptr},
    {nullptr, "--points",          &TCliOptions::points,         nullptr},
    {nullptr, "--vectors",         &TCliOptions::vectors,        nullptr},
    {nullptr, "--sd",              &TCliOptions::sd,             nullptr},
    {nullptr, "--coverage",        &TCliOptions::coverage,       nullptr},
    {nullptr, "--covered-average", &TCliOptions::coveredAverage, nullptr},
    {nullptr, "--plot-size",       nullptr, &takePlotSize},
    {nullptr, "--decimal",         nullptr, &takeDecimal},
    {nullptr, "--image-type",      nullptr, &takeImageType},
    {nullptr, "--threads",         nullptr, &takeThreads},
    {nullptr, "--memory",          nullptr, &takeMemory},
    {"-o",    "--out",             nullptr, &takeTextOf<&TCliOptions::out>},
    {nullptr, "--settings",        nullptr, &takeTextOf<&TCliOptions::settings>},
    {nullptr, "--dx",              nullptr, &takeTextOf<&TCliOptions::dx>},
    {nullptr, "--dy",              nullptr, &takeTextOf<&TCliOptions::dy>},
    {nullptr, "--size",            nullptr, &takeTextOf<&TCliOptions::size>},
    {nullptr, "--pcs",             nullptr, &takeComponents},
    {nullptr, "--frames",          nullptr, &takeFrames},
    {nullptr, "--pc-range",        nullptr, &takeRange},
    {nullptr, "--groups",          nullptr, &takeGroups},
};

// The commands, with the number of landmark files each takes.
struct TCommandRule {
    // The command value that goes into the options, and the name CliCommandName returns for it.
    TCliCommand command;
    std::string_view name;
    // The exact number of files that must follow the command name.
    std::size_t operands;
};
// The order here is the order in which findCommand and CliCommandName search. A command missing
// from this table is unknown to the parser.
constexpr TCommandRule kCommands[] = {
    {TCliCommand::Info,      "info",      1},
    {TCliCommand::Consensus, "consensus", 1},
    {TCliCommand::Target,    "target",    2},
    {TCliCommand::Targets,   "targets",   2},
    {TCliCommand::Check,     "check",     1},
    {TCliCommand::Pca,       "pca",       1},
};
// clang-format on

const TOptionRule* findOption(const std::string& a)
{
    // This is a linear search over the table; the first entry whose short or long name equals the
    // argument wins.
    for (const TOptionRule& rule : kOptions)
        if ((rule.shortName && a == rule.shortName) || a == rule.longName)
            return &rule;
    return nullptr;
}

const TCommandRule* findCommand(const std::string& name)
{
    // Command names are compared exactly, so "Info" is not a command.
    for (const TCommandRule& rule : kCommands)
        if (rule.name == name)
            return &rule;
    return nullptr;
}

// Reads the options; the words that are not options (the command and its
// files) go to `words`. A usage error's text, or nothing when they are sound
// (or ask for help or the version: `kind` says so).
std::optional<std::string> readOptions(
    const std::vector<std::string>& args, TCliOptions& opt, std::vector<std::string>& words, TCliArgs::TKind& kind)
{
    // After "--", every argument is a word, including "-h" or text that looks like an option.
    bool options = true; // until "--"
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // This branch is taken only after "--" has been seen.
        if (!options) {
            words.push_back(a);
            continue;
        }
        // "--" is consumed here and is not kept as a word.
        if (a == "--") {
            options = false;
        } else if (a == "-h" || a == "--help") {
            // Help returns at once, so later arguments are not checked. An error in an earlier
            // argument has already returned, so it is still reported.
            kind = TCliArgs::TKind::Help;
            return std::nullopt;
        } else if (a == "--version") {
            kind = TCliArgs::TKind::Version;
            return std::nullopt;
        } else if (const TOptionRule* rule = findOption(a)) {
            // A switch can be given more than once; each use sets it to true again.
            if (rule->flag) {
                opt.*(rule->flag) = true;
                continue;
            }
            // The next argument is consumed as the value even when it starts with "-". For
            // example, "-o --quiet" makes "--quiet" the output folder. When no argument is left,
            // the take function receives nullopt.
            const TValue value = i + 1 < args.size() ? TValue(args[++i]) : std::nullopt;
            // The first take function that fails ends the read, and its message becomes the usage
            // error.
            if (auto error = rule->take(a, value, opt))
                return error;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is not treated as an option; it falls through and becomes a word.
            return "unknown option '" + a + "'";
        } else {
            // Words keep their order: the command first, then its files.
            words.push_back(a);
        }
    }
    return std::nullopt;
}

// The command and its files, and the options that hold only for some
// commands.
std::optional<std::string> checkCommand(const std::vector<std::string>& words, TCliOptions& opt)
{
    // This is reached when the arguments held only options, or nothing at all.
    if (words.empty())
        return std::string("no command given");
    // Only the first word is taken as the command; all later words are its files.
    const TCommandRule* rule = findCommand(words[0]);
    if (!rule)
        return "unknown command '" + words[0] + "'";
    opt.command = rule->command;
    // The files are stored before the count is checked.
    opt.operands.assign(words.begin() + 1, words.end());
    const std::string name(rule->name);
    // The file count must match exactly, so "target" with one file or "info" with two is refused.
    if (opt.operands.size() != rule->operands)
        return name + (rule->operands == 1 ? " takes one landmark file" : " takes two landmark files");
    // Only info may run without -o. The folder is not checked here.
    if (opt.command != TCliCommand::Info && opt.out.empty())
        return name + " needs an output folder (-o DIR)";
    // Only consensus and target build averages, so --sd, --coverage and --covered-average are
    // refused with other commands and with --no-images.
    const bool averages = opt.command == TCliCommand::Consensus || opt.command == TCliCommand::Target;
    if ((opt.sd || opt.coverage || opt.coveredAverage) && (!averages || opt.noImages))
        return std::string("--sd, --coverage and --covered-average are for the images of consensus and target");
    if (opt.pcaOptions && opt.command != "pca")
        return std::string("--pcs, --pc-range, --frames and --groups are for pca");
    // --dx and --dy must be integers. Their text stays in the options and is not replaced by the
    // number.
    if (opt.dx && !ParseInt(*opt.dx))
        return std::string("--dx takes an integer");
    if (opt.dy && !ParseInt(*opt.dy))
        return std::string("--dy takes an integer");
    return std::nullopt;
}

// --size is written with the decimal character of the run.
std::optional<std::string> checkSize(const TCliOptions& opt)
{
    // Without --size, there is nothing to check and no settings file is read.
    if (!opt.size)
        return std::nullopt;
    // The decimal character is chosen in this order: --decimal first, then the settings file named
    // by --settings, then '.'. The settings file is read here only to find this character.
    const char decimal = opt.decimal ? *opt.decimal
        : opt.settings.empty()       ? '.'
                                     : SettingsDecimalChar(TIniFile(CleanPath(opt.settings)));
    // For example, "1,5" is accepted only when the run's decimal character is ','.
    const auto f = ParseFloat(*opt.size, decimal);
    if (!f)
        return "--size takes a number written with the decimal character \"" + std::string(1, decimal) + "\"";
    // CheckSizeFactor returns an error text, or nothing when the factor is accepted.
    if (const auto bad = CheckSizeFactor(*f))
        return "--size: " + *bad;
    return std::nullopt;
}

} // namespace

// This searches the same table the parser uses; an empty view means the command is not in
// kCommands.
std::string_view CliCommandName(TCliCommand command)
{
    // Each command appears once in kCommands, so the first match is the only one.
    for (const TCommandRule& rule : kCommands)
        if (rule.command == command)
            return rule.name;
    return {};
}

TCliArgs ParseCliArgs(const std::vector<std::string>& args)
{
    // The kind is written only by readOptions (help or version) and by a failed check below.
    TCliArgs result;
    std::vector<std::string> words;
    // Options and words are read first; no command check happens until every argument has been
    // read.
    auto error = readOptions(args, result.options, words, result.kind);
    // For help or version, readOptions has left a kind other than Run, so the command and size
    // checks are skipped.
    if (!error && result.kind == TCliArgs::TKind::Run)
        error = checkCommand(words, result.options);
    // checkSize runs after checkCommand, so a command error is reported before any settings file
    // is read for --size.
    if (!error && result.kind == TCliArgs::TKind::Run)
        error = checkSize(result.options);
    if (error) {
        // On an error, options filled in before the error stay in the result; only the kind and
        // the error text mark it as a failure.
        result.kind = TCliArgs::TKind::UsageError;
        result.error = *error;
    }
    return result;
}

} // namespace vek
