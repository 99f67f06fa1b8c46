// The landmark data model: bounds messages, the geometry of a specimen and
// the outlines carried with it.

#include "model/coords.h"
#include "model/exception.h"
#include "model/outline.h"
#include "model/specimen.h"
#include "model/vectors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vek;

namespace {

// Runs f and checks that it raises EvekException with exactly this text.
::testing::AssertionResult RaisesEvek(const std::function<void()>& f, const std::string& expected)
{
    // The message must match exactly. Any other std::exception counts as a failure, and so does a
    // call that raises nothing.
    try {
        f();
    } catch (const EvekException& e) {
        if (e.what() == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "message was\n[" << e.what() << "]\nexpected\n[" << expected << "]";
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "raised a non-EvekException: " << e.what();
    }
    return ::testing::AssertionFailure() << "nothing raised, expected\n[" << expected << "]";
}

// Landmarks are numbered from 1, so landmark i takes pts[i - 1].
std::unique_ptr<TSpecimen> Specimen2(const std::vector<Tcoords>& pts)
{
    auto s = std::make_unique<TSpecimen>(static_cast<unsigned>(pts.size()), 2u);
    for (unsigned i = 1; i <= pts.size(); ++i)
        s->PutXY(i, pts[i - 1]);
    return s;
}

// A 3-D specimen has no PutXY, so each of the three coordinates j = 1..3 is stored through putXY3.
std::unique_ptr<TSpecimen> Specimen3(const std::vector<Tcoords3>& pts)
{
    auto s = std::make_unique<TSpecimen>(static_cast<unsigned>(pts.size()), 3u);
    for (unsigned i = 1; i <= pts.size(); ++i)
        for (unsigned j = 1; j <= 3; ++j)
            s->putXY3(i, j, pts[i - 1][j - 1]);
    return s;
}

constexpr double kTol = 1e-12;

} // namespace

// Every checked accessor names itself in its bounds message; indices of 0
// and below are out of range like those past the end.
TEST(ModelBounds, MessagesNameTheAccessorAndIndices)
{
    // The vectors hold 3 items each and Tixy holds 2. In every case below, index 0, negative
    // indices and indices past the end all raise.
    TVect v(3);
    TiVect iv(3);
    Tixy ixy(2);
    Txy xy(3);
    Txyz xyz(3);
    TSpecimen s2(3, 2), s3(3, 3), s0(0, 2), noCurves(3, 2), withCurve(3, 2), small(2, 2);
    withCurve.CreateCurve(2);
    TOutline radii(10, 0, 0, TOutlineKind::OutlineRadii, 0, 0);
    TOutline points(4, 0, 0, TOutlineKind::OutlineXY, 0, 0);
    TOutline radiiXY(4, 0, 0, TOutlineKind::OutlineRadiiXY, 0, 0);

    // Each message is this head plus the accessor's own label and the indices. A label can differ
    // in case from the class name (Tixy reports "TiXY"). Outline and specimen helpers report the
    // array they reached: putri reports TVect.puti, and Sum with a smaller specimen reports GetXY3
    // at landmark 3 of that specimen.
    const std::string head = "subscript out of bounds in\n";
    const struct {
        const char* what;
        std::function<void()> f;
        std::string message;
    } cases[] = {
        {"TVect.geti 0", [&] { v.geti(0); }, "TVect.geti: 0"},
        {"TVect.geti n+1", [&] { v.geti(4); }, "TVect.geti: 4"},
        {"TVect.puti -1", [&] { v.Puti(-1, 1); }, "TVect.puti: -1"},
        {"TiVect.geti 0", [&] { iv.geti(0); }, "TiVect.geti: 0"},
        {"TiVect.puti n+1", [&] { iv.Puti(4, 1); }, "TiVect.puti: 4"},
        {"Tixy.Getij j=3", [&] { ixy.Getij(1, 3); }, "TiXY.get: 1 3"},
        {"Tixy.Putij i=0", [&] { ixy.Putij(0, 1, 5); }, "TiXY.put: 0 1"},
        {"Txy.GetXY 0", [&] { xy.GetXY(0); }, "TXY.getXY: 0"},
        {"Txy.PutXY n+1",
            [&] {
                xy.PutXY(4, {1, 1});
            },
            "TXY.putXY: 4"},
        {"Txy.Getij j=3", [&] { xy.Getij(1, 3); }, "TXY.get: 1 3"},
        {"Txy.Putij j=0", [&] { xy.Putij(2, 0, 1); }, "TXY.put: 2 0"},
        {"Txyz.GetXYZ n+1", [&] { xyz.GetXYZ(4); }, "TXYZ.getXYZ: 4"},
        {"Txyz.PutXYZ 0",
            [&] {
                xyz.PutXYZ(0, {1, 1, 1});
            },
            "TXYZ.putXYZ: 0"},
        {"Txyz.Getij j=4", [&] { xyz.Getij(1, 4); }, "TXYZ.get: 1 4"},
        {"Txyz.Putij i=4", [&] { xyz.Putij(4, 1, 1); }, "TXYZ.put: 4 1"},
        {"GetXY on 3-D (no 2-D array)", [&] { s3.GetXY(1); }, "TSpecimen.getXY: 1"},
        {"GetXY on 0 landmarks", [&] { s0.GetXY(1); }, "TSpecimen.getXY: 1"},
        {"PutXY n+1",
            [&] {
                s2.PutXY(4, {1, 1});
            },
            "TSpecimen.putXY: 4"},
        {"GetXYc 0", [&] { s2.GetXYc(0); }, "TSpecimen.GetXYc: 0"},
        {"getXY3 j=3 on 2-D", [&] { s2.getXY3(1, 3); }, "TSpecimen.GetXY3: 1 3"},
        {"getXY3 j=4 on 3-D", [&] { s3.getXY3(1, 4); }, "TSpecimen.GetXY3: 1 4"},
        {"putXY3 i=0", [&] { s3.putXY3(0, 1, 1); }, "TSpecimen.putXY3: 0 1"},
        {"GetNcurvesI without curves", [&] { noCurves.GetNcurvesI(1); }, "TSpecimen.GetNcurves: 1"},
        {"getCXY without curves", [&] { noCurves.getCXY(1, 1); }, "TSpecimen.GetCXY: 1 1"},
        {"GetNcurvesI past the last curve", [&] { withCurve.GetNcurvesI(2); }, "TSpecimen.GetNcurves: 2"},
        {"putCXY past the curve's points",
            [&] {
                withCurve.putCXY(1, 3, {0, 0});
            },
            "TSpecimen.PutCXY: 1 3"},
        {"GetCxy3 k=3", [&] { withCurve.GetCxy3(1, 1, 3); }, "TSpecimen.GetCXY3: 1 1 3"},
        {"PutCxy3 curve 2", [&] { withCurve.PutCxy3(2, 1, 1, 0); }, "TSpecimen.PutCXY3: 2 1 1"},
        {"Sum with fewer landmarks", [&] { s2.Sum(small); }, "TSpecimen.GetXY3: 3 1"},
        {"Diff with a 2-D specimen from a 3-D one", [&] { s3.Diff(s2); }, "TSpecimen.GetXY3: 1 3"},
        {"Copy from fewer landmarks", [&] { s2.Copy(small); }, "TSpecimen.GetXY3: 3 1"},
        {"putri past the capacity", [&] { radii.putri(11, 1.0); }, "TVect.puti: 11"},
        {"getri 0", [&] { radii.getri(0); }, "TVect.geti: 0"},
        {"getPij j=3", [&] { points.getPij(1, 3); }, "TiXY.get: 1 3"},
        {"putPij past the capacity", [&] { points.putPij(5, 1, 0); }, "TiXY.put: 5 1"},
        {"putRij i=0", [&] { radiiXY.putRij(0, 1, 0); }, "TiXY.put: 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // head + message is the whole text RaisesEvek compares against.
        EXPECT_TRUE(RaisesEvek(c.f, head + c.message));
    }
}

// The value 7.5 at index 2 must survive the rejected store at index 3.
TEST(ModelBounds, FailedPutChangesNothing)
{
    TVect v(2);
    v.Puti(2, 7.5);
    EXPECT_THROW(v.Puti(3, 1.0), EvekException);
    EXPECT_EQ(v.geti(2), 7.5);

    auto s = Specimen2({{1, 2}, {3, 4}, {5, 6}});
    // j = 3 is out of range on a 2-D specimen, and landmark 1 must be unchanged afterwards.
    EXPECT_THROW(s->putXY3(1, 3, 9.0), EvekException);
    EXPECT_EQ(s->GetXY(1), (Tcoords {1, 2}));
}

TEST(ModelSpecimen, CreationFollowsTheDimensions)
{
    const struct {
        unsigned n, dims;
        bool hasXY, hasXYZ;
    } cases[]
        = {{0, 2, false, false}, {0, 3, false, false}, {3, 2, true, false}, {3, 3, false, true}, {3, 4, false, true}};
    // dims 2 gives only the 2-D array, while dims 3 and 4 give only the 3-D one. Zero landmarks
    // give neither array. Every created array holds the 3 landmarks. The defaults are no curves,
    // no outline list, base (0, -1) and an empty ID.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " landmarks, dims " + std::to_string(c.dims));
        TSpecimen s(c.n, c.dims);
        EXPECT_EQ(s.xy() != nullptr, c.hasXY);
        EXPECT_EQ(s.xyz() != nullptr, c.hasXYZ);
        if (s.xy()) {
            EXPECT_EQ(s.xy()->n(), 3);
        }
        if (s.xyz()) {
            EXPECT_EQ(s.xyz()->n(), 3);
        }
        EXPECT_EQ(s.nCurves(), 0u);
        EXPECT_EQ(s.OutlineList(), nullptr);
        EXPECT_EQ(s.baseX(), 0.0);
        EXPECT_EQ(s.baseY(), -1.0);
        EXPECT_TRUE(s.ID().empty());
    }
}

// With no landmarks, Centroids, Center and MinMax keep the values set by hand here, yet GetXY(1)
// still raises.
TEST(ModelSpecimen, ZeroLandmarksLeaveGeometryAlone)
{
    TSpecimen s(0, 2);
    s.setCentroid({1, 2, 3});
    s.setCsize(4);
    s.setExtents(-1, -2, 5, 6);
    s.Centroids();
    s.Center();
    s.MinMax();
    EXPECT_EQ(s.Centroid(), (Tcoords3 {1, 2, 3}));
    EXPECT_EQ(s.csize(), 4.0);
    EXPECT_EQ(s.xMin(), -1.0);
    EXPECT_EQ(s.yMax(), 6.0);
    EXPECT_TRUE(RaisesEvek([&] { s.GetXY(1); }, "subscript out of bounds in\nTSpecimen.getXY: 1"));

    // Normalize still finishes its work: no centroid and no scale remain
    s.setScale(2);
    // Even with nothing to move, Normalize resets the scale from 2 to 0 and puts the centroid at
    // the origin.
    s.Normalize();
    EXPECT_EQ(s.scale(), 0.0);
    EXPECT_EQ(s.Centroid()[0], 0.0);
    EXPECT_EQ(s.Centroid()[1], 0.0);
}

TEST(ModelSpecimen, CentroidSizeThresholdIsOnTheSumOfSquares)
{
    // Coincident landmarks, and spreads whose sum of squares falls just under
    // or over 1e-15 (their square roots are far above it).
    const struct {
        double dx;
        double csize;
    } cases[] = {{0.0, 0.0}, {1e-8, 0.0}, {1e-7, std::sqrt(2 * 0.5e-7 * 0.5e-7)}};
    // The two landmarks lie dx apart, each dx/2 from the centroid, so the sum of squares is
    // 2(dx/2)². For dx = 1e-8 that is 5e-17, under 1e-15, so the size is 0. For dx = 1e-7 it is
    // 5e-15, over 1e-15, so the size is √5e-15 ≈ 7.07e-8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        auto s = Specimen2({{5, 5}, {5 + c.dx, 5}});
        s->Centroids();
        // The tolerance is csize × 1e-6, which is 0 when the expected size is 0, so those cases
        // must match exactly.
        EXPECT_NEAR(s->csize(), c.csize, c.csize * 1e-6);
        EXPECT_NEAR(s->Centroid()[0], 5 + c.dx / 2, kTol);
        EXPECT_EQ(s->Centroid()[1], 5.0);
    }
}

// Three coincident landmarks have size 0. Normalize must centre them at the origin without
// dividing by that 0.
TEST(ModelSpecimen, NormalizeOfCoincidentLandmarksCentresWithoutScaling)
{
    auto s = Specimen2({{3, 4}, {3, 4}, {3, 4}});
    s->setScale(2.5);
    s->Normalize();
    for (unsigned i = 1; i <= 3; ++i)
        EXPECT_EQ(s->GetXY(i), (Tcoords {0, 0}));
    EXPECT_EQ(s->csize(), 0.0);
    EXPECT_EQ(s->Centroid()[0], 0.0);
    EXPECT_EQ(s->Centroid()[1], 0.0);
    EXPECT_EQ(s->xMin(), 0.0);
    EXPECT_EQ(s->yMax(), 0.0);
    EXPECT_EQ(s->scale(), 0.0);
    // A NaN here would mean the coordinates were divided by the zero size.
    EXPECT_FALSE(std::isnan(s->GetXY(1)[0]));
}

TEST(ModelSpecimen, NormalizeTriangle)
{
    auto s = Specimen2({{0, 0}, {2, 0}, {0, 2}});
    s->CreateCurve(1);
    s->putCXY(1, 1, {1, 1}); // inside the landmarks' box: the extents are the triangle's
    s->setScale(3);
    s->Centroids();
    // The centroid is (2/3, 2/3). The squared distances from it are 8/9, 20/9 and 20/9, which sum
    // to 48/9 = 16/3, so the centroid size is √(16/3) ≈ 2.309.
    const double cs = std::sqrt(16.0 / 3.0);
    EXPECT_NEAR(s->Centroid()[0], 2.0 / 3.0, kTol);
    EXPECT_NEAR(s->Centroid()[1], 2.0 / 3.0, kTol);
    EXPECT_NEAR(s->csize(), cs, kTol);

    s->Normalize();
    EXPECT_EQ(s->Centroid()[0], 0.0);
    EXPECT_EQ(s->Centroid()[1], 0.0);
    EXPECT_EQ(s->csize(), 1.0);
    EXPECT_EQ(s->scale(), 0.0);
    // Normalized extents are the triangle's, moved by the centroid and divided by cs. For example,
    // landmark 2 at (2, 0) goes to (4/3/cs, −2/3/cs).
    EXPECT_NEAR(s->xMin(), -(2.0 / 3.0) / cs, kTol);
    EXPECT_NEAR(s->xMax(), (4.0 / 3.0) / cs, kTol);
    EXPECT_NEAR(s->yMin(), -(2.0 / 3.0) / cs, kTol);
    EXPECT_NEAR(s->yMax(), (4.0 / 3.0) / cs, kTol);
    EXPECT_NEAR(s->GetXY(2)[0], (4.0 / 3.0) / cs, kTol);
    EXPECT_NEAR(s->GetXY(2)[1], -(2.0 / 3.0) / cs, kTol);
    // curves are neither moved nor scaled
    EXPECT_EQ(s->getCXY(1, 1), (Tcoords {1, 1}));
    // the result really has unit size about the origin
    s->Centroids();
    // Recomputing from the normalized landmarks must give size 1 about the origin.
    EXPECT_NEAR(s->csize(), 1.0, kTol);
    EXPECT_NEAR(s->Centroid()[0], 0.0, kTol);
}

TEST(ModelSpecimen, NormalizeOf3DMovesAndScalesZExtents)
{
    auto s = Specimen3({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
    // The centroid is (0.5, 0.5, 0.5). The squared distances are 0.75 for the origin point and
    // 2.75 for each of the other three, 9 in all, so the size is 3. For z, 0 and 2 become −0.5/3
    // and 1.5/3.
    s->Normalize(); // centroid (0.5, 0.5, 0.5), centroid size 3
    EXPECT_EQ(s->csize(), 1.0);
    EXPECT_NEAR(s->zMin(), -0.5 / 3, kTol);
    EXPECT_NEAR(s->zMax(), 1.5 / 3, kTol);
    EXPECT_NEAR(s->getXY3(4, 3), 1.5 / 3, kTol);
    EXPECT_EQ(s->Centroid(), (Tcoords3 {0, 0, 0}));
}

// Without curves, the extents come from the landmarks alone.
TEST(ModelSpecimen, MinMaxIncludesCurvesAnd3DExtents)
{
    auto s = Specimen2({{0, 0}, {2, 1}, {1, 2}});
    s->MinMax();
    EXPECT_EQ(s->xMin(), 0.0);
    EXPECT_EQ(s->xMax(), 2.0);
    s->CreateCurve(2);
    s->putCXY(1, 1, {-3, 1});
    s->putCXY(1, 2, {1, 5});
    // Curve points take part: −3 lowers xMin and 5 raises yMax, while yMin stays with the
    // landmarks at 0.
    s->MinMax();
    EXPECT_EQ(s->xMin(), -3.0);
    EXPECT_EQ(s->xMax(), 2.0);
    EXPECT_EQ(s->yMin(), 0.0);
    EXPECT_EQ(s->yMax(), 5.0);

    auto t = Specimen3({{1, 2, -4}, {0, 5, 3}});
    t->MinMax();
    EXPECT_EQ(t->zMin(), -4.0);
    EXPECT_EQ(t->zMax(), 3.0);
    EXPECT_EQ(t->yMin(), 2.0);
}

// Mult(2) doubles the coordinates, x and y extents and size. The x range 1..3 becomes 2..6 and y
// 1..6 becomes 2..12. The z extents −3..9 and the centroid keep their values, yet z coordinates
// double (9 becomes 18).
TEST(ModelSpecimen, MultOn3DLeavesZExtentsAndCentroid)
{
    auto s = Specimen3({{1, 2, 3}, {3, 6, 9}, {2, 1, -3}});
    s->Centroids();
    s->MinMax();
    const Tcoords3 centroid = s->Centroid();
    const double cs = s->csize();
    s->Mult(2);
    EXPECT_EQ(s->xMin(), 2.0);
    EXPECT_EQ(s->xMax(), 6.0);
    EXPECT_EQ(s->yMin(), 2.0);
    EXPECT_EQ(s->yMax(), 12.0);
    EXPECT_EQ(s->zMin(), -3.0);
    EXPECT_EQ(s->zMax(), 9.0);
    EXPECT_DOUBLE_EQ(s->csize(), 2 * cs);
    EXPECT_EQ(s->Centroid(), centroid);
    EXPECT_EQ(s->getXY3(2, 3), 18.0);
}

TEST(ModelSpecimen, SumDiffCopy)
{
    auto a = Specimen2({{1, 1}, {2, 2}, {3, 3}});
    auto b = Specimen2({{2, 3}, {3, 4}, {4, 5}});
    // Each pair of landmarks differs by (1, 2), which gives 1 + 4 = 5, and 3 × 5 = 15. Diff
    // returns this sum of squares.
    EXPECT_EQ(a->Diff(*b), 15.0); // 3 * (1 + 4), no square root
    a->Sum(*b);
    EXPECT_EQ(a->GetXY(3), (Tcoords {7, 8}));

    b->Centroids();
    b->MinMax();
    b->setImageFn("b.jpg");
    b->setScale(0.5);
    b->setOrigScale(0.25);
    b->setID("b");
    b->CreateCurve(1);
    auto c = Specimen2({{0, 0}, {0, 0}, {0, 0}});
    c->setID("c");
    c->setOrigCsize(9);
    // Copy takes b's coordinates, size, centroid (y values 3, 4, 5 give 4), extents, image name,
    // scale and OrigScale.
    c->Copy(*b);
    EXPECT_EQ(c->GetXY(2), (Tcoords {3, 4}));
    EXPECT_EQ(c->csize(), b->csize());
    EXPECT_EQ(c->Centroid()[1], 4.0);
    EXPECT_EQ(c->yMax(), 5.0);
    EXPECT_EQ(c->ImageFn(), "b.jpg");
    EXPECT_EQ(c->scale(), 0.5);
    EXPECT_EQ(c->OrigScale(), 0.25);
    // geometry only: identity, curves and the recorded size stay
    EXPECT_EQ(c->ID(), "c");
    EXPECT_EQ(c->nCurves(), 0u);
    EXPECT_EQ(c->OrigCsize(), 9.0);
}

TEST(ModelSpecimen, CopyToMakesAnIndependentCopy)
{
    auto src = Specimen2({{1, 2}, {3, 5}, {6, 1}});
    src->CreateCurve(2);
    src->putCXY(1, 2, {4, 4});
    // Add returns the outline it took, so its first radius can be stored in the same expression.
    src->CreateOutlineList().Add(std::make_unique<TOutline>(3, 1, 2, TOutlineKind::OutlineRadii, 5, 6)).putri(1, 2.5);
    src->setID("A1 ");
    src->setComment("c");
    src->setVariables("v");
    src->setImageFn("a.jpg");
    src->setScale(0.1);
    src->Centroids();
    src->MinMax();
    src->SaveOrigScale();
    src->setBase(7, 8);

    std::unique_ptr<TSpecimen> copy;
    src->CopyTo(copy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->nLM(), 3u);
    EXPECT_EQ(copy->GetXY(2), (Tcoords {3, 5}));
    EXPECT_EQ(copy->getCXY(1, 2), (Tcoords {4, 4}));
    EXPECT_EQ(copy->OutlineList()->Count(), 1);
    EXPECT_EQ((*copy->OutlineList())[0].getri(1), 2.5);
    EXPECT_EQ(copy->ID(), "A1 ");
    EXPECT_EQ(copy->comment(), "c");
    EXPECT_EQ(copy->Variables(), "v");
    EXPECT_EQ(copy->ImageFn(), "a.jpg");
    EXPECT_EQ(copy->scale(), 0.1);
    // OrigScale is the 0.1 that SaveOrigScale recorded from the scale.
    EXPECT_EQ(copy->OrigScale(), 0.1);
    EXPECT_EQ(copy->csize(), src->csize());
    EXPECT_EQ(copy->Centroid(), src->Centroid());
    EXPECT_EQ(copy->xMax(), 6.0);
    // not copied
    EXPECT_EQ(copy->OrigCsize(), 0.0);
    EXPECT_EQ(copy->OrigCentroid(), (Tcoords3 {0, 0, 0}));
    EXPECT_EQ(copy->baseY(), -1.0);

    // Changing the copy's curve, landmark and radius must leave the source's values, so the
    // storage is not shared.
    copy->putCXY(1, 2, {-1, -1});
    copy->PutXY(1, {0, 0});
    (*copy->OutlineList())[0].putri(1, 9);
    EXPECT_EQ(src->getCXY(1, 2), (Tcoords {4, 4}));
    EXPECT_EQ(src->GetXY(1), (Tcoords {1, 2}));
    EXPECT_EQ((*src->OutlineList())[0].getri(1), 2.5);
}

TEST(ModelSpecimen, CopyToReplacesTheCurvesOfAnExistingSpecimen)
{
    auto src = Specimen3({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    src->CreateCurve(1);
    std::unique_ptr<TSpecimen> other = std::make_unique<TSpecimen>(3, 3);
    other->CreateCurve(4);
    other->CreateCurve(5);
    // The target's two curves (4 and 5 points) are replaced by the source's one curve of 1 point.
    src->CopyTo(other);
    EXPECT_EQ(other->nCurves(), 1u);
    EXPECT_EQ(other->GetNcurvesI(1), 1u);
    EXPECT_EQ(other->getXY3(3, 3), 9.0);

    // a target with fewer points is a bounds error, not an overrun
    std::unique_ptr<TSpecimen> tooSmall = std::make_unique<TSpecimen>(2, 3);
    // A target with 2 landmarks fails when landmark 3 is stored in its 3-D array.
    EXPECT_TRUE(RaisesEvek([&] { src->CopyTo(tooSmall); }, "subscript out of bounds in\nTXYZ.putXYZ: 3"));
}

TEST(ModelSpecimen, ClearKeepsIdentityAndOutlines)
{
    auto s = Specimen2({{1, 2}, {3, 4}, {5, 0}});
    s->Centroids();
    s->MinMax();
    s->CreateCurve(2);
    s->CreateOutlineList();
    s->setID("x");
    s->setImageFn("x.jpg");
    s->setScale(2);
    // clear zeroes coordinates, size, centroid, extents and scale, and drops the curves. The ID,
    // image name and outline list stay.
    s->clear();
    EXPECT_EQ(s->GetXY(3), (Tcoords {0, 0}));
    EXPECT_EQ(s->csize(), 0.0);
    EXPECT_EQ(s->Centroid()[0], 0.0);
    EXPECT_EQ(s->xMax(), 0.0);
    EXPECT_EQ(s->Curves(), nullptr);
    EXPECT_EQ(s->scale(), 0.0);
    EXPECT_EQ(s->ID(), "x");
    EXPECT_EQ(s->ImageFn(), "x.jpg");
    EXPECT_NE(s->OutlineList(), nullptr);
}

// The loader records the data-file scale, the superimposition normalises,
// and RestoreOrigScale brings the configuration back to the file's units.
TEST(ModelSpecimen, RestoreOrigScaleRoundTrip)
{
    // These are uneven values, so an error in any step of the round trip shows at the 1e-10 level.
    const std::vector<Tcoords> pts = {{123.4567, 88.1}, {301.25, 92.75}, {210.5, 260.125}, {140, 199.5}};
    auto s = Specimen2(pts);
    s->setScale(0.0125);
    s->Centroids();
    s->MinMax();
    s->SaveOrigScale();
    const Tcoords3 c = s->Centroid();
    const double cs = s->csize();
    const double xMin = s->xMin(), yMax = s->yMax();

    // After Normalize the scale is 0. Mult then gives some other size, which RestoreOrigScale must
    // undo as well.
    s->Normalize();
    s->Mult(1.7); // any size the superimposition leaves
    ASSERT_EQ(s->scale(), 0.0);
    // Coordinates come back within 1e-10, while the size, centroid and scale come back exactly
    // from what SaveOrigScale recorded.
    s->RestoreOrigScale();
    for (unsigned i = 1; i <= pts.size(); ++i) {
        EXPECT_NEAR(s->GetXY(i)[0], pts[i - 1][0], 1e-10);
        EXPECT_NEAR(s->GetXY(i)[1], pts[i - 1][1], 1e-10);
    }
    EXPECT_EQ(s->scale(), 0.0125);
    EXPECT_EQ(s->csize(), cs);
    EXPECT_EQ(s->Centroid()[0], c[0]);
    EXPECT_EQ(s->Centroid()[1], c[1]);
    EXPECT_NEAR(s->xMin(), xMin, 1e-10);
    EXPECT_NEAR(s->yMax(), yMax, 1e-10);

    // 3-D: z takes part as x and y do
    auto t = Specimen3({{1, 2, 3}, {4, 0, 1}, {2, 7, 5}});
    t->Centroids();
    t->SaveOrigScale();
    t->Normalize();
    t->RestoreOrigScale();
    EXPECT_NEAR(t->getXY3(3, 3), 5.0, 1e-12);
    EXPECT_NEAR(t->getXY3(2, 1), 4.0, 1e-12);

    // no size to scale from: moved to the recorded centroid, no NaN
    auto z = Specimen2({{1, 1}, {1, 1}, {1, 1}});
    // These recorded values are set by hand. Three coincident landmarks at (1, 1) have size 0, so
    // they are only moved to the recorded centroid (10, 20) and not scaled by 5.
    z->setOrigCentroid({10, 20, 0});
    z->setOrigCsize(5);
    z->Centroids();
    z->RestoreOrigScale();
    EXPECT_EQ(z->GetXY(2), (Tcoords {10, 20}));
    EXPECT_EQ(z->xMin(), 10.0);
}

TEST(ModelSpecimen, PrintUsesTheArraysOwnIdentifier)
{
    auto s = Specimen2({{1.5, -2.25}, {10, 0.125}});
    s->setID("specimen id");
    s->xy()->setID("A");
    std::vector<std::string> lines;
    // The header "---A" comes from the 2-D array's ID, not from the specimen's "specimen id". The
    // 8 and 3 give right-aligned values with three decimals, so −2.25 prints as −2.250.
    s->print([&](const std::string& l) { lines.push_back(l); }, 8, 3, '.');
    EXPECT_EQ(lines, (std::vector<std::string> {"---A", "  1    1.500   -2.250", "  2   10.000    0.125"}));

    lines.clear();
    auto t = Specimen3({{1, 2, 3}});
    // A ',' decimal character with one decimal gives "1,0". This specimen's array has no ID set,
    // and no header line is printed.
    t->print([&](const std::string& l) { lines.push_back(l); }, 5, 1, ',');
    EXPECT_EQ(lines, (std::vector<std::string> {"  1   1,0   2,0   3,0"}));

    lines.clear();
    // A specimen without landmarks prints no lines at all.
    TSpecimen(0, 2).print([&](const std::string& l) { lines.push_back(l); }, 5, 1, '.');
    EXPECT_TRUE(lines.empty());
}

// A new outline has count 0, hObj −1 and is not clockwise.
TEST(ModelOutline, RadiiPastTheCountAndTheCapacity)
{
    TOutline o(10, 3, 4, TOutlineKind::OutlineRadii, 1.5, 2.5);
    EXPECT_EQ(o.n(), 0u);
    EXPECT_EQ(o.hObj(), -1);
    EXPECT_FALSE(o.clockwise());

    // Storing radius 5 raises the count to 5, and radii 1..4 read as 0.
    o.putri(5, 7.25);
    EXPECT_EQ(o.n(), 5u);
    for (unsigned i = 1; i <= 4; ++i)
        EXPECT_EQ(o.getri(i), 0.0);
    EXPECT_EQ(o.getri(5), 7.25);

    o.putri(10, 1);
    // Reading past the capacity of 10 gives 0, though storing there raises and reading index 0
    // raises.
    EXPECT_EQ(o.getri(11), 0.0);
    // The count stays 10 after the rejected store, so the outline still copies whole.
    EXPECT_TRUE(RaisesEvek([&] { o.putri(11, 1); }, "subscript out of bounds in\nTVect.puti: 11"));
    // the failed store leaves the outline as it was, so it still copies
    EXPECT_EQ(o.n(), 10u);
    std::unique_ptr<TOutline> copy;
    o.CopyTo(copy);
    EXPECT_EQ(copy->n(), 10u);
}

// For each of the four kinds, the copy must keep the capacity 6, count 3, start point, centre,
// clockwise flag, hObj and the kind's own data.
TEST(ModelOutline, CopyToCopiesEveryKindIndependently)
{
    const TOutlineKind kinds[] = {
        TOutlineKind::OutlineChain, TOutlineKind::OutlineRadii, TOutlineKind::OutlineRadiiXY, TOutlineKind::OutlineXY};
    for (const TOutlineKind kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        TOutline o(6, -3, 9, kind, 1.25, -2.5);
        o.setClockwise(true);
        o.setHObj(42);
        for (unsigned i = 1; i <= 3; ++i) {
            switch (kind) {
            case TOutlineKind::OutlineChain:
                // Chain codes are stored as 8-bit values 5, 6 and 7.
                o.Puti(i, static_cast<std::uint8_t>(i + 4));
                break;
            case TOutlineKind::OutlineRadii:
                o.putri(i, i * 1.5);
                break;
            case TOutlineKind::OutlineRadiiXY:
                o.putRij(i, 1, static_cast<int>(i));
                o.putRij(i, 2, -static_cast<int>(i));
                break;
            case TOutlineKind::OutlineXY:
                o.putPij(i, 1, static_cast<int>(10 * i));
                o.putPij(i, 2, static_cast<int>(20 * i));
                break;
            }
        }
        std::unique_ptr<TOutline> c;
        o.CopyTo(c);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->kind(), kind);
        EXPECT_EQ(c->capacity(), 6u);
        EXPECT_EQ(c->n(), 3u);
        EXPECT_EQ(c->x1(), -3);
        EXPECT_EQ(c->y1(), 9);
        EXPECT_EQ(c->xBar(), 1.25);
        EXPECT_EQ(c->yBar(), -2.5);
        EXPECT_TRUE(c->clockwise());
        EXPECT_EQ(c->hObj(), 42);
        for (unsigned i = 1; i <= 3; ++i) {
            switch (kind) {
            case TOutlineKind::OutlineChain:
                EXPECT_EQ(c->geti(i), i + 4);
                break;
            case TOutlineKind::OutlineRadii:
                EXPECT_EQ(c->getri(i), i * 1.5);
                break;
            case TOutlineKind::OutlineRadiiXY:
                EXPECT_EQ(c->getRij(i, 2), -static_cast<int>(i));
                break;
            case TOutlineKind::OutlineXY:
                EXPECT_EQ(c->getPij(i, 2), static_cast<int>(20 * i));
                break;
            }
        }
        // independent of its source
        switch (kind) {
        // Only the copy is changed here, and the checks that follow expect the source's first
        // value unchanged.
        case TOutlineKind::OutlineChain:
            c->Puti(1, 0);
            break;
        case TOutlineKind::OutlineRadii:
            c->putri(1, 0);
            break;
        case TOutlineKind::OutlineRadiiXY:
            c->putRij(1, 1, 99);
            break;
        case TOutlineKind::OutlineXY:
            c->putPij(1, 1, 99);
            break;
        }
        switch (kind) {
        case TOutlineKind::OutlineChain:
            EXPECT_EQ(o.geti(1), 5);
            break;
        case TOutlineKind::OutlineRadii:
            EXPECT_EQ(o.getri(1), 1.5);
            break;
        case TOutlineKind::OutlineRadiiXY:
            EXPECT_EQ(o.getRij(1, 1), 1);
            break;
        case TOutlineKind::OutlineXY:
            EXPECT_EQ(o.getPij(1, 1), 10);
            break;
        }
    }
}

// A chain outline keeps the count its file gave even when the file ended
// before the codes: copying it must not allocate or loop by that count.
TEST(ModelOutline, CopyOfAChainWithAnAbsurdCountIsCheap)
{
    // The capacity and count are 2000000000, but only two codes are stored. A copy that allocated
    // or looped by the count would not finish within the one-second bound.
    TOutline o(2000000000u, 1, 2, TOutlineKind::OutlineChain, 0, 0);
    o.Puti(1, 3);
    o.Puti(2, 7);
    o.setN(2000000000u);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TOutline> c;
    o.CopyTo(c);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(c->n(), 2000000000u);
    EXPECT_EQ(c->geti(1), 3);
    EXPECT_EQ(c->geti(2), 7);
    // Codes past the two stored ones read as 0, both just after them and near the end of the
    // count.
    EXPECT_EQ(c->geti(3), 0);
    EXPECT_EQ(c->geti(1999999999u), 0);
}

// The list copy keeps the order, each outline's kind and start point, and its data. The copy has
// storage of its own.
TEST(ModelOutline, ListCopyToKeepsOrderAndIndependence)
{
    TOutlineList list;
    list.Add(std::make_unique<TOutline>(4, 0, 0, TOutlineKind::OutlineXY, 0, 0)).putPij(1, 1, 11);
    list.Add(std::make_unique<TOutline>(4, 5, 6, TOutlineKind::OutlineChain, 0, 0)).Puti(1, 6);

    std::unique_ptr<TOutlineList> copy;
    list.CopyTo(copy);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_EQ((*copy)[0].kind(), TOutlineKind::OutlineXY);
    EXPECT_EQ((*copy)[0].getPij(1, 1), 11);
    EXPECT_EQ((*copy)[1].kind(), TOutlineKind::OutlineChain);
    EXPECT_EQ((*copy)[1].x1(), 5);
    EXPECT_EQ((*copy)[1].geti(1), 6);
    (*copy)[0].putPij(1, 1, -1);
    EXPECT_EQ(list[0].getPij(1, 1), 11);

    // an existing list is emptied first
    auto other = std::make_unique<TOutlineList>();
    for (int i = 0; i < 3; ++i)
        other->Add(std::make_unique<TOutline>(1, 0, 0, TOutlineKind::OutlineRadii, 0, 0));
    // The target list held 3 outlines. They are removed before the 2 are copied in, so the count
    // is 2, not 5.
    list.CopyTo(other);
    EXPECT_EQ(other->Count(), 2);
}
