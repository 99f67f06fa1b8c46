#include "imagingtestutil.h"

#include "imaging/imagefiles.h"
#include "imaging/unwarp.h"

#include <QTemporaryDir>

namespace {

using namespace vek;
using vektest::FirstDifference;
using vektest::RandomImage;
using vektest::Specimen;

// A small study: four specimens bent from one reference, each with its own
// photograph (PNG, so that the decoded pixels are known), the third without.
class UnwarpSpecimensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ref = Specimen({{10, 10}, {70, 12}, {40, 50}, {15, 45}, {66, 40}});
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> bend(-4, 4);
        for (int i = 0; i < 4; ++i) {
            std::vector<Tcoords> points;
            for (unsigned j = 1; j <= ref->nLM(); ++j)
                points.push_back({ref->GetXY(j)[0] * 1.1 + bend(rng), ref->GetXY(j)[1] * 0.9 + bend(rng)});
            specimens.push_back(Specimen(points));
            std::string file;
            if (i != 2) {
                file = (dir.path() + QStringLiteral("/s%1.png").arg(i)).toStdString();
                EXPECT_TRUE(RandomImage(90 + i, 60 + i, 20 + i).save(QString::fromStdString(file)));
            }
            jobs.push_back({specimens.back().get(), file});
        }
        ComputeLMatrix(*ref, L, index);
    }

    QTemporaryDir dir;
    std::unique_ptr<TSpecimen> ref;
    std::vector<std::unique_ptr<TSpecimen>> specimens;
    std::vector<TUnwarpJob> jobs;
    std::unique_ptr<Tmatrix> L;
    std::unique_ptr<TiVect> index;
    const TUnwarpFrame frame {81, 57};
};

TEST_F(UnwarpSpecimensTest, DeliversInOrderWithAnEmptyEntry)
{
    std::vector<int> order;
    int progressCalls = 0;
    TUnwarpControl control;
    control.threads = 2;
    control.progress = [&](int done, int total) {
        EXPECT_EQ(total, frame.OutHeight);
        EXPECT_LE(done, total);
        ++progressCalls;
    };
    UnwarpSpecimens(*ref, *L, *index, jobs, frame, control, [&](int i, std::unique_ptr<QImage> image) {
        order.push_back(i);
        if (i == 2) {
            EXPECT_EQ(image, nullptr);
            return;
        }
        ASSERT_TRUE(image);
        const Txy W = vektest::Coefficients(*ref, *specimens[static_cast<size_t>(i)]);
        EXPECT_EQ(
            FirstDifference(*image, UnwarpImageReference(*ref, W, LoadImage24(jobs[size_t(i)].imagePath), frame)), "")
            << i;
    });
    EXPECT_EQ(order, (std::vector<int> {0, 1, 2, 3}));
    EXPECT_GE(progressCalls, 3); // at least the end of each image
}

TEST_F(UnwarpSpecimensTest, UnreadableImageStopsTheRunInOrder)
{
    jobs[3].imagePath = (dir.path() + QStringLiteral("/gone.png")).toStdString();
    std::vector<int> order;
    const std::string error = vektest::ErrorText([&] {
        UnwarpSpecimens(*ref, *L, *index, jobs, frame, {}, [&](int i, std::unique_ptr<QImage>) { order.push_back(i); });
    });
    EXPECT_EQ(error, "Cannot read image " + jobs[3].imagePath + ": File not found");
    EXPECT_EQ(order, (std::vector<int> {0, 1, 2}));
}

} // namespace
