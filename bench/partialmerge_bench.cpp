// The merge of a sharded run: 64 partial files of a 4000 x 3000 frame, each
// the sums of 156 images (10,000 photographs over 64 shards), merged over
// all cores, without and with the spread of the images; and what writing
// one partial file costs a shard. Beside the time: the process's peak
// memory over the merge (peak-MB, reset before it) and the processor time
// of all its threads (cpu-s). The files are written once per variant, into a
// temporary folder, and read from the page cache, as a merge right after
// the shards would read them. A build without the Qt layers compiles this
// file to nothing.

#if __has_include(<QImage>)

#include "imaging/average.h"
#include "imaging/partial.h"
#include "imaging/partialmerge.h"
#include "imaging/spread.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace vek;
namespace fs = std::filesystem;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kShards = 64;
constexpr int kImages = 156;
constexpr const char* kVersion = "bench";

// A cheap generator: the sums' noise needs no quality, and 64 frames of it
// must be made in seconds.
struct TXorShift {
    std::uint64_t s;
    std::uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s);
    }
    // roughly normal, standard deviation about 1
    double normal()
    {
        const std::uint32_t r = next();
        return (static_cast<int>(r & 0xFF) + static_cast<int>((r >> 8) & 0xFF) + static_cast<int>((r >> 16) & 0xFF)
                   + static_cast<int>(r >> 24) - 510)
            / 147.8;
    }
};

// The sums of kImages unwarped photographs of one scene: a shaded picture
// with fine texture; per image and pixel a spread of 10 grey levels about
// it, the frame's edge covered by fewer images.
void makeSums(unsigned seed, TImageSum& sum, std::unique_ptr<TImageSpread>& spread, bool withSpread)
{
    const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    std::vector<std::int32_t> sums(3 * pixels);
    std::vector<std::uint32_t> squares(withSpread ? 3 * pixels : 0);
    std::vector<std::uint16_t> coverings(withSpread ? pixels : 0);
    TXorShift rng {0x9E3779B97F4A7C15ull * (seed + 1)};
    const double spreadOfSum = 10 * std::sqrt(kImages);
    for (int r = 0; r < kHeight; ++r)
        for (int x = 0; x < kWidth; ++x) {
            const size_t p = static_cast<size_t>(r) * kWidth + x;
            const int edge = std::min({x, r, kWidth - 1 - x, kHeight - 1 - r});
            const int n = edge >= 60 ? kImages : kImages * (40 + edge) / 100;
            for (int c = 0; c < 3; ++c) {
                const double base = 128 + 90 * std::sin(x * 0.003 * (c + 1)) * std::cos(r * 0.002 * (3 - c))
                    + 12 * std::sin(x * 0.31 + r * 0.17);
                const double s = std::clamp(n * base + spreadOfSum * rng.normal(), 0.0, 255.0 * n);
                sums[3 * p + c] = static_cast<std::int32_t>(s);
                if (withSpread)
                    squares[3 * p + c]
                        = static_cast<std::uint32_t>(std::min(65025.0 * n, n > 0 ? s * s / n + 100.0 * n : 0.0));
            }
            if (withSpread)
                coverings[p] = static_cast<std::uint16_t>(n);
        }
    sum = TImageSum(kWidth, kHeight, kImages, std::move(sums));
    if (withSpread)
        spread = std::make_unique<TImageSpread>(kWidth, kHeight, kImages, std::move(squares), std::move(coverings));
}

TPartialHeader header(int shard, bool withSpread)
{
    TPartialHeader h;
    h.shard = {shard, kShards};
    h.version = kVersion;
    h.imageType = ".PNG";
    h.sd = h.coverage = withSpread;
    h.items = kShards * kImages;
    h.width = kWidth;
    h.height = kHeight;
    return h;
}

// The run's partial files, written once per variant. Eight different sums
// go round the shards, so that the setup takes seconds, not minutes.
struct TShardedRun {
    QTemporaryDir dir;
    std::int64_t bytes = 0;

    explicit TShardedRun(bool withSpread)
    {
        const fs::path folder = dir.path().toStdString();
        for (int v = 0; v < 8; ++v) {
            TImageSum sum;
            std::unique_ptr<TImageSpread> spread;
            makeSums(static_cast<unsigned>(v), sum, spread, withSpread);
            for (int i = v + 1; i <= kShards; i += 8) {
                const fs::path file = folder / PartialFileName({i, kShards});
                WritePartialSums(file, header(i, withSpread), sum, spread.get());
                bytes += static_cast<std::int64_t>(fs::file_size(file));
            }
        }
    }
};

TShardedRun& run(bool withSpread)
{
    static TShardedRun* runs[2] = {nullptr, nullptr};
    TShardedRun*& r = runs[withSpread ? 1 : 0];
    if (!r)
        r = new TShardedRun(withSpread);
    return *r;
}

// The process's peak resident memory in MB since the last reset (0 where the
// system does not tell).
double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The processor time of every thread of the process, in seconds: on a
// machine shared with other work, the time the merge would take alone is
// about this over the cores.
double processorSeconds()
{
    rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void BM_MergePartials(benchmark::State& state)
{
    const bool withSpread = state.range(0) != 0;
    TShardedRun& r = run(withSpread);
    double peak = 0;
    const double cpu0 = processorSeconds();
    for (auto _ : state) {
        resetPeak();
        const TMergedPartials merged = MergePartials({r.dir.path().toStdString()}, kVersion);
        benchmark::DoNotOptimize(merged.sum->sums());
        peak = std::max(peak, peakMegabytes());
    }
    state.counters["cpu-s"] = (processorSeconds() - cpu0) / static_cast<double>(state.iterations());
    state.counters["files-MB"] = static_cast<double>(r.bytes) / (1024 * 1024);
    state.counters["peak-MB"] = peak;
    state.counters["frame-MB"] = 3.0 * kWidth * kHeight / (1024 * 1024);
    state.SetLabel(withSpread ? "with the spread" : "sums only");
}
BENCHMARK(BM_MergePartials)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A shard's last step: its sums (and spread) compressed into its partial file.
void BM_WritePartial(benchmark::State& state)
{
    const bool withSpread = state.range(0) != 0;
    TImageSum sum;
    std::unique_ptr<TImageSpread> spread;
    makeSums(99, sum, spread, withSpread);
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / PartialFileName({1, kShards});
    const double cpu0 = processorSeconds();
    for (auto _ : state)
        WritePartialSums(file, header(1, withSpread), sum, spread.get());
    state.counters["cpu-s"] = (processorSeconds() - cpu0) / static_cast<double>(state.iterations());
    state.counters["file-MB"] = static_cast<double>(fs::file_size(file)) / (1024 * 1024);
    state.SetLabel(withSpread ? "with the spread" : "sums only");
}
BENCHMARK(BM_WritePartial)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

#endif
