#pragma once

#include "imaging/partial.h"
#include "imaging/workers.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vek {

class TImageSpread;
class TImageSum;

// The partial files that `paths` name: a file as it is, a folder for the
// partial files ("partial-I-of-N.vkp") it holds, not looking into its
// sub-folders (a shard's temporary file is not one). The same file named
// twice counts once. Raises EvekException for a path that cannot be read, a
// folder that holds no partial file, and for no paths at all.
std::vector<std::filesystem::path> FindPartialFiles(const std::vector<std::filesystem::path>& paths);

// What the shards of a run make together.
struct TMergedPartials {
    // The study's header; count: the images (or targets) of every shard.
    TPartialHeader header;
    // The partial files, in the order of their shards.
    std::vector<std::filesystem::path> files;
    // Sums: the sums of every shard's images, and their spread when the
    // shards gathered it, as one unsharded run gathers them: the average,
    // standard deviation and coverage images made from them are the
    // unsharded run's, byte for byte.
    std::unique_ptr<TImageSum> sum;
    std::unique_ptr<TImageSpread> spread;
    // Estimates: the text of "estimates.vek", every target in its order.
    std::string estimates;
};

// Merges the partial files of one sharded run (FindPartialFiles of paths).
// Before anything is added, every file is opened and checked (a file that
// is damaged, cut short or of another version is refused), and they must
// come from one study and be shards 1 .. N of one run, each once; the blocks
// are checked as they are added. Every refusal is an EvekException that
// names the file (or the missing shard). The files are read a stripe of
// pixels of every file at a time, on control.threads threads: the memory
// is the merged sums and a stripe's buffers per thread. A stop raises
// EvekStopped; progress counts stripes.
TMergedPartials MergePartials(
    const std::vector<std::filesystem::path>& paths, const std::string& version, const TUnwarpControl& control = {});

} // namespace vek
