// Reading a large vek landmark file: 100,000 specimens of 20 landmarks.
// Reports the parsing speed (bytes per second) and how much resident memory
// the loaded data set takes.

#include "fileio/textfile.h"
#include "fileio/vekreader.h"
#include "model/specimen.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSpecimens = 100000;
constexpr int kLandmarks = 20;

// The file as a digitising program writes it: pixel coordinates with four
// decimals, an identifier and an image name per specimen. Made once.
const std::string& VekText()
{
    static const std::string text = [] {
        std::string s;
        s.reserve(static_cast<std::size_t>(kSpecimens) * 450);
        std::uint32_t x = 2463534242u; // xorshift: the same file on every run
        auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };
        char line[64];
        for (int k = 0; k < kSpecimens; ++k) {
            s += "LM=20\n";
            for (int i = 0; i < kLandmarks; ++i) {
                const unsigned a = next() % 40000000u, b = next() % 30000000u; // up to 4000 x 3000 pixels
                std::snprintf(line, sizeof line, "%u.%04u %u.%04u\n", a / 10000, a % 10000, b / 10000, b % 10000);
                s += line;
            }
            std::snprintf(line, sizeof line, "IMAGE=specimen%06d.jpg\nID=S%06d\n", k, k);
            s += line;
        }
        return s;
    }();
    return text;
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

bool ReadOnce(const std::string& text, std::unique_ptr<vek::TdataList>& data)
{
    std::istringstream in(text);
    vek::TTextFile f(in);
    vek::TSpecimen* first = nullptr;
    vek::TReadMeans means;
    data = std::make_unique<vek::TdataList>();
    return vek::ReadVekFile(f, first, data, false, means, vek::TReadContext {});
}

// Resident memory of the data set, measured on the process's first read so
// that no memory freed by an earlier read hides the growth.
long DataSetResidentBytes()
{
    static const long bytes = [] {
        const std::string& text = VekText();
        std::unique_ptr<vek::TdataList> data;
        const long before = ResidentBytes();
        ReadOnce(text, data);
        const long after = ResidentBytes();
        return after - before;
    }();
    return bytes;
}

void BM_ReadVekFile(benchmark::State& state)
{
    const std::string& text = VekText();
    const long dataSetBytes = DataSetResidentBytes();
    for (auto _ : state) {
        state.PauseTiming();
        std::istringstream in(text); // the copy of the text is not part of reading
        std::unique_ptr<vek::TdataList> data = std::make_unique<vek::TdataList>();
        state.ResumeTiming();
        vek::TTextFile f(in);
        vek::TSpecimen* first = nullptr;
        vek::TReadMeans means;
        const bool ok = vek::ReadVekFile(f, first, data, false, means, vek::TReadContext {});
        benchmark::DoNotOptimize(ok);
        if (!ok || data->Count() != kSpecimens)
            state.SkipWithError("the generated file did not read back");
        state.PauseTiming();
        data.reset(); // releasing the data set is not part of reading either
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["file_bytes"] = benchmark::Counter(
        static_cast<double>(text.size()), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["dataset_resident"] = benchmark::Counter(
        static_cast<double>(dataSetBytes), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_ReadVekFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
