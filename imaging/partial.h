#pragma once

#include "imaging/shard.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vek {

class TImageSpread;
class TImageSum;
class TSpecimen;

// The partial file of one shard of a sharded run ("partial-I-of-N.vkp"):
// what the shard adds to the study's result, for the merge to combine with
// the other shards' into what one unsharded run makes. docs/partial-format.md
// describes the bytes.

// A SHA-256 digest that names a study: every input that changes the images
// or the numbers a run makes.
using TStudyDigest = std::array<std::uint8_t, 32>;

// What a study is, for its digest. Partial files merge only when their
// digests are equal, so everything that changes a pixel or a number of the
// merged result belongs here.
struct TStudyIdentity {
    std::string command; // "consensus", "target", "targets"
    std::string dataFile; // the data file's contents, byte for byte
    std::string targetFile; // the target or targets file's contents, byte for byte
    // The configuration the images are unwarped onto (the consensus, or the
    // fitted target), as the run computed it: shards computed on machines
    // that round differently do not mix.
    const TSpecimen* reference = nullptr;
    int deltaX = 0;
    int deltaY = 0;
    double sizeFactor = 1;
    int outWidth = 0; // the output frame
    int outHeight = 0;
    std::string imageType; // of the images written, as ".PNG"
    bool sd = false; // the standard deviation image asked for
    bool coverage = false; // the coverage image asked for
    bool coveredAverage = false; // the average over covered pixels only
    char decimal = '.'; // of the vek text written (estimates)
};

TStudyDigest StudyDigest(const TStudyIdentity& study);

// What a partial file holds: the sums of the average (Consensus and Target
// modes) or the estimated targets (Targets mode).
enum class TPartialKind : std::uint16_t { Sums = 1, Estimates = 2 };

struct TPartialHeader {
    TPartialKind kind = TPartialKind::Sums;
    TShard shard;
    std::string version; // of the program that wrote it
    TStudyDigest study {};
    std::string dataName; // the data file's name, for messages and reports
    std::string imageType; // as TStudyIdentity::imageType
    bool sd = false;
    bool coverage = false;
    bool coveredAverage = false;
    int items = 0; // specimens (Sums) or targets (Estimates) of the whole study
    int width = 0; // the output frame (Sums; 0 for Estimates)
    int height = 0;
    // The images summed (Sums: the shard's specimens that have a
    // photograph) or the targets estimated (Estimates) by this shard.
    int count = 0;

    // Whether the shards gather the spread of the images with the sums.
    bool spread() const { return sd || coverage || coveredAverage; }
};

// One target of a Targets run: its number in the targets file (from 1) and
// its record of "estimates.vek", as "Save estimates to vek file ..." writes
// it (the estimated configuration with its ID and image name).
struct TEstimateRecord {
    int target = 0;
    std::string text;
};

// The record of the estimated configuration `estimated`, already named as
// the save names it, in the vek text of WriteVekData with the decimal
// character `decimal`.
TEstimateRecord EstimateRecord(int target, const TSpecimen& estimated, char decimal);

// The partial file of a shard's sums, through the atomic write (a shard
// killed while it writes leaves no file of that name, or the one of an
// earlier run). header.kind is Sums and header.count is taken from sum; the
// sums must have the header's frame (unless they hold no image). When
// header.spread(), spread holds the spread of the same images. threads
// compress (0: all cores). Raises EvekException "Cannot write <file>:
// <reason>".
void WritePartialSums(const std::filesystem::path& file, const TPartialHeader& header, const TImageSum& sum,
    const TImageSpread* spread, unsigned threads = 0);
// The same bytes in memory.
std::string EncodePartialSums(
    const TPartialHeader& header, const TImageSum& sum, const TImageSpread* spread, unsigned threads = 0);

// The partial file of a shard's estimates: header.kind is Estimates, and
// records are the shard's targets (ShardMembers of header.items) in order.
void WritePartialEstimates(
    const std::filesystem::path& file, const TPartialHeader& header, const std::vector<TEstimateRecord>& records);
std::string EncodePartialEstimates(const TPartialHeader& header, const std::vector<TEstimateRecord>& records);

class TPartialScratch;

// A partial file open for reading. Opening reads and checks the header, its
// table of blocks, the file's length and its checksum, and refuses a file
// of another version of the program; the blocks are read when asked for,
// each checked against its own checksum first. Every refusal is an
// EvekException whose message names the file.
class TPartialReader {
public:
    // Keeps the file open until destruction, so that a file replaced while
    // it is read does not mix with its successor.
    static std::unique_ptr<TPartialReader> open(const std::filesystem::path& file, const std::string& version);
    // The bytes of a file; `name` stands for it in messages.
    static std::unique_ptr<TPartialReader> fromBytes(
        std::string bytes, const std::string& name, const std::string& version);
    ~TPartialReader();
    TPartialReader(const TPartialReader&) = delete;
    TPartialReader& operator=(const TPartialReader&) = delete;

    const TPartialHeader& header() const { return FHeader; }
    const std::string& name() const { return FName; }
    // The checksum of the whole file: tells one writing of a file from another.
    std::uint32_t checksum() const { return FChecksum; }

    // Sums: the pixels of a stripe (the last may hold fewer), the stripes
    // of the frame, and whether the file holds the spread of its images.
    static constexpr int StripePixels = 1 << 16;
    int stripes() const;
    bool holdsSpread() const { return FHoldsSpread; }

    // Adds stripe s's sums to sums (3 per pixel), and the spread to
    // squares (3 per pixel) and coverings (1 per pixel) when the file holds
    // one; each points at the stripe's first pixel. A null target skips
    // that part (its bytes are still checked). The additions wrap rather
    // than overflow; values are checked against what count images can sum
    // to. Safe to call from several threads, each with its own scratch.
    void addStripe(
        int s, std::int32_t* sums, std::uint32_t* squares, std::uint16_t* coverings, TPartialScratch& scratch) const;

    // Estimates: each record, in the order of its targets.
    void readEstimates(const std::function<void(TEstimateRecord&&)>& each) const;

    // Reads every block and checks it, keeping nothing: the whole file
    // verified.
    void verify() const;

    // Where the bytes come from: a file or memory.
    class TSource;

private:
    struct TBlock {
        std::uint8_t array = 0;
        std::uint8_t width = 0;
        std::uint32_t values = 0;
        std::uint32_t packedBytes = 0;
        std::uint32_t crc = 0;
        std::uint64_t offset = 0;
    };

    TPartialReader(std::unique_ptr<TSource> source, std::string name);
    void readHeader(const std::string& version);
    [[noreturn]] void damaged(const std::string& why) const;
    // Block k's values unpacked into scratch, checked against its checksum
    // and the largest value its array may hold.
    const std::uint8_t* unpack(size_t k, TPartialScratch& scratch) const;

    std::unique_ptr<TSource> FSource;
    std::string FName;
    TPartialHeader FHeader;
    std::vector<TBlock> FBlocks;
    bool FHoldsSpread = false;
    std::uint32_t FChecksum = 0;
};

// Buffers of one thread that reads blocks.
class TPartialScratch {
public:
    TPartialScratch();
    ~TPartialScratch();
    TPartialScratch(const TPartialScratch&) = delete;
    TPartialScratch& operator=(const TPartialScratch&) = delete;

private:
    friend class TPartialReader;
    struct TState;
    std::unique_ptr<TState> F;
};

} // namespace vek
