// The reader of a sharded run's partial files on any bytes: first as they
// are (almost every change is caught by a checksum), then with every
// checksum made right, so that the fields, the table of blocks and the
// compressed blocks behind the checksums are tried as well. A file read
// whole gives sums within what its images can make, or its targets' records
// in order; written again, those read back the same.

#include "fuzzsupport.h"
#include "imaging/average.h"
#include "imaging/partial.h"
#include "imaging/spread.h"

#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vek::fuzz::Fail;

constexpr const char* kVersion = "2.06"; // the corpus's; any text would do
// Frames up to this many pixels are read into sums and written again.
constexpr std::int64_t kRoundTripPixels = 1 << 18;

std::uint32_t get32(const std::string& b, size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void put32(std::string& b, size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

std::uint32_t crc(const std::string& b, size_t at, size_t n) { return libdeflate_crc32(0, b.data() + at, n); }

// The bytes with every checksum computed afresh where the layout can be
// followed; as they are where it cannot.
std::string withChecksums(std::string b)
{
    size_t at = 80;
    if (b.size() < at)
        return b;
    for (int text = 0; text < 3; ++text) {
        if (b.size() < at + 2)
            return b;
        at += 2 + (static_cast<std::uint8_t>(b[at]) | (static_cast<size_t>(static_cast<std::uint8_t>(b[at + 1])) << 8));
    }
    const std::uint64_t blocks = get32(b, 76);
    if (at + blocks * 16 + 4 + 8 > b.size())
        return b;
    const size_t table = at;
    size_t block = table + blocks * 16 + 4;
    for (std::uint64_t k = 0; k < blocks; ++k) {
        const size_t entry = table + k * 16;
        const std::uint32_t length = get32(b, entry + 8);
        if (block + length + 8 > b.size())
            return b;
        put32(b, entry + 12, crc(b, block, length));
        block += length;
    }
    put32(b, table + blocks * 16, crc(b, 0, table + blocks * 16));
    put32(b, b.size() - 4, crc(b, 0, b.size() - 4));
    return b;
}

// A file accepted is written again by the writer, which must take it, and
// read back the same.
std::unique_ptr<vek::TPartialReader> writtenAgain(const std::function<std::string()>& encode)
{
    try {
        return vek::TPartialReader::fromBytes(encode(), "again.vkp", kVersion);
    } catch (const vek::EvekException& e) {
        Fail(std::string("what was read is not written again: ") + e.what());
    }
}

void readEstimates(const vek::TPartialReader& reader)
{
    std::vector<vek::TEstimateRecord> records;
    try {
        reader.readEstimates([&](vek::TEstimateRecord&& r) { records.push_back(std::move(r)); });
    } catch (const vek::EvekException& e) {
        vek::fuzz::CheckUserMessage(e);
        return;
    }
    if (static_cast<int>(records.size()) != reader.header().count)
        Fail("fewer records than the header counts");
    std::vector<vek::TEstimateRecord> back;
    writtenAgain([&] {
        return vek::EncodePartialEstimates(reader.header(), records);
    })->readEstimates([&](vek::TEstimateRecord&& r) { back.push_back(std::move(r)); });
    for (size_t k = 0; k < records.size(); ++k)
        if (back.size() != records.size() || back[k].target != records[k].target || back[k].text != records[k].text)
            Fail("estimates written again read back otherwise");
}

struct TSums {
    std::vector<std::int32_t> sums;
    std::vector<std::uint32_t> squares;
    std::vector<std::uint16_t> coverings;

    bool operator==(const TSums&) const = default;
};

TSums sumsOf(const vek::TPartialReader& reader, std::int64_t pixels)
{
    TSums t;
    t.sums.resize(static_cast<size_t>(3 * pixels));
    t.squares.resize(reader.holdsSpread() ? t.sums.size() : 0);
    t.coverings.resize(reader.holdsSpread() ? static_cast<size_t>(pixels) : 0);
    vek::TPartialScratch scratch;
    for (int s = 0; s < reader.stripes(); ++s) {
        const size_t p0 = static_cast<size_t>(s) * vek::TPartialReader::StripePixels;
        reader.addStripe(s, t.sums.data() + 3 * p0, reader.holdsSpread() ? t.squares.data() + 3 * p0 : nullptr,
            reader.holdsSpread() ? t.coverings.data() + p0 : nullptr, scratch);
    }
    return t;
}

void readSums(const vek::TPartialReader& reader)
{
    const vek::TPartialHeader& h = reader.header();
    const std::int64_t pixels = h.count > 0 ? std::int64_t {h.width} * h.height : 0;
    TSums t;
    try {
        if (pixels > kRoundTripPixels) {
            reader.verify();
            return;
        }
        t = sumsOf(reader, pixels);
    } catch (const vek::EvekException& e) {
        vek::fuzz::CheckUserMessage(e);
        return;
    }
    const vek::TImageSum sum(h.width, h.height, h.count, t.sums);
    std::optional<vek::TImageSpread> spread;
    if (h.spread())
        spread.emplace(h.width, h.height, h.count, t.squares, t.coverings);
    if (!(sumsOf(*writtenAgain([&] { return vek::EncodePartialSums(h, sum, spread ? &*spread : nullptr, 1); }), pixels)
            == t))
        Fail("sums written again read back otherwise");
}

void readAll(const std::string& bytes)
{
    std::unique_ptr<vek::TPartialReader> reader;
    try {
        reader = vek::TPartialReader::fromBytes(bytes, "fuzz.vkp", kVersion);
    } catch (const vek::EvekException& e) {
        vek::fuzz::CheckUserMessage(e);
        return;
    }
    const vek::TPartialHeader& h = reader->header();
    if (h.shard.index < 1 || h.shard.index > h.shard.count || h.count < 0 || h.count > h.items)
        Fail("a header accepted with shard " + std::to_string(h.shard.index) + " of " + std::to_string(h.shard.count)
            + ", count " + std::to_string(h.count) + " of " + std::to_string(h.items));
    if (h.kind == vek::TPartialKind::Estimates)
        readEstimates(*reader);
    else
        readSums(*reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readAll(bytes);
    const std::string repaired = withChecksums(bytes);
    if (repaired != bytes)
        readAll(repaired);
    return 0;
}
