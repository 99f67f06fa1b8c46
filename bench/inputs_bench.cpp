// Inputs of 1 MiB made to cost the readers as much as they can: each must
// stay under a second and 64 MB (the counter is the heap the read holds at
// its end, what it made included).

#include "fileio/inifile.h"
#include "fileio/qmxreader.h"
#include "fileio/textfile.h"
#include "fileio/vekreader.h"
#include "model/specimen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMiB = 1u << 20;

// A text of the piece repeated to 1 MiB, after the head.
std::string Repeated(const std::string& head, const std::string& piece)
{
    std::string s = head;
    while (s.size() + piece.size() <= kMiB)
        s += piece;
    return s;
}

// The heap in use, in MB.
double HeapMB()
{
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / kMiB;
}

void ReadVek(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        const double before = HeapMB();
        std::istringstream in(text);
        vek::TTextFile f(in);
        auto data = std::make_unique<vek::TdataList>();
        vek::TSpecimen* first = nullptr;
        vek::TReadMeans means;
        try {
            vek::ReadVekFile(f, first, data, false, means, {});
        } catch (const std::exception&) {
        }
        state.counters["heap_MB"] = HeapMB() - before;
    }
}

void BM_VekEmptySpecimens(benchmark::State& state) { ReadVek(state, Repeated("", "LM=0\n")); }
BENCHMARK(BM_VekEmptySpecimens)->Unit(benchmark::kMillisecond);

void BM_VekOneLineOfRadii(benchmark::State& state)
{
    ReadVek(state, Repeated("LM=3\n1 1\n2 2\n3 4\nOUTLINES=1\nRADII=1000000\n1 2 3 4\n", "1 "));
}
BENCHMARK(BM_VekOneLineOfRadii)->Unit(benchmark::kMillisecond);

void BM_QmxOneWideRow(benchmark::State& state)
{
    const std::string text = Repeated("1 1 524000 0\n", "1 ");
    for (auto _ : state) {
        const double before = HeapMB();
        std::istringstream in(text);
        vek::TTextFile f(in);
        std::unique_ptr<vek::TdataList> data;
        vek::TSpecimen* last = nullptr;
        vek::TReadMeans means;
        try {
            vek::QmxToSpecimens(f, 1, last, data, means, {});
        } catch (const std::exception&) {
        }
        state.counters["heap_MB"] = HeapMB() - before;
    }
}
BENCHMARK(BM_QmxOneWideRow)->Unit(benchmark::kMillisecond);

// A thousand reads of a settings file of 1 MiB: it is parsed once.
void BM_SettingsThousandReads(benchmark::State& state)
{
    char path[] = "/tmp/vekora_bench_XXXXXX";
    const int fd = ::mkstemp(path);
    ::close(fd);
    std::ofstream(path) << Repeated("[A]\n", "key=value\n");
    for (auto _ : state) {
        const vek::TIniFile ini(path);
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(ini.ReadString("A", "missing", ""));
    }
    ::unlink(path);
}
BENCHMARK(BM_SettingsThousandReads)->Unit(benchmark::kMillisecond);

} // namespace
