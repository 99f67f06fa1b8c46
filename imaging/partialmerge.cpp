/*
 * Merges the partial files of one sharded run into what an unsharded run would have made.
 * FindPartialFiles turns paths into a list of files, counting each device and inode once.
 * MergePartials first opens every file to keep only its header and whole-file checksum, then
 * checks that all come from one study and are shards 1 to N, each once. It then reopens each file,
 * requiring the same checksum, and either interleaves the shards' estimate records back into
 * target order or adds their sums stripe by stripe into a single set of merged arrays.
 */
#include "imaging/partialmerge.h"

#include "imaging/average.h"
#include "imaging/pixels.h"
#include "imaging/spread.h"
#include "model/exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <regex>
#include <set>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>

namespace vek {

namespace {

namespace fs = std::filesystem;

bool isPartialName(const std::string& name)
{
    // regex_match must match the whole filename, and neither number may start with 0, so
    // "partial-02-of-3.vkp" and "partial-0-of-3.vkp" are not taken.
    static const std::regex pattern("partial-[1-9][0-9]*-of-[1-9][0-9]*\\.vkp");
    return std::regex_match(name, pattern);
}

// The files open at once while the stripes are added: as many as the
// process may open, less a margin for what else it has open.
size_t filesAtOnce()
{
    rlimit limit {};
    // If the limit cannot be read, 256 files are assumed.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 256;
    // The soft limit is raised to the hard limit when it is lower; if setrlimit fails, the current
    // soft limit stays in use.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // The count is capped at 65536, and 64 is kept back for other descriptors: a soft limit of
    // 1024 gives 960, and any limit of 128 or less gives 64.
    const rlim_t open = limit.rlim_cur == RLIM_INFINITY ? 65536 : std::min<rlim_t>(limit.rlim_cur, 65536);
    return open > 128 ? static_cast<size_t>(open - 64) : 64;
}

std::string shardText(TShard shard)
{
    return "shard " + std::to_string(shard.index) + " of " + std::to_string(shard.count);
}

// Headers of one study agree in every field but the shard's number and
// count, its images and the data file's name (which may be given another
// way on another node).
bool sameStudy(const TPartialHeader& a, const TPartialHeader& b)
{
    // shard.count is compared separately in MergePartials so that its message can name both
    // shards.
    return a.kind == b.kind && a.study == b.study && a.imageType == b.imageType && a.sd == b.sd
        && a.coverage == b.coverage && a.coveredAverage == b.coveredAverage && a.items == b.items && a.width == b.width
        && a.height == b.height;
}

struct TPartialSeen {
    fs::path file;
    TPartialHeader header;
    std::uint32_t checksum = 0;
};

} // namespace

std::vector<fs::path> FindPartialFiles(const std::vector<fs::path>& paths)
{
    if (paths.empty())
        throw EvekException("No partial files to merge.");
    std::vector<fs::path> files;
    // Device and inode pairs catch the same file reached through another path or a hard link; the
    // first path given for it is the one kept.
    std::set<std::pair<dev_t, ino_t>> seen;
    auto addFile = [&](const fs::path& file) {
        struct stat st { };
        if (::stat(file.c_str(), &st) != 0)
            throw EvekException("Cannot read " + file.string() + ": " + std::strerror(errno));
        if (seen.insert({st.st_dev, st.st_ino}).second)
            files.push_back(file);
    };
    for (const fs::path& path : paths) {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        // A path that does not exist is reported with ENOENT's text, since no error code is set in
        // that case.
        if (ec || !fs::exists(status))
            throw EvekException("Cannot read " + path.string() + ": " + std::strerror(ec ? ec.value() : ENOENT));
        if (!fs::is_directory(status)) {
            addFile(path);
            continue;
        }
        std::vector<fs::path> inFolder;
        // increment(ec) ends the loop on the first error, which is raised after the loop.
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            // typeError is ignored: an entry whose type cannot be read is not counted as a regular
            // file.
            if (isPartialName(it->path().filename().string()) && it->is_regular_file(typeError))
                inFolder.push_back(it->path());
        }
        if (ec)
            throw EvekException("Cannot read " + path.string() + ": " + ec.message());
        if (inFolder.empty())
            throw EvekException(path.string() + " holds no partial files (partial-I-of-N.vkp).");
        // Sorting fixes the order within a folder. The order is lexicographic (partial-10 before
        // partial-2), and MergePartials sorts by shard index anyway.
        std::sort(inFolder.begin(), inFolder.end());
        for (const fs::path& file : inFolder)
            addFile(file);
    }
    return files;
}

TMergedPartials MergePartials(
    const std::vector<fs::path>& paths, const std::string& version, const TUnwarpControl& control)
{
    // FindPartialFiles either returns at least one file or throws, so seen.front() below is valid.
    const std::vector<fs::path> files = FindPartialFiles(paths);

    // Every file on its own first, then the files together: one study, its
    // shards each once.
    std::vector<TPartialSeen> seen;
    for (const fs::path& file : files) {
        if (control.stopRequested())
            throw EvekStopped();
        // The reader is destroyed at the end of each pass, so only one file is open at a time
        // here.
        const auto reader = TPartialReader::open(file, version);
        seen.push_back({file, reader->header(), reader->checksum()});
    }
    const TPartialSeen& first = seen.front();
    for (const TPartialSeen& p : seen) {
        if (!sameStudy(p.header, first.header))
            throw EvekException(
                "The partial file " + p.file.string() + " belongs to another study than " + first.file.string() + ".");
        if (p.header.shard.count != first.header.shard.count)
            throw EvekException("The partial file " + p.file.string() + " is " + shardText(p.header.shard) + ", but "
                + first.file.string() + " is " + shardText(first.header.shard) + ".");
    }
    // Sorting by index puts duplicate shards next to each other, so one pass over neighbours finds
    // them.
    std::stable_sort(seen.begin(), seen.end(),
        [](const TPartialSeen& a, const TPartialSeen& b) { return a.header.shard.index < b.header.shard.index; });
    for (size_t k = 1; k < seen.size(); ++k)
        if (seen[k].header.shard.index == seen[k - 1].header.shard.index)
            throw EvekException("The partial files " + seen[k - 1].file.string() + " and " + seen[k].file.string()
                + " are both " + shardText(seen[k].header.shard) + ".");
    const int shards = first.header.shard.count;
    // This walks indices 1..N against the sorted shards and lists at most 10 missing names. For
    // example, N = 5 with shards 1 and 3 present lists partial-2, partial-4 and partial-5 of 5,
    // and reports 3 missing.
    if (static_cast<int>(seen.size()) != shards) {
        std::string missing;
        int listed = 0, index = 1;
        size_t k = 0;
        for (; index <= shards && listed < 10; ++index) {
            if (k < seen.size() && seen[k].header.shard.index == index) {
                ++k;
                continue;
            }
            missing += (listed++ > 0 ? ", " : "") + PartialFileName({index, shards});
        }
        const int absent = shards - static_cast<int>(seen.size());
        throw EvekException(absent == 1 ? "A partial file of the run is missing: " + missing + "."
                                        : std::to_string(absent) + " partial files of the run are missing: " + missing
                    + (absent > listed ? ", ..." : "") + ".");
    }

    TMergedPartials merged;
    merged.header = first.header;
    // The merged header stands for the whole run, as shard 1 of N.
    merged.header.shard = {1, shards};
    std::int64_t total = 0;
    for (const TPartialSeen& p : seen) {
        merged.files.push_back(p.file);
        total += p.header.count;
    }
    // the sums of a pixel stay within 32 bits, as one run's
    if (total > std::numeric_limits<std::int32_t>::max() / 255)
        throw EvekException("Too many images to average: " + std::to_string(total) + ".");
    merged.header.count = static_cast<int>(total);
    const TPartialHeader& h = merged.header;

    // A file opened again must be the one checked: a shard run again in
    // the meantime has replaced it.
    auto reopen = [&](const TPartialSeen& p) {
        auto reader = TPartialReader::open(p.file, version);
        if (reader->checksum() != p.checksum)
            throw EvekException(
                "The partial file " + p.file.string() + " changed while the partial files were merged.");
        return reader;
    };

    if (h.kind == TPartialKind::Estimates) {
        // Each shard's records in the order of its targets (I, I + N, ...),
        // then target t is record (t - 1) / N of shard (t - 1) % N + 1.
        std::vector<std::vector<std::string>> records(seen.size());
        for (size_t k = 0; k < seen.size(); ++k) {
            if (control.stopRequested())
                throw EvekStopped();
            reopen(seen[k])->readEstimates([&](TEstimateRecord&& r) { records[k].push_back(std::move(r.text)); });
        }
        // With N = 3, t = 4 (target 5) is taken from records[1] (shard 2, whose targets are 2, 5,
        // 8...) at position 1, its second record.
        for (std::int64_t t = 0; t < h.items; ++t)
            merged.estimates += records[static_cast<size_t>(t % shards)][static_cast<size_t>(t / shards)];
        return merged;
    }

    // With no images nothing is allocated, stripes is 0, and no file is reopened.
    const std::int64_t pixels = total > 0 ? std::int64_t {h.width} * h.height : 0;
    // When h.spread() holds but total exceeds TImageSpread::MaxImages, squares and coverings stay
    // empty. addStripe then gets null targets for them, and the TImageSpread below is built from
    // the empty vectors.
    const bool spread = h.spread() && total <= TImageSpread::MaxImages;
    std::vector<std::int32_t> sums;
    std::vector<std::uint32_t> squares;
    std::vector<std::uint16_t> coverings;
    try {
        // The arrays hold three channels per pixel for sums and squares and one value per pixel
        // for coverings. An allocation failure is reported with the frame's size.
        sums.assign(static_cast<size_t>(3 * pixels), 0);
        if (spread) {
            squares.assign(static_cast<size_t>(3 * pixels), 0);
            coverings.assign(static_cast<size_t>(pixels), 0);
        }
    } catch (const std::bad_alloc&) {
        throw EvekException(
            "Not enough memory to merge the sums of images of " + SizeText(h.width, h.height) + " pixels.");
    }
    // Ceiling division: a frame of 1000 x 1000 pixels makes 1000000 / 65536 rounded up, which is
    // 16 stripes.
    const int stripes = static_cast<int>((pixels + TPartialReader::StripePixels - 1) / TPartialReader::StripePixels);
    // Stripe by stripe, each through every file of a group: the stripe's sums
    // stay in the cache while the files' blocks are added to them.
    std::vector<const TPartialSeen*> withImages;
    // A shard that summed no image adds nothing, so its file is not reopened.
    for (const TPartialSeen& p : seen)
        if (p.header.count > 0)
            withImages.push_back(&p);
    // Every reader keeps its file open, so one group is bounded by the descriptors the process may
    // hold. For example, 2000 files with a group size of 960 make 3 groups.
    const size_t groupSize = filesAtOnce();
    const int groups = static_cast<int>((withImages.size() + groupSize - 1) / groupSize);
    for (int g = 0; g < groups; ++g) {
        std::vector<std::unique_ptr<TPartialReader>> readers;
        for (size_t k = static_cast<size_t>(g) * groupSize; k < std::min(withImages.size(), (g + 1) * groupSize); ++k)
            readers.push_back(reopen(*withImages[k]));
        // Each stripe writes only its own range of the merged arrays, so threads never write the
        // same elements, while several threads share each reader through addStripe. Progress
        // counts stripes across all groups: g * stripes + done out of groups * stripes.
        ParallelFor(
            stripes, control.threads,
            [&](int s) {
                // the buffers of a thread serve all its stripes
                thread_local TPartialScratch scratch;
                // p0 is the stripe's first pixel, so the offsets are 3 * p0 into sums and squares
                // and p0 into coverings.
                const size_t p0 = static_cast<size_t>(s) * TPartialReader::StripePixels;
                for (const auto& reader : readers)
                    reader->addStripe(s, sums.data() + 3 * p0, spread ? squares.data() + 3 * p0 : nullptr,
                        spread ? coverings.data() + p0 : nullptr, scratch);
            },
            [&](int done) { TickControl(control, g * stripes + done, groups * stripes); }, control.stop);
    }
    // The final report is made even when there are no groups, as (0, 0).
    if (control.progress)
        control.progress(groups * stripes, groups * stripes);
    merged.sum = std::make_unique<TImageSum>(h.width, h.height, h.count, std::move(sums));
    if (h.spread())
        merged.spread
            = std::make_unique<TImageSpread>(h.width, h.height, h.count, std::move(squares), std::move(coverings));
    return merged;
}

} // namespace vek
