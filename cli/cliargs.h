#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// The commands of vekora-cli.
enum class TCliCommand { Info, Consensus, Target, Targets, Check, Pca };

// The command's name as typed: "info", "consensus", "target", "targets",
// "check", "pca".
std::string_view CliCommandName(TCliCommand command);
// A command is equal to its name.
inline bool operator==(TCliCommand command, std::string_view name) { return CliCommandName(command) == name; }

// A run of vekora-cli as its arguments give it.
struct TCliOptions {
    TCliCommand command = TCliCommand::Info; // for a run, the one its arguments name
    std::vector<std::string> operands; // the landmark files
    std::string out;
    std::optional<char> decimal;
    std::optional<std::string> dx, dy, size; // as typed
    std::string imageType = "png"; // without a dot
    unsigned threads = 0;
    std::int64_t memoryMB = 0; // 0: the settings' or the default
    bool noImages = false;
    std::string settings;
    bool quiet = false;
    // --plots: the plot windows' images, the consensus plot at this size,
    // "Points" and "Vectors" as asked.
    bool plots = false;
    int plotWidth = 800, plotHeight = 600;
    bool points = false, vectors = false;
    // consensus and target: also write sd.<type> and coverage.<type>, and
    // average each pixel over the images that cover it.
    bool sd = false, coverage = false, coveredAverage = false;
    // pca: the components with shapes and images, their ends in standard
    // deviations, the frames of each animation, the groups file.
    int pcs = 3;
    double pcRange = 2;
    int frames = 21;
    std::string groups;
    bool pcaOptions = false; // one of them was given
};

// What the arguments ask for.
struct TCliArgs {
    enum class TKind { Run, Help, Version, UsageError };
    TKind kind = TKind::Run;
    TCliOptions options; // for Run
    std::string error; // for UsageError: what is wrong, in one line
};

// Reads the arguments that follow the program's name, left to right: the
// first usage error, "--help" or "--version" ends the reading. "--size" is
// checked last, with the decimal character of the run: "--decimal", else the
// settings file's, else a period.
TCliArgs ParseCliArgs(const std::vector<std::string>& args);

// The text "--help" prints.
extern const char* const kCliUsage;

} // namespace vek
