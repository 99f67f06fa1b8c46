/*
 * Checks ParseCliArgs against argument lists. Each call gives a TCliArgs whose kind is Run, Help,
 * Version or UsageError, with the parsed options and, on a usage error, its exact message. Most
 * tests walk a table of cases and print the argument list with each failure. Options may stand
 * before, between or after the command and its operands, and "--" ends option reading.
 * TCommaSettings writes a settings file whose decimal character is a comma; with it the tests show
 * that --size is read with the file's decimal character unless --decimal overrides it.
 */
#include "cli/cliargs.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

using namespace vek;

namespace {

using TKind = TCliArgs::TKind;

// A settings file whose decimal character is a comma.
struct TCommaSettings {
    // dir is declared before path so that path's initialiser sees a directory that already exists;
    // the directory and the file are removed when the object dies.
    QTemporaryDir dir;
    std::string path = dir.path().toStdString() + "/Vekora.ini";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before any test reads it.
    TCommaSettings() { std::ofstream(path) << "[Config]\nDecimalChar=,\n"; }
};

} // namespace

TEST(CliArgs, SoundArgumentLists)
{
    struct Case {
        std::vector<std::string> args;
        TKind kind;
        std::string command;
        std::vector<std::string> operands;
    };
    // The values of -o and --out never count as operands, and -3 after --dx is taken as a value.
    // "--help" ends reading, so the later --bogus goes unreported, while --version wins even after
    // the command.
    const Case cases[] = {
        {{"info", "d.vek"}, TKind::Run, "info", {"d.vek"}},
        {{"info", "-"}, TKind::Run, "info", {"-"}}, // a lone dash is a name
        {{"consensus", "d.vek", "-o", "out"}, TKind::Run, "consensus", {"d.vek"}},
        {{"--out", "o", "target", "d.vek", "t.vek"}, TKind::Run, "target", {"d.vek", "t.vek"}},
        {{"targets", "d.vek", "--out", "o", "t.vek"}, TKind::Run, "targets", {"d.vek", "t.vek"}},
        {{"--", "info", "-d.vek"}, TKind::Run, "info", {"-d.vek"}},
        {{"-q", "info", "--", "-d.vek"}, TKind::Run, "info", {"-d.vek"}},
        {{"pca", "d.vek", "-o", "out"}, TKind::Run, "pca", {"d.vek"}},
        {{"--help"}, TKind::Help, "", {}},
        {{"-q", "-h", "--bogus"}, TKind::Help, "", {}}, // what follows is not read
        {{"info", "--version"}, TKind::Version, "", {}},
    };
    // Only Run cases check the command and operands; the other kinds leave them unchecked.
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.args);
        const TCliArgs a = ParseCliArgs(c.args);
        // The parser's error text is appended so that a wrong kind shows why the list was refused.
        EXPECT_EQ(a.kind, c.kind) << what << ": " << a.error;
        if (c.kind == TKind::Run) {
            EXPECT_EQ(a.options.command, c.command) << what;
            EXPECT_EQ(a.options.operands, c.operands) << what;
        }
    }
}

TEST(CliArgs, EveryOptionTakesItsValue)
{
    // Every value-taking option is given before the command. ".JPG" comes back as "JPG" with its
    // dot dropped and its case kept. "1,5" passes as the size because --decimal , comes earlier in
    // the list.
    const TCliArgs a = ParseCliArgs({"-q", "--no-images", "--threads", "3", "--image-type", ".JPG", "--decimal", ",",
        "--dx", "-3", "--dy", "4", "--size", "1,5", "--settings", "s.ini", "consensus", "d.vek", "-o", "out"});
    ASSERT_EQ(a.kind, TKind::Run) << a.error;
    const TCliOptions& o = a.options;
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.noImages);
    EXPECT_EQ(o.threads, 3u);
    EXPECT_EQ(o.imageType, "JPG");
    EXPECT_EQ(o.decimal, ',');
    EXPECT_EQ(o.dx, "-3");
    EXPECT_EQ(o.dy, "4");
    EXPECT_EQ(o.size, "1,5");
    EXPECT_EQ(o.settings, "s.ini");
    EXPECT_EQ(o.out, "out");
    EXPECT_FALSE(o.plots);

    // The plot size separator may be a capital X: "300X200" gives 300 wide by 200 high.
    const TCliOptions p
        = ParseCliArgs({"--plots", "--plot-size", "300X200", "--points", "--vectors", "targets", "d", "t", "-o", "o"})
              .options;
    EXPECT_TRUE(p.plots && p.points && p.vectors);
    EXPECT_EQ(p.plotWidth, 300);
    EXPECT_EQ(p.plotHeight, 200);

    // These flags are still taken when they follow the operands.
    const TCliOptions spread
        = ParseCliArgs({"--sd", "target", "d", "t", "--coverage", "--covered-average", "-o", "o"}).options;
    EXPECT_TRUE(spread.sd && spread.coverage && spread.coveredAverage);

    const TCliOptions defaults = ParseCliArgs({"info", "d.vek"}).options;
    // These options are unset by default, so each tests false.
    EXPECT_FALSE(defaults.quiet || defaults.noImages || defaults.decimal || defaults.dx || defaults.size);
    EXPECT_EQ(defaults.imageType, "png");
    EXPECT_EQ(defaults.threads, 0u);
    EXPECT_FALSE(defaults.plots || defaults.points || defaults.vectors);
    EXPECT_FALSE(defaults.sd || defaults.coverage || defaults.coveredAverage);
    EXPECT_EQ(defaults.plotWidth, 800);
    EXPECT_EQ(defaults.plotHeight, 600);
}

TEST(CliArgs, ThePcaOptions)
{
    const TCliOptions o = ParseCliArgs(
        {"pca", "d.vek", "--pcs", "5", "--pc-range", "1.5", "--frames", "9", "--groups", "g.csv", "-o", "o"})
                              .options;
    EXPECT_EQ(o.pcs, 5);
    EXPECT_EQ(o.pcRange, 1.5);
    EXPECT_EQ(o.frames, 9);
    EXPECT_EQ(o.groups, "g.csv");
    const TCliOptions defaults = ParseCliArgs({"pca", "d.vek", "-o", "o"}).options;
    EXPECT_EQ(defaults.pcs, 3);
    EXPECT_EQ(defaults.pcRange, 2.0);
    EXPECT_EQ(defaults.frames, 21);
    EXPECT_EQ(defaults.groups, "");

    // The same message is given whenever a pca option comes with another command.
    const std::string forPca = "--pcs, --pc-range, --frames and --groups are for pca";
    // --frames must be odd and from 3 to 199, so both 20 and 1 fail. "1,5" fails for --pc-range
    // because the decimal character defaults to ".". pca needs -o and exactly one file.
    const std::vector<std::pair<std::vector<std::string>, std::string>> errors = {
        {{"pca", "d.vek", "-o", "o", "--pcs", "0"}, "--pcs takes a number of components from 1"},
        {{"pca", "d.vek", "-o", "o", "--frames", "20"}, "--frames takes an odd number from 3 to 199"},
        {{"pca", "d.vek", "-o", "o", "--frames", "1"}, "--frames takes an odd number from 3 to 199"},
        {{"pca", "d.vek", "-o", "o", "--pc-range", "0"},
            "--pc-range takes a number of standard deviations from 0.1 to 3"},
        {{"pca", "d.vek", "-o", "o", "--pc-range", "1,5"},
            "--pc-range takes a number of standard deviations from 0.1 to 3"},
        {{"pca", "d.vek", "-o", "o", "--groups"}, "--groups takes a value"},
        {{"pca", "d.vek"}, "pca needs an output folder (-o DIR)"},
        {{"pca", "d.vek", "t.vek", "-o", "o"}, "pca takes one landmark file"},
        {{"--pcs", "2", "consensus", "d.vek", "-o", "o"}, forPca},
        {{"--groups", "g.csv", "info", "d.vek"}, forPca},
    };
    for (const auto& [args, error] : errors) {
        const TCliArgs a = ParseCliArgs(args);
        EXPECT_EQ(a.kind, TKind::UsageError) << ::testing::PrintToString(args);
        EXPECT_EQ(a.error, error) << ::testing::PrintToString(args);
    }
}

TEST(CliArgs, UsageErrors)
{
    // Kept for the whole test because the last case names its path.
    const TCommaSettings comma;
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // "1e308" reads as a number but lies above 1000, so the range message comes rather than the
    // format message.
    const std::string sizeRange = "--size: The size factor must be above 0 and at most 1000.";
    const std::string plotSize = "--plot-size takes WIDTHxHEIGHT in pixels, e.g. 800x600";
    // Refused for targets and check, and also for consensus when --no-images turns the images off.
    const std::string spread = "--sd, --coverage and --covered-average are for the images of consensus and target";
    // Unlike the Help case in the first test, "--bogus" before "--help" is reported, because
    // reading stops at the first failure. An empty string counts as a missing value for --out and
    // --image-type. A type holding a dot or a slash is passed to the image writer check and
    // refused there.
    const Case cases[] = {
        {{}, "no command given"},
        {{"-q"}, "no command given"},
        {{"info"}, "info takes one landmark file"},
        {{"info", "a.vek", "b.vek"}, "info takes one landmark file"},
        {{"target", "d.vek", "-o", "o"}, "target takes two landmark files"},
        {{"frobnicate", "d.vek"}, "unknown command 'frobnicate'"},
        {{"--bogus", "--help"}, "unknown option '--bogus'"},
        {{"info", "d.vek", "-x"}, "unknown option '-x'"},
        {{"consensus", "d.vek"}, "consensus needs an output folder (-o DIR)"},
        {{"--decimal", "x", "info", "d.vek"}, "--decimal takes \".\" or \",\""},
        {{"info", "d.vek", "--decimal"}, "--decimal takes \".\" or \",\""},
        {{"info", "d.vek", "-o"}, "-o takes a value"},
        {{"--out", "", "info", "d.vek"}, "--out takes a value"},
        {{"--settings"}, "--settings takes a value"},
        {{"--image-type", "", "info", "d.vek"}, "--image-type takes a value"},
        {{"--image-type", "xyz", "info", "d.vek"}, "the image writer does not support the type 'xyz'"},
        {{"--image-type", "png.jpg", "info", "d.vek"}, "the image writer does not support the type 'png.jpg'"},
        {{"--image-type", "png/x", "info", "d.vek"}, "the image writer does not support the type 'png/x'"},
        {{"--threads", "0", "info", "d.vek"}, "--threads takes a number from 1 to 256"},
        {{"--threads", "257", "info", "d.vek"}, "--threads takes a number from 1 to 256"},
        {{"--threads", "many", "info", "d.vek"}, "--threads takes a number from 1 to 256"},
        {{"--dx", "ten", "consensus", "d.vek", "-o", "o"}, "--dx takes an integer"},
        {{"--dy", "1.5", "consensus", "d.vek", "-o", "o"}, "--dy takes an integer"},
        {{"--plot-size", "800", "info", "d.vek"}, plotSize},
        {{"--plot-size", "0x600", "info", "d.vek"}, plotSize},
        {{"--plot-size", "800x-6", "info", "d.vek"}, plotSize},
        {{"--plot-size", "40000x10", "info", "d.vek"}, plotSize},
        {{"--plot-size", "30000x30000", "info", "d.vek"}, plotSize}, // beyond the image size limit
        {{"info", "d.vek", "--plot-size"}, plotSize},
        {{"--sd", "targets", "d.vek", "t.vek", "-o", "o"}, spread},
        {{"--coverage", "check", "d.vek", "-o", "o"}, spread},
        {{"--covered-average", "--no-images", "consensus", "d.vek", "-o", "o"}, spread},
        {{"--size", "0", "info", "d.vek"}, sizeRange},
        {{"--size", "1e308", "info", "d.vek"}, sizeRange},
        {{"--size", "1,5", "info", "d.vek"}, "--size takes a number written with the decimal character \".\""},
        {{"--decimal", ",", "--size", "1.5", "info", "d.vek"},
            "--size takes a number written with the decimal character \",\""},
        {{"--settings", comma.path, "--size", "1.5", "info", "d.vek"},
            "--size takes a number written with the decimal character \",\""},
    };
    for (const Case& c : cases) {
        const TCliArgs a = ParseCliArgs(c.args);
        EXPECT_EQ(a.kind, TKind::UsageError) << ::testing::PrintToString(c.args);
        EXPECT_EQ(a.error, c.error) << ::testing::PrintToString(c.args);
    }
}

// The decimal character for --size comes from --decimal if given, else from the settings file,
// else ".".
TEST(CliArgs, TheSizeTakesTheDecimalCharacterOfTheRun)
{
    const TCommaSettings comma;
    // The second and third lists show a comma accepted from --decimal or from the file alone.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             {"--size", "1.5", "info", "d.vek"}, {"--decimal", ",", "--size", "1,5", "info", "d.vek"},
             {"--settings", comma.path, "--size", "1,5", "info", "d.vek"},
             {"--settings", comma.path, "--decimal", ".", "--size", "1.5", "info", "d.vek"}, // --decimal wins
         }) {
        const TCliArgs a = ParseCliArgs(args);
        EXPECT_EQ(a.kind, TKind::Run) << ::testing::PrintToString(args) << ": " << a.error;
    }
}
