#include "imagingtestutil.h"

#include "imaging/splinekernel.h"
#include "imaging/unwarp.h"

#include <cmath>
#include <functional>
#include <thread>

namespace {

using namespace vek;

// Runs check once with each instruction set the processor has.
void ForEachKernelTarget(const std::function<void()>& check)
{
    for (const auto& [target, name] : SplineKernelTargets()) {
        SCOPED_TRACE(name);
        UseSplineKernelTarget(target);
        check();
    }
    UseSplineKernelTarget(0);
}
using vektest::Coefficients;
using vektest::FirstDifference;
using vektest::RandomImage;
using vektest::Specimen;

TEST(UnwarpFrame, MeanSizeRoundedAndEnlargedByTheReferenceMaxima)
{
    struct Case {
        double aveW, aveH, xMax, yMax;
        int w, h;
    } cases[] = {
        {640.5, 480, 600, 400, 640, 480}, // the half rounds to even
        {641.5, 480.5, 600, 400, 642, 480}, {640, 480, 700, 400, 705, 480}, // x = 700 gives 700 + 5
        {640, 480, 650, 400, 655, 480}, // a reference at 630 shifted by 20
        {640, 480, 640, 480, 640, 480}, // at the edge: no enlargement
        {640, 480, 600, 480.25, 640, 485}, // 485.25 rounds down
        {640, 480, 600, 481.5, 640, 486}, // 486.5 to even
        {0, 0, -3, -4, 0, 0}, // negative coordinates make no room
    };
    for (const Case& c : cases) {
        const TUnwarpFrame f = UnwarpFrame(c.aveW, c.aveH, c.xMax, c.yMax);
        EXPECT_EQ(f.OutWidth, c.w) << c.aveW << " " << c.xMax;
        EXPECT_EQ(f.OutHeight, c.h) << c.aveH << " " << c.yMax;
    }
}

TEST(UnwarpFrame, AbsurdFrameIsRefused)
{
    EXPECT_EQ(vektest::ErrorText([] { UnwarpFrame(640, 480, 1e12, 400); }),
        "The unwarped images would be 1000000000005 x 480 pixels, beyond the limit of 134 megapixels.");
    EXPECT_NE(vektest::ErrorText([] { UnwarpFrame(640, NAN, 0, 0); }), "(nothing raised)");
    const auto ref = Specimen({{1, 1}, {5, 1}, {3, 4}});
    const Txy W = Coefficients(*ref, *ref);
    EXPECT_EQ(vektest::ErrorText([&] {
        UnwarpImage(*ref, W, RandomImage(4, 4, 1), {100000, 100000});
    }),
        "The unwarped images would be 100000 x 100000 pixels, beyond the limit of 134 megapixels.");
}

// A specimen unwarped onto itself comes back unchanged: bottom rows aligned
// (y counts from the bottom), padded with black or cropped to the frame.
TEST(Unwarp, IdentityReproducesTheImageBottomAligned)
{
    const int srcW = 37, srcH = 23;
    const QImage src = RandomImage(srcW, srcH, 7);
    const auto ref = Specimen({{3.2, 4.1}, {30.5, 2.2}, {18.7, 20.3}, {8.1, 15.9}, {27.3, 13.4}});
    const Txy W = Coefficients(*ref, *ref);
    for (const TUnwarpFrame frame : {TUnwarpFrame {41, 27}, TUnwarpFrame {30, 20}, TUnwarpFrame {srcW, srcH}}) {
        std::vector<std::uint8_t> mask, referenceMask;
        const QImage fast = UnwarpImage(*ref, W, src, frame, {}, &mask);
        ASSERT_EQ(fast.size(), QSize(frame.OutWidth, frame.OutHeight));
        EXPECT_EQ(FirstDifference(fast, UnwarpImageReference(*ref, W, src, frame, &referenceMask)), "");
        EXPECT_EQ(mask, referenceMask);
        ASSERT_EQ(mask.size(), static_cast<size_t>(frame.OutWidth * frame.OutHeight));
        const int shift = frame.OutHeight - srcH; // output row r shows source row r - shift
        for (int r = 0; r < frame.OutHeight; ++r)
            for (int x = 0; x < frame.OutWidth; ++x) {
                const int d = r - shift;
                const uchar* got = fast.constScanLine(r) + 3 * x;
                EXPECT_EQ(mask[static_cast<size_t>(r * frame.OutWidth + x)], x < srcW && d >= 0 && d < srcH);
                if (x < srcW && d >= 0 && d < srcH)
                    ASSERT_EQ(std::memcmp(got, src.constScanLine(d) + 3 * x, 3), 0) << x << " " << r;
                else // column srcW and beyond, or d = -1 and above
                    ASSERT_TRUE(got[0] == 0 && got[1] == 0 && got[2] == 0) << x << " " << r;
            }
    }
}

// The vectorised evaluation on several threads gives the straightforward
// image byte for byte, including pixels whose spline value lies on or next
// to a half-integer and landmarks that sit on pixel centres.
TEST(Unwarp, FastEqualsStraightforwardOnRandomSplines)
{
    struct Case {
        int outW, outH, srcW, srcH, nLM;
        double sx, sy; // scale from the reference onto the specimen
        double bend; // random displacement of the specimen's landmarks
        bool integral; // reference landmarks on pixel centres
        unsigned threads;
    } cases[] = {
        {101, 77, 90, 80, 3, 0.9, 1.1, 0, false, 1},
        {640, 480, 600, 500, 20, 0.93, 1.04, 15, false, 2},
        {333, 251, 400, 300, 60, 1.2, 1.2, 40, false, 2},
        {257, 199, 257, 199, 12, 1, 1, 5, true, 1},
        {129, 65, 64, 32, 7, 0.5, 0.5, 0, false, 2}, // values on exact halves
        {131, 67, 64, 32, 9, 0.5, 0.5, 1e-9, true, 2}, // values next to halves
        {95, 61, 50, 40, 15, 0.6, 0.7, 150, false, 2}, // wild: much falls outside
        {1, 1, 5, 5, 4, 1, 1, 1, false, 2},
    };
    unsigned seed = 11;
    for (const Case& c : cases) {
        std::mt19937 rng(++seed);
        std::uniform_real_distribution<double> ux(0, c.outW), uy(0, c.outH), bend(-c.bend, c.bend);
        std::vector<Tcoords> refPoints, targetPoints;
        for (int j = 0; j < c.nLM; ++j) {
            Tcoords p {ux(rng), uy(rng)};
            if (c.integral)
                p = {std::floor(p[0]), std::floor(p[1])};
            refPoints.push_back(p);
            targetPoints.push_back({p[0] * c.sx + bend(rng), p[1] * c.sy + bend(rng)});
        }
        const auto ref = Specimen(refPoints);
        const auto target = Specimen(targetPoints);
        const Txy W = Coefficients(*ref, *target);
        const QImage src = RandomImage(c.srcW, c.srcH, seed);
        const TUnwarpFrame frame {c.outW, c.outH};
        TUnwarpControl control;
        control.threads = c.threads;
        std::vector<std::uint8_t> referenceMask;
        const QImage reference = UnwarpImageReference(*ref, W, src, frame, &referenceMask);
        ForEachKernelTarget([&] {
            std::vector<std::uint8_t> mask;
            EXPECT_EQ(FirstDifference(UnwarpImage(*ref, W, src, frame, control, &mask), reference), "")
                << c.outW << "x" << c.outH << " with " << c.nLM << " landmarks";
            EXPECT_EQ(mask, referenceMask); // the pixels the vectorised sum leaves black are those outside
        });
    }
}

// Coefficients made so that every value lies on a half-integer up to the
// rounding errors of large terms that cancel (landmarks in pairs on one spot
// with opposite weights): there a different order of operations or another
// logarithm turns the rounding, and the bound check must catch each pixel.
TEST(Unwarp, FastEqualsStraightforwardNextToHalfIntegers)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> ux(0, 150), uy(0, 90), weight(0.01, 1);
    const int n = 10;
    std::vector<Tcoords> points;
    for (int j = 0; j < n; j += 2) {
        const Tcoords p {ux(rng), uy(rng)};
        points.push_back(p);
        points.push_back(p);
    }
    const auto ref = Specimen(points);
    Txy W(n + 3);
    for (int j = 1; j <= n; j += 2) {
        const Tcoords w {weight(rng), -weight(rng)};
        W.PutXY(j, w);
        W.PutXY(j + 1, {-w[0], -w[1]});
    }
    W.PutXY(n + 1, {0.5, -0.5}); // u = x + 0.5, v = y - 0.5
    W.PutXY(n + 2, {1, 0});
    W.PutXY(n + 3, {0, 1});
    const QImage src = RandomImage(151, 91, 2);
    const QImage reference = UnwarpImageReference(*ref, W, src, {150, 90});
    ForEachKernelTarget([&] {
        for (unsigned threads : {1u, 2u}) {
            TUnwarpControl control;
            control.threads = threads;
            EXPECT_EQ(FirstDifference(UnwarpImage(*ref, W, src, {150, 90}, control), reference), "");
        }
    });
}

TEST(Unwarp, KernelLogarithmWithinTheAssumedError)
{
    std::mt19937 rng(5);
    std::vector<double> in;
    for (int e = -70; e <= 70; ++e)
        for (int k = 0; k < 200; ++k)
            in.push_back(std::ldexp(std::uniform_real_distribution<double>(1, 2)(rng), e));
    for (int k = -1000; k <= 1000; ++k)
        in.push_back(1 + k * 1e-6);
    std::vector<double> out(in.size() + SplineRowPadding);
    in.resize(in.size() + SplineRowPadding, 1.0);
    ForEachKernelTarget([&] {
        SplineKernelLog(in.data(), out.data(), in.size() - SplineRowPadding);
        for (size_t i = 0; i + SplineRowPadding < in.size(); ++i) {
            const double exact = std::log(in[i]);
            ASSERT_LE(std::fabs(out[i] - exact), SplineLogError * (std::fabs(exact) + 1)) << std::hexfloat << in[i];
        }
    });
}

TEST(Unwarp, ProgressFromTheCallingThreadUpToAllRows)
{
    const auto ref = Specimen({{10, 10}, {900, 30}, {450, 700}, {100, 650}, {800, 600}});
    const auto target = Specimen({{12, 9}, {905, 35}, {440, 690}, {95, 660}, {790, 610}});
    const Txy W = Coefficients(*ref, *target);
    const QImage src = RandomImage(900, 700, 3);
    const auto caller = std::this_thread::get_id();
    int last = 0;
    bool wrongThread = false, backwards = false;
    TUnwarpControl control;
    control.threads = 2;
    control.progress = [&](int done, int total) {
        wrongThread |= std::this_thread::get_id() != caller;
        backwards |= done < last || done > total || total != 700;
        last = done;
    };
    UnwarpImage(*ref, W, src, {900, 700}, control);
    EXPECT_FALSE(wrongThread);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(last, 700);
}

// An error in a callback stops the workers and reaches the caller.
TEST(Unwarp, CallbackErrorStopsTheRun)
{
    std::vector<Tcoords> points;
    for (int j = 0; j < 60; ++j)
        points.push_back({37.0 * j, 1500 - 23.0 * j + (j % 7) * 31.0});
    const auto ref = Specimen(points);
    const Txy W = Coefficients(*ref, *ref);
    TUnwarpControl control;
    control.threads = 2;
    control.progress = [](int, int) { throw EvekException("stopped"); };
    EXPECT_EQ(vektest::ErrorText([&] {
        UnwarpImage(*ref, W, RandomImage(8, 8, 1), {2400, 1600}, control);
    }),
        "stopped");
}

} // namespace
