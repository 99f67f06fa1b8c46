/*
 * Runs the multi-threaded UnwarpSpecimens pipeline on a small study and compares it with a serial
 * run of the straightforward unwarp. The fixture writes a PNG photograph for each specimen except
 * one, computes the reference's L matrix and index once, and builds the jobs that point at the
 * specimens. The tests then vary the thread count and the photographs unwarped at once. They check
 * that each photograph is delivered exactly once and matches its serial image, that the sums and
 * spread agree, and that progress never goes backwards. They also check that the first failing job
 * in order decides the error, and that a stop flag or a throwing callback ends the run.
 */
#include "imagingtestutil.h"

#include "imaging/average.h"
#include "imaging/imagefiles.h"
#include "imaging/spread.h"
#include "imaging/unwarp.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace vek;
using vektest::FirstDifference;
using vektest::RandomImage;
using vektest::Specimen;

// A study of more photographs than threads: nine specimens bent from one
// reference, each with its own photograph of its own size (PNG, so that the
// decoded pixels are known), the fifth without one.
class UnwarpSpecimensTest : public ::testing::Test {
protected:
    static constexpr int Count = 9;
    // The index of the job left without an image path.
    static constexpr int WithoutImage = 4;

    void SetUp() override
    {
        ref = Specimen({{10, 10}, {70, 12}, {40, 50}, {15, 45}, {66, 40}});
        // Fixed seeds make the bent specimens and photographs the same on each run.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> bend(-4, 4);
        for (int i = 0; i < Count; ++i) {
            std::vector<Tcoords> points;
            for (unsigned j = 1; j <= ref->nLM(); ++j)
                points.push_back({ref->GetXY(j)[0] * 1.1 + bend(rng), ref->GetXY(j)[1] * 0.9 + bend(rng)});
            specimens.push_back(Specimen(points));
            std::string file;
            if (i != WithoutImage) {
                file = (dir.path() + QStringLiteral("/s%1.png").arg(i)).toStdString();
                // Photograph i is 90 + i by 60 + i pixels, so no two share a size.
                EXPECT_TRUE(RandomImage(90 + i, 60 + i, 20 + i).save(QString::fromStdString(file)));
            }
            // The job keeps a raw pointer into specimens. Moving unique_ptrs as the vector grows
            // leaves the pointee in place, so the pointer stays valid while the fixture lives.
            jobs.push_back({specimens.back().get(), file});
        }
        // Fills L and index, which every UnwarpSpecimens call in these tests reuses.
        ComputeLMatrix(*ref, L, index);
    }

    // The serial run the pipeline must match: each photograph unwarped the
    // straightforward way, one after the other, and their sums.
    std::vector<QImage> serial(TImageSum& sum, TImageSpread* spread = nullptr) const
    {
        std::vector<QImage> images;
        for (int i = 0; i < Count; ++i) {
            // A null QImage keeps the result aligned with its job index. The job without a
            // photograph adds nothing to the sums.
            if (jobs[size_t(i)].imagePath.empty()) {
                images.emplace_back();
                continue;
            }
            const Txy W = vektest::Coefficients(*ref, *specimens[size_t(i)]);
            std::vector<std::uint8_t> coverage;
            // The coverage mask from the unwarp feeds the spread, as the pipeline is expected to
            // do.
            images.push_back(UnwarpImageReference(*ref, W, LoadImage24(jobs[size_t(i)].imagePath), frame, &coverage));
            sum.add(images.back());
            if (spread)
                spread->add(images.back(), coverage.data());
        }
        return images;
    }

    // Declared first, so the temporary directory and its files outlive every other member.
    QTemporaryDir dir;
    std::unique_ptr<TSpecimen> ref;
    std::vector<std::unique_ptr<TSpecimen>> specimens;
    std::vector<TUnwarpJob> jobs;
    std::unique_ptr<Tmatrix> L;
    std::unique_ptr<TiVect> index;
    const TUnwarpFrame frame {81, 57};
};

TEST_F(UnwarpSpecimensTest, EveryImageAndTheSumsAsTheSerialRunMakesThem)
{
    TImageSum expectedSum;
    TImageSpread expectedSpread;
    const std::vector<QImage> expected = serial(expectedSum, &expectedSpread);
    const auto expectedAverage = expectedSum.average(expectedSum.count());
    const auto expectedCoverage = expectedSpread.coverage();
    const auto expectedDeviation = expectedSpread.deviation(expectedSum, true);
    for (unsigned threads : {1u, 2u, 3u}) {
        for (int atOnce : {0, 1, 5}) {
            std::mutex mutex;
            std::vector<QImage> got(Count);
            std::set<int> calls;
            TImageSum sum;
            TImageSpread spread;
            TUnwarpRun run;
            run.frame = frame;
            run.threads = threads;
            run.photographsAtOnce = atOnce;
            run.sum = &sum;
            // The run is also exercised without a spread.
            run.spread = atOnce == 1 ? nullptr : &spread; // the spread is optional
            int lastDone = 0;
            bool backwards = false;
            // done counts finished photographs up to Count, and share must stay within 0 to 1.
            run.progress = [&](int done, double share) {
                backwards |= done < lastDone || share < 0 || share > 1 || done > Count;
                lastDone = done;
            };
            // Deliveries may come from worker threads, hence the lock. A failed insert marks a
            // duplicate.
            run.deliver = [&](int i, const QImage& image) {
                std::lock_guard lock(mutex);
                EXPECT_TRUE(calls.insert(i).second) << i;
                got[size_t(i)] = image; // kept: its frame is not used again
            };
            UnwarpSpecimens(*ref, *L, *index, jobs, run);
            EXPECT_EQ(calls.size(), size_t(Count - 1)) << threads;
            EXPECT_FALSE(calls.count(WithoutImage));
            for (int i = 0; i < Count; ++i)
                EXPECT_EQ(FirstDifference(got[size_t(i)], expected[size_t(i)]), "") << threads << " " << i;
            EXPECT_EQ(sum.count(), Count - 1);
            EXPECT_EQ(FirstDifference(*sum.average(sum.count()), *expectedAverage), "");
            if (run.spread) {
                EXPECT_EQ(FirstDifference(*spread.coverage(), *expectedCoverage), "") << threads;
                EXPECT_EQ(FirstDifference(*spread.deviation(sum, true), *expectedDeviation), "") << threads;
            }
            EXPECT_FALSE(backwards);
            EXPECT_EQ(lastDone, Count);
        }
    }
}

TEST_F(UnwarpSpecimensTest, TheFirstErrorInOrderStopsTheRunAfterTheSpecimensBeforeIt)
{
    // the seventh photograph is gone, the third damaged: the third is the
    // error, whatever thread sees which first
    jobs[6].imagePath = (dir.path() + QStringLiteral("/gone.png")).toStdString();
    // The third file now holds text. The seventh path names a file that does not exist.
    std::ofstream(jobs[2].imagePath, std::ios::binary) << "not a picture";
    for (unsigned threads : {1u, 3u}) {
        std::mutex mutex;
        std::set<int> delivered;
        TImageSum sum;
        TUnwarpRun run;
        run.frame = frame;
        run.threads = threads;
        run.sum = &sum;
        run.deliver = [&](int i, const QImage&) {
            std::lock_guard lock(mutex);
            delivered.insert(i);
        };
        const std::string error = vektest::ErrorText([&] { UnwarpSpecimens(*ref, *L, *index, jobs, run); });
        // The error names the third photograph, even when a thread meets the missing seventh one
        // first.
        EXPECT_NE(error.find("Cannot read image " + jobs[2].imagePath), std::string::npos) << error;
        EXPECT_EQ(delivered, (std::set<int> {0, 1})) << threads;
        // Only the two jobs before the failed one reach the sum, even if other threads have
        // unwarped later ones.
        EXPECT_EQ(sum.count(), 2);
    }
}

TEST_F(UnwarpSpecimensTest, AStopEndsTheRunWithoutMore)
{
    std::atomic<bool> stop {false};
    std::atomic<int> delivered {0};
    TUnwarpRun run;
    // A large frame makes each photograph slow enough for the stop to land mid-run.
    run.frame = {900, 700}; // bands enough for the stop to fall among them
    run.threads = 2;
    run.stop = &stop;
    run.deliver = [&](int, const QImage&) {
        if (++delivered == 2)
            stop = true;
    };
    EXPECT_THROW(UnwarpSpecimens(*ref, *L, *index, jobs, run), EvekStopped);
    // At least the two deliveries that raised the flag happen, but not all eight.
    EXPECT_GE(delivered.load(), 2);
    EXPECT_LT(delivered.load(), Count - 1);
}

TEST_F(UnwarpSpecimensTest, AnErrorOfTheCallingThreadsCallbacksStopsTheRun)
{
    TUnwarpRun run;
    run.frame = frame;
    run.threads = 2;
    run.progress = [](int, double) { throw EvekException("from the progress"); };
    run.photographsAtOnce = 1;
    std::atomic<int> delivered {0};
    run.deliver = [&](int, const QImage&) {
        ++delivered;
        // The pause lets progress be reported between deliveries, and the exception it throws ends
        // the run before all are delivered.
        std::this_thread::sleep_for(std::chrono::milliseconds(40)); // the progress comes between
    };
    EXPECT_EQ(vektest::ErrorText([&] { UnwarpSpecimens(*ref, *L, *index, jobs, run); }), "from the progress");
    EXPECT_LT(delivered.load(), Count - 1);
}

} // namespace
