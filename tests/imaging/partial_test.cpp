/*
 * Tests for sharded runs, in which each shard handles its own specimens and writes a partial file
 * that a merge turns back into one run's result. ShardMembers and InShard split numbers 1..N among
 * shards in turn, ParseShard reads "I/N", and StudyDigest must change with every input of a study.
 * The ShardedSums fixture builds one set of unwarped images and coverage masks per suite, shared
 * by all its tests through static pointers; writeShards sums each shard's members and writes its
 * partial file, and MergePartials must give back the unsharded sums byte for byte. Other tests
 * cover damaged or cut files, refused merges and partial files of estimates.
 */
#include "imagingtestutil.h"

#include "fileio/vekwriter.h"
#include "imaging/average.h"
#include "imaging/partial.h"
#include "imaging/partialmerge.h"
#include "imaging/shard.h"
#include "imaging/spread.h"
#include "imaging/unwarp.h"

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>

namespace {

using namespace vek;
using vektest::ErrorText;
using vektest::FirstDifference;

namespace fs = std::filesystem;

// The version written into every header and passed to every reader; a reader given another version
// refuses the file, as the "2.07" case below shows.
constexpr const char* kVersion = "2.06";

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating means a copy written here holds only these bytes, whatever the file held before.
void writeAll(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// For 1 to 8 shards, each of the numbers 1..20 must be listed by exactly one shard, and InShard
// must agree with that shard's list.
TEST(Shard, EveryNumberBelongsToOneShardInTurn)
{
    // Shard 3 of 4 over 10 specimens: 3, then 3 + 4 = 7; the next, 11, is past 10.
    EXPECT_EQ(ShardMembers(10, {3, 4}), (std::vector<int> {3, 7}));
    EXPECT_EQ(ShardMembers(10, {1, 1}).size(), 10u);
    // Shard 7 of 7 would start at 7, beyond the 5 specimens, so it gets nothing.
    EXPECT_TRUE(ShardMembers(5, {7, 7}).empty()); // more shards than specimens
    EXPECT_TRUE(ShardMembers(0, {1, 2}).empty());
    for (int n = 1; n <= 8; ++n)
        for (int number = 1; number <= 20; ++number) {
            int owners = 0;
            for (int i = 1; i <= n; ++i) {
                const auto members = ShardMembers(20, {i, n});
                const bool listed = std::find(members.begin(), members.end(), number) != members.end();
                EXPECT_EQ(InShard(number, {i, n}), listed) << number << " in " << i << "/" << n;
                // A bool adds as 0 or 1, so owners counts the shards that list the number.
                owners += listed;
            }
            EXPECT_EQ(owners, 1) << number << " of " << n << " shards";
        }
    EXPECT_EQ(PartialFileName({3, 8}), "partial-3-of-8.vkp");
}

TEST(Shard, ParsesIndexSlashCount)
{
    EXPECT_EQ(ParseShard("1/1"), (TShard {1, 1}));
    EXPECT_EQ(ParseShard("3/8"), (TShard {3, 8}));
    // A leading zero is accepted; the value is what counts.
    EXPECT_EQ(ParseShard("08/10"), (TShard {8, 10}));
    // Refused: a zero index, an index above the count, a zero count, any sign, space or trailing
    // character, a missing part, an empty text and numbers too large to hold.
    for (const char* bad : {"0/3", "4/3", "a/3", "3", "/3", "3/", "-1/3", "+1/3", "1/3x", " 1/3", "1 /3", "1/0",
             "99999999999/99999999999", ""})
        EXPECT_FALSE(ParseShard(bad)) << bad;
}

TEST(StudyDigest, EveryInputChangesIt)
{
    const auto ref = vektest::Specimen({{1, 2}, {3, 4}, {5, 7}});
    const auto other = vektest::Specimen({{1, 2}, {3, 4}, {5, 7.000000001}});
    TStudyIdentity base;
    base.command = "consensus";
    base.dataFile = "LM=3\n1 2\n3 4\n5 7\n";
    base.reference = ref.get();
    base.outWidth = 640;
    base.outHeight = 480;
    base.imageType = ".PNG";
    // The digest is a function of the identity alone: computing it twice gives the same value.
    const TStudyDigest digest = StudyDigest(base);
    EXPECT_EQ(StudyDigest(base), digest);
    // Each entry changes one thing in a copy of base, and each must give a different digest.
    const std::vector<std::function<void(TStudyIdentity&)>> changes = {
        [](TStudyIdentity& s) { s.command = "target"; },
        [](TStudyIdentity& s) { s.dataFile += " "; },
        [](TStudyIdentity& s) { s.targetFile = "LM=3"; },
        [&](TStudyIdentity& s) { s.reference = other.get(); },
        [](TStudyIdentity& s) { s.reference = nullptr; },
        [](TStudyIdentity& s) { s.deltaX = 1; },
        [](TStudyIdentity& s) { s.deltaY = -1; },
        [](TStudyIdentity& s) { s.sizeFactor = 1.0000001; },
        [](TStudyIdentity& s) { s.outWidth = 641; },
        [](TStudyIdentity& s) { s.outHeight = 479; },
        [](TStudyIdentity& s) { s.imageType = ".TIF"; },
        [](TStudyIdentity& s) { s.sd = true; },
        [](TStudyIdentity& s) { s.coverage = true; },
        [](TStudyIdentity& s) { s.coveredAverage = true; },
        [](TStudyIdentity& s) { s.decimal = ','; },
        // the fields are framed: bytes moved from one field to the next change it
        [](TStudyIdentity& s) {
            // Moving the "L" from the data file's start to the command's end leaves the joined
            // text unchanged, so only the framing of the fields tells these two apart.
            s.command = "consensusL";
            s.dataFile = s.dataFile.substr(1);
        },
    };
    for (size_t k = 0; k < changes.size(); ++k) {
        TStudyIdentity changed = base;
        changes[k](changed);
        EXPECT_NE(StudyDigest(changed), digest) << "change " << k;
    }
}

// A study of unwarped images as a run makes them: random photographs bent
// from one reference and unwarped onto it with their coverage, on a frame
// of more than one stripe of pixels; specimens 3 and 6 have no photograph.
class ShardedSums : public ::testing::Test {
protected:
    static constexpr int Specimens = 8;
    // 331 x 223 = 73,813 pixels.
    static constexpr TUnwarpFrame Frame {331, 223}; // 73,813 pixels: two stripes, the second part full

    // Runs once for the whole suite; the images and masks live on the heap behind static pointers
    // so that every test of the suite reads the same ones, indexed by specimen number minus one.
    static void SetUpTestSuite()
    {
        const auto ref = vektest::Specimen({{20, 20}, {300, 35}, {160, 200}, {30, 190}, {290, 180}});
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> bend(-9, 9);
        images = new std::vector<QImage>;
        masks = new std::vector<std::vector<std::uint8_t>>;
        for (int i = 1; i <= Specimens; ++i) {
            std::vector<Tcoords> points;
            for (unsigned j = 1; j <= ref->nLM(); ++j)
                points.push_back({ref->GetXY(j)[0] * 1.04 + bend(rng), ref->GetXY(j)[1] * 0.97 + bend(rng)});
            const auto specimen = vektest::Specimen(points);
            // An empty image and mask keep the positions of the later specimens equal to their
            // numbers minus one.
            if (i == 3 || i == 6) {
                images->emplace_back();
                masks->emplace_back();
                continue;
            }
            // Photographs of different sizes (321 x 216 up to 328 x 223), all unwarped into the
            // one frame, so their sums line up pixel by pixel.
            const QImage photo = vektest::RandomImage(320 + i, 215 + i, 40u + static_cast<unsigned>(i));
            std::vector<std::uint8_t> mask;
            images->push_back(UnwarpImageReference(*ref, vektest::Coefficients(*ref, *specimen), photo, Frame, &mask));
            masks->push_back(std::move(mask));
        }
    }
    static void TearDownTestSuite()
    {
        delete images;
        delete masks;
    }

    // The sums of the specimens numbered in `numbers` that have an image.
    static void sumOf(const std::vector<int>& numbers, TImageSum& sum, TImageSpread& spread)
    {
        // Numbers are 1-based; specimens without an image are skipped, so the sums count
        // photographs only: all eight numbers give a count of 6.
        for (const int n : numbers)
            if (!(*images)[static_cast<size_t>(n - 1)].isNull()) {
                sum.add((*images)[static_cast<size_t>(n - 1)]);
                spread.add((*images)[static_cast<size_t>(n - 1)], (*masks)[static_cast<size_t>(n - 1)].data());
            }
    }

    // Every shard written here gets the same study digest, so a merge takes them for one study;
    // changing one element of it makes a file of another study. The sd, coverage and
    // covered-average flags all follow whether the spread is kept.
    static TPartialHeader header(bool spread, TShard shard)
    {
        TPartialHeader h;
        h.shard = shard;
        h.version = kVersion;
        h.study = TStudyDigest {1, 2, 3};
        h.dataName = "study.vek";
        h.imageType = ".PNG";
        h.sd = h.coverage = h.coveredAverage = spread;
        h.items = Specimens;
        h.width = Frame.OutWidth;
        h.height = Frame.OutHeight;
        return h;
    }

    // Writes the partial files of n shards into the folder; their paths.
    static std::vector<fs::path> writeShards(const fs::path& folder, int n, bool spread)
    {
        std::vector<fs::path> files;
        for (int i = 1; i <= n; ++i) {
            TImageSum sum;
            TImageSpread sums;
            sumOf(ShardMembers(Specimens, {i, n}), sum, sums);
            files.push_back(folder / PartialFileName({i, n}));
            WritePartialSums(files.back(), header(spread, {i, n}), sum, spread ? &sums : nullptr);
        }
        return files;
    }

    QTemporaryDir dir;
    // The temporary folder belongs to each test's own fixture object, so every test starts with an
    // empty one.
    fs::path folder() const { return dir.path().toStdString(); }

    static std::vector<QImage>* images;
    static std::vector<std::vector<std::uint8_t>>* masks;
};

std::vector<QImage>* ShardedSums::images = nullptr;
std::vector<std::vector<std::uint8_t>>* ShardedSums::masks = nullptr;

// The images a run makes from its sums, with the texts their files keep.
std::vector<std::pair<std::string, QImage>> outputs(const TImageSum& sum, const TImageSpread* spread)
{
    // The images come in a fixed order with their names, so that two lists can be compared entry
    // by entry.
    std::vector<std::pair<std::string, QImage>> made;
    made.emplace_back("average", *sum.average(sum.count()));
    if (spread) {
        made.emplace_back("covered average", *spread->coveredAverage(sum));
        made.emplace_back("sd", *spread->deviation(sum, false));
        made.emplace_back("covered sd", *spread->deviation(sum, true));
        made.emplace_back("coverage", *spread->coverage());
    }
    return made;
}

TEST_F(ShardedSums, MergedInAnyOrderTheyAreTheUnshardedRunsSums)
{
    // all holds the specimen numbers 1..8.
    std::vector<int> all(Specimens);
    std::iota(all.begin(), all.end(), 1);
    TImageSum whole;
    TImageSpread wholeSpread;
    sumOf(all, whole, wholeSpread);
    // 8 specimens less 3 and 6, which have no photograph.
    ASSERT_EQ(whole.count(), 6);
    std::mt19937 rng(11);
    for (const bool spread : {false, true})
        for (const int n : {1, 2, 3, 7}) {
            SCOPED_TRACE(std::to_string(n) + " shards" + (spread ? ", with the spread" : ""));
            const fs::path shardFolder = folder() / ("run-" + std::to_string(n) + (spread ? "s" : ""));
            fs::create_directory(shardFolder);
            std::vector<fs::path> files = writeShards(shardFolder, n, spread);
            // Shuffling hands the merge its files in an order unlike the shards' order.
            std::shuffle(files.begin(), files.end(), rng);
            const TMergedPartials merged = MergePartials(files, kVersion);
            ASSERT_TRUE(merged.sum);
            EXPECT_EQ(merged.header.count, 6);
            // Whatever the order given, the merged header and file list start from shard 1 of n.
            EXPECT_EQ(merged.header.shard, (TShard {1, n}));
            EXPECT_EQ(merged.files.front().filename().string(), PartialFileName({1, n}));
            EXPECT_EQ(merged.sum->count(), whole.count());
            ASSERT_EQ(merged.sum->width(), Frame.OutWidth);
            ASSERT_EQ(merged.sum->height(), Frame.OutHeight);
            const size_t pixels = static_cast<size_t>(Frame.OutWidth) * Frame.OutHeight;
            // The sums compared raw: three 32-bit channel sums per pixel.
            EXPECT_EQ(std::memcmp(merged.sum->sums(), whole.sums(), 3 * pixels * sizeof(std::int32_t)), 0);
            ASSERT_EQ(merged.spread != nullptr, spread);
            if (spread) {
                EXPECT_EQ(merged.spread->count(), 6);
                // Squares compared as 4 bytes per channel and pixel, coverings as 2 bytes per
                // pixel.
                EXPECT_EQ(std::memcmp(merged.spread->squares(), wholeSpread.squares(), 3 * pixels * 4), 0);
                EXPECT_EQ(std::memcmp(merged.spread->coverings(), wholeSpread.coverings(), pixels * 2), 0);
            }
            const auto expected = outputs(whole, spread ? &wholeSpread : nullptr);
            const auto made = outputs(*merged.sum, merged.spread.get());
            ASSERT_EQ(made.size(), expected.size());
            for (size_t k = 0; k < made.size(); ++k) {
                EXPECT_EQ(FirstDifference(made[k].second, expected[k].second), "") << made[k].first;
                // The texts stored in the images must match too, key for key.
                EXPECT_EQ(made[k].second.textKeys(), expected[k].second.textKeys()) << made[k].first;
                for (const QString& key : expected[k].second.textKeys())
                    EXPECT_EQ(made[k].second.text(key), expected[k].second.text(key)) << made[k].first;
            }
            // the folder stands for its partial files
            EXPECT_EQ(MergePartials({shardFolder}, kVersion).header.count, 6);
        }
}

TEST_F(ShardedSums, AShardWithoutImagesAndARunWithoutAny)
{
    // shard 3 of 7 holds specimen 3 alone, which has no photograph
    TImageSum none;
    TImageSpread noSpread;
    // Over 8 specimens shard 3 of 7 owns only 3 (the next, 10, is past 8), and specimen 3 has no
    // photograph, so the count is 0.
    sumOf(ShardMembers(Specimens, {3, 7}), none, noSpread);
    ASSERT_EQ(none.count(), 0);
    const auto reader = TPartialReader::fromBytes(
        EncodePartialSums(header(true, {3, 7}), none, &noSpread), "partial-3-of-7.vkp", kVersion);
    EXPECT_EQ(reader->header().count, 0);
    // With nothing counted no stripe of sums is stored, yet the header still gives the frame.
    EXPECT_EQ(reader->stripes(), 0);
    EXPECT_EQ(reader->header().width, Frame.OutWidth); // the frame is the study's all the same
    // verify raises nothing: a shard without images is a valid partial file.
    reader->verify();

    // one shard of two specimens, neither with a photograph
    TPartialHeader h = header(false, {1, 1});
    h.items = 2;
    WritePartialSums(folder() / "partial-1-of-1.vkp", h, none, nullptr);
    const TMergedPartials merged = MergePartials({folder()}, kVersion);
    EXPECT_EQ(merged.sum->count(), 0);
    // With a count of 0 there is no average to make, and a null image comes back.
    EXPECT_FALSE(merged.sum->average(merged.sum->count()));
}

TEST_F(ShardedSums, MoreImagesThanTheSpreadHoldsKeepOnlyTheSums)
{
    // two shards of 40,000 images of one pixel each: each gathers its
    // spread, the whole run's 80,000 would overflow the squares and gathers
    // none, as one unsharded run of them does
    TPartialHeader h = header(true, {1, 2});
    h.items = 160000;
    h.width = h.height = 1;
    for (const int i : {1, 2}) {
        h.shard = {i, 2};
        // Each shard: 40,000 images whose one pixel is red 200 and green i. Merged, red sums to
        // 16,000,000 and green to 40,000 + 80,000 = 120,000.
        const TImageSum sum(1, 1, 40000, {40000 * 200, 40000 * i, 0});
        // Squares per shard: 200 x 200 x 40,000 = 1,600,000,000 for red and 40,000 x i x i for
        // green; merged, red would reach 3,200,000,000, which the test expects the spread not to
        // hold.
        const TImageSpread spread(1, 1, 40000, {40000u * 40000, 40000u * i * i, 0}, {40000});
        WritePartialSums(folder() / PartialFileName(h.shard), h, sum, &spread);
    }
    const TMergedPartials merged = MergePartials({folder()}, kVersion);
    EXPECT_EQ(merged.sum->count(), 80000);
    EXPECT_EQ(std::vector<std::int32_t>(merged.sum->sums(), merged.sum->sums() + 3),
        (std::vector<std::int32_t> {16000000, 120000, 0}));
    // Red 16,000,000 / 80,000 = 200; green 120,000 / 80,000 = 1.5, which shows as 1.
    EXPECT_EQ(merged.sum->average(80000)->pixel(0, 0), qRgb(200, 1, 0));
    ASSERT_TRUE(merged.spread);
    // The spread is there but incomplete: its squares and coverage are dropped and only the sums
    // are kept.
    EXPECT_FALSE(merged.spread->complete());
    EXPECT_FALSE(merged.spread->squares());
    EXPECT_FALSE(merged.spread->coverage());
}

TEST_F(ShardedSums, EveryDamagedByteAndEveryCutIsRefused)
{
    // a small file, so that every byte can be tried: two images, the spread
    QImage a = vektest::RandomImage(9, 5, 1), b = vektest::RandomImage(9, 5, 2);
    TImageSum sum;
    TImageSpread spread;
    sum.add(a);
    sum.add(b);
    spread.add(a);
    spread.add(b);
    TPartialHeader h = header(true, {2, 3});
    h.width = 9;
    h.height = 5;
    const std::string good = EncodePartialSums(h, sum, &spread);
    TPartialReader::fromBytes(good, "p.vkp", kVersion)->verify();
    auto refused = [](const std::string& bytes) {
        return ErrorText([&] { TPartialReader::fromBytes(bytes, "p.vkp", kVersion)->verify(); });
    };
    for (size_t k = 0; k < good.size(); ++k) {
        std::string bad = good;
        // One bit flipped in each byte in turn, the bit moving with k, so that header, data and
        // checksums are all tried; each must raise an error naming the file, and "(nothing
        // raised)" is the text ErrorText gives when the call raises nothing.
        bad[k] = static_cast<char>(bad[k] ^ (1 << (k % 8)));
        const std::string why = refused(bad);
        EXPECT_TRUE(why.find("p.vkp") != std::string::npos && why != "(nothing raised)") << "byte " << k << ": " << why;
    }
    // Every proper prefix, the empty one included, must be refused too.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::string why = refused(good.substr(0, n));
        EXPECT_TRUE(why.find("p.vkp") != std::string::npos && why != "(nothing raised)")
            << "cut at " << n << ": " << why;
    }
    EXPECT_EQ(refused(good + '\0'), "The partial file p.vkp is damaged: it goes on after its end.");
    EXPECT_EQ(refused(good.substr(0, good.size() - 1)), "The partial file p.vkp is damaged: it ends early.");
    EXPECT_EQ(refused(""), "p.vkp is not a partial file of a sharded run.");
    EXPECT_EQ(refused("LM=3\n1 2\n"), "p.vkp is not a partial file of a sharded run.");
    std::string otherFormat = good;
    // Byte 8 set to 2 must read as another format, not as damage.
    otherFormat[8] = 2;
    EXPECT_EQ(refused(otherFormat), "The partial file p.vkp was written by another version of the program.");
    // Opening alone, without verify, refuses a file of another program version.
    EXPECT_EQ(ErrorText([&] { TPartialReader::fromBytes(good, "p.vkp", "2.07"); }),
        "The partial file p.vkp was written by version 2.06 of the program, not by this one (2.07).");
    std::string lastByte = good;
    // Ten bytes from the end lie in the last block, block 3 in this file.
    lastByte[good.size() - 10] = static_cast<char>(lastByte[good.size() - 10] ^ 0x40); // in the last block
    EXPECT_EQ(refused(lastByte), "The partial file p.vkp is damaged: the checksum of its block 3 does not match.");
}

TEST_F(ShardedSums, AMergeRefusesWhatIsNotOneWholeRun)
{
    const fs::path run = folder() / "run";
    fs::create_directory(run);
    const std::vector<fs::path> files = writeShards(run, 3, false);
    const std::string p1 = files[0].string(), p2 = files[1].string(), p3 = files[2].string();
    const fs::path other = folder() / "other";
    fs::create_directory(other);
    auto merge = [](const std::vector<fs::path>& paths) { return ErrorText([&] { MergePartials(paths, kVersion); }); };

    // a shard not there
    EXPECT_EQ(merge({files[0], files[2]}), "A partial file of the run is missing: partial-2-of-3.vkp.");
    // Missing shards are named in the order of their numbers.
    EXPECT_EQ(merge({files[1]}), "2 partial files of the run are missing: partial-1-of-3.vkp, partial-3-of-3.vkp.");
    // a shard twice (the same file named twice is one)
    fs::copy_file(files[0], other / "copy.vkp");
    // The same shard from two different files is refused; below, the folder and a file inside it
    // name one file twice, which is accepted.
    EXPECT_EQ(merge({run, other / "copy.vkp"}),
        "The partial files " + p1 + " and " + (other / "copy.vkp").string() + " are both shard 1 of 3.");
    EXPECT_EQ(merge({run, files[0]}), "(nothing raised)");
    // another study, another run of the same study
    TImageSum sum;
    TImageSpread spread;
    sumOf({2}, sum, spread);
    TPartialHeader h = header(false, {2, 3});
    // Only the study digest differs from the run's shard 2.
    h.study[0] = 9;
    WritePartialSums(other / "foreign.vkp", h, sum, nullptr);
    EXPECT_EQ(merge({files[0], other / "foreign.vkp", files[2]}),
        "The partial file " + (other / "foreign.vkp").string() + " belongs to another study than " + p1 + ".");
    WritePartialSums(other / "four.vkp", header(false, {2, 4}), sum, nullptr);
    EXPECT_EQ(merge({files[0], other / "four.vkp", files[2]}),
        "The partial file " + (other / "four.vkp").string() + " is shard 2 of 4, but " + p1 + " is shard 1 of 3.");
    // the spread asked for by one shard only is another study
    TImageSpread withSpread;
    // Assigning {} empties the sum before it is filled again; a header asking for the spread makes
    // the shard another study, though its digest is the run's.
    sumOf({2, 5, 8}, sum = {}, withSpread);
    WritePartialSums(other / "spread.vkp", header(true, {2, 3}), sum, &withSpread);
    EXPECT_NE(merge({files[0], other / "spread.vkp", files[2]}).find("belongs to another study"), std::string::npos);
    // a damaged file, named; nothing else to blame
    std::string bytes = readAll(files[1]);
    // One bit flipped mid-file; the error must begin with the damaged file's name, rfind at 0
    // checking the start of the text.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    writeAll(other / "damaged.vkp", bytes);
    EXPECT_EQ(merge({files[0], other / "damaged.vkp", files[2]})
                  .rfind("The partial file " + (other / "damaged.vkp").string() + " is damaged: ", 0),
        0u);
    // what a killed shard leaves (its temporary file) is no partial file
    fs::rename(files[1], run / (files[1].filename().string() + ".Ab12Cd.tmp"));
    EXPECT_EQ(merge({run}), "A partial file of the run is missing: partial-2-of-3.vkp.");
    // nothing to merge
    const fs::path empty = folder() / "empty";
    fs::create_directory(empty);
    // A folder without partial files, a path that does not exist and an empty list are each
    // refused with their own message.
    EXPECT_EQ(merge({empty}), empty.string() + " holds no partial files (partial-I-of-N.vkp).");
    EXPECT_EQ(
        merge({folder() / "none"}), "Cannot read " + (folder() / "none").string() + ": No such file or directory");
    EXPECT_EQ(merge({}), "No partial files to merge.");
}

TEST_F(ShardedSums, AShardRunAgainReplacesItsPartialFile)
{
    const fs::path file = folder() / PartialFileName({1, 2});
    TImageSum one, two;
    TImageSpread ignored;
    sumOf({1}, one, ignored);
    WritePartialSums(file, header(false, {1, 2}), one, nullptr);
    sumOf({1, 5}, two, ignored = {});
    WritePartialSums(file, header(false, {1, 2}), two, nullptr);
    // The second write, of specimens 1 and 5, replaced the first.
    EXPECT_EQ(TPartialReader::open(file, kVersion)->header().count, 2);
    // The folder holds the one partial file and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1); // no temporary left
}

// For each shard count, the shards' estimate records merged must give exactly the text
// WriteVekData makes of all five targets with '.' as decimal point.
TEST(PartialEstimates, MergedTheyAreTheEstimatesFileOfOneRun)
{
    // five estimated targets, named as the save names them
    TdataList targets;
    for (int t = 1; t <= 5; ++t) {
        auto s = vektest::Specimen({{1.5 * t, 2}, {3, 4.25}, {5, 7.0 + t}});
        s->setID("Estimated shape-" + std::to_string(t));
        s->setImageFn("est_00" + std::to_string(t) + ".PNG");
        targets.Add(std::move(s));
    }
    std::ostringstream whole;
    WriteVekData(whole, targets, '.');
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    for (const int n : {1, 2, 3, 7}) {
        SCOPED_TRACE(std::to_string(n) + " shards");
        const fs::path run = folder / ("run-" + std::to_string(n));
        fs::create_directory(run);
        for (int i = 1; i <= n; ++i) {
            TPartialHeader h;
            h.kind = TPartialKind::Estimates;
            h.shard = {i, n};
            h.version = kVersion;
            h.items = 5;
            std::vector<TEstimateRecord> records;
            for (const int t : ShardMembers(5, {i, n}))
                records.push_back(EstimateRecord(t, targets[t - 1], '.'));
            WritePartialEstimates(run / PartialFileName({i, n}), h, records);
        }
        const TMergedPartials merged = MergePartials({run}, kVersion);
        EXPECT_EQ(merged.header.kind, TPartialKind::Estimates);
        // A merge of estimates carries no sums.
        EXPECT_FALSE(merged.sum);
        EXPECT_EQ(merged.estimates, whole.str());
    }
    // a shard's own targets only, in their order
    TPartialHeader h;
    h.kind = TPartialKind::Estimates;
    h.shard = {2, 3};
    h.items = 5;
    // Shard 2 of 3 over 5 items owns 2 and 5; a list holding only 2, or both in reverse order, is
    // refused.
    EXPECT_EQ(ErrorText([&] {
        EncodePartialEstimates(h, {{2, "a"}});
    }),
        "The estimates are not those of the shard's targets.");
    EXPECT_EQ(ErrorText([&] {
        EncodePartialEstimates(h, {{5, "b"}, {2, "a"}});
    }),
        "The estimates are not those of the shard's targets.");
}

} // namespace
