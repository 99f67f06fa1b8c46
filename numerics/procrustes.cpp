/*
 * Superimposes landmark configurations by least squares, either onto a consensus that is
 * re-estimated on each pass (ComputeGPA) or onto one fixed reference (lsfit2). Both run their
 * worker through computeOrDiscard, which empties half-built outputs on failure. The workers check
 * each specimen of Data and normalise it in place. They then fit it with AlignXY in 2-D or
 * RotateXYZ in 3-D into a copy kept in Aligned. Finally they project all copies into the tangent
 * space at the reference and set the bounds around them, with progress, stop checks and report
 * lines going out through TProgress and the optional AddProc.
 */
#include "numerics/procrustes.h"

#include "model/exception.h"
#include "model/numfmt.h"
#include "model/progress.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/svd.h"

#include <cmath>
#include <functional>
#include <new>

namespace vek {

namespace {

std::string numbered(const char* before, long long i, const char* after) { return before + std::to_string(i) + after; }

// True when every landmark sits at the position of the first; such a
// configuration has no size and no orientation to fit.
bool allCoincide(const TSpecimen& s)
{
    // The loop is 1-based and starts at the second landmark, so zero or one landmark counts as
    // coinciding; any dimension other than 2 is compared over three coordinates.
    const unsigned d = s.nDims() == 2 ? 2u : 3u;
    for (unsigned i = 2; i <= s.nLM(); ++i)
        for (unsigned j = 1; j <= d; ++j)
            if (s.getXY3(i, j) != s.getXY3(1, j))
                return false;
    return true;
}

// A specimen must match the reference in dimension and have its landmarks.
void checkShape(const TSpecimen& s, int number, unsigned n, bool is2D)
{
    // Landmarks beyond n are accepted; only fewer landmarks, or a 2-D/3-D mismatch, fail.
    if ((s.nDims() == 2) != is2D)
        throw EvekException("Specimen " + std::to_string(number) + " has " + std::to_string(s.nDims())
            + " coordinates per landmark; the reference has " + (is2D ? "2." : "3."));
    if (s.nLM() < n)
        throw EvekException("Specimen " + std::to_string(number) + " has " + std::to_string(s.nLM())
            + " landmarks; the reference has " + std::to_string(n) + ".");
}

// Normalising divides by the centroid size: coordinates so large that their
// squares overflow would silently become zeros.
void checkSize(TSpecimen& s, const std::string& what)
{
    // Centroids runs before csize is read, so the test sees the size of the coordinates as they
    // are now.
    s.Centroids();
    if (!std::isfinite(s.csize()))
        throw EvekException(what + ": floating-point overflow, the coordinates are too large.");
}

void checkNotCoincident(const TSpecimen& s, int number)
{
    // The guard keeps an empty specimen from being reported; a single landmark is reported, since
    // allCoincide holds for it.
    if (s.nLM() > 0 && allCoincide(s))
        throw EvekException(numbered(
            "The landmarks of specimen ", number, " all lie at the same position; it cannot be superimposed."));
}

std::unique_ptr<TSpecimen> newAligned(const TSpecimen& source, int position, unsigned n, unsigned dims)
{
    auto a = std::make_unique<TSpecimen>(n, dims);
    a->setID(source.ID().empty() ? "Aligned " + std::to_string(position) : source.ID());
    return a;
}

// Fits S onto Ref into A, in the dimension of Ref.
void fit(const TSpecimen& S, const TSpecimen& Ref, TSpecimen& A, unsigned n)
{
    // The branch follows Ref; checkShape has already matched S to it. AlignXY also scales, so the
    // 2-D result is normalised again, while RotateXYZ only rotates about the origin.
    if (Ref.nDims() == 2) {
        AlignXY(*S.xy(), Ref, *A.xy());
        A.Normalize();
    } else {
        RotateXYZ(static_cast<int>(n), *S.xyz(), *Ref.xyz(), *A.xyz());
    }
}

// The box around the reference and its aligned specimens.
void setBounds(TSpecimen& Ref, TdataList& Aligned, TBounds& Bounds)
{
    Ref.MinMax();
    Bounds = Ref.Extents();
    for (auto& a : Aligned) {
        a->MinMax();
        a->Centroids();
        Bounds.Include(a->Extents());
    }
}

void writeLine(const AddProc& add, const std::string& line)
{
    if (add)
        add(line);
}

template <class P> void projectPoints(P* p, const P* r, unsigned n)
{
    // The configuration is treated as one vector of n·d numbers, d being the 2 or 3 entries of P.
    constexpr size_t d = std::tuple_size_v<P>;
    double s = 0;
    for (unsigned i = 0; i < n; ++i)
        for (size_t j = 0; j < d; ++j)
            s += p[i][j] * r[i][j];
    // s is p·r over all coordinates; each point becomes p − s·r + r, so with |r| = 1 the result
    // lies on the plane touching the unit sphere at r. Example, one 2-D point: r = (1, 0), p =
    // (0.8, 0.6) gives s = 0.8 and p = (1, 0.6).
    for (unsigned i = 0; i < n; ++i)
        for (size_t j = 0; j < d; ++j)
            p[i][j] = (r[i][j] + p[i][j]) - s * r[i][j];
}

void runGPA(const AddProc& add, char decimal, TProgress& progress, std::unique_ptr<TSpecimen>& Ref, TdataList& Data,
    std::unique_ptr<TdataList>& Aligned, TBounds& Bounds, std::unique_ptr<TSpecimen>& Mean)
{
    const int nSpec = Data.Count();
    if (nSpec == 0)
        throw EvekException("There are no specimens to superimpose.");
    const unsigned n = Data[0].nLM();
    if (n == 0)
        throw EvekException("There are no landmarks to superimpose.");
    Aligned.reset();

    // The first specimen, normalised, is the starting consensus; Data[0] also fixes n and the
    // dimension that the other specimens are checked against.
    Ref = std::make_unique<TSpecimen>(n, Data[0].nDims());
    Ref->Copy(Data[0]);
    Ref->setID("Consensus configuration");
    Ref->Normalize();
    const bool is2D = Ref->nDims() == 2;
    Aligned = std::make_unique<TdataList>();
    Mean = std::make_unique<TSpecimen>(n, Ref->nDims());

    writeLine(add, "@H.....GPA iterations .....");
    writeLine(add, PadLeft("iter", 5) + ' ' + PadLeft("change", 10));

    int pass = 0;
    double change = 0;
    // Each pass fits every specimen to the current consensus and makes the normalised mean of the
    // fits the next one. The loop ends once change falls below 1e-7 or after the 16th pass; a NaN
    // change never compares below the limit and so runs to that cap.
    do {
        ++pass;
        progress.setText("GPA pass " + std::to_string(pass));
        progress.checkStop();
        Mean->clear();
        for (int j = 0; j < nSpec; ++j) {
            // Besides the check at the start of each pass, a stop is heard at j = 255, 511, ...
            if (j % 256 == 255)
                progress.checkStop();
            TSpecimen& S = Data[j];
            TSpecimen* A;
            // Only pass 1 checks S, normalises it in place and creates its copy; later passes
            // refit the same S into the copy at index j, so Aligned keeps Data's order.
            if (pass == 1) {
                checkShape(S, j + 1, n, is2D);
                checkSize(S, "Specimen " + std::to_string(j + 1));
                S.Normalize();
                checkNotCoincident(S, j + 1);
                auto a = newAligned(S, j + 1, n, Ref->nDims());
                a->setComment(S.comment());
                a->setOrigScale(S.OrigScale());
                A = &Aligned->Add(std::move(a));
            } else {
                A = &(*Aligned)[j];
            }
            fit(S, *Ref, *A, n);
            A->Centroids();
            Mean->Sum(*A);
        }
        Mean->Normalize();
        // Progress shows 1 − change as a percentage, e.g. a change of 0.02 shows 98.
        change = Mean->Diff(*Ref);
        progress.setShare((1 - change) * 100);
        writeLine(add, FormatInt(pass, 5) + ' ' + FormatFixed(change, 10, 8, decimal));
        Ref->Copy(*Mean);
    } while (!(change < 1e-7) && pass <= 15);

    ProjectToTangent(*Aligned, *Ref);
    if (add) {
        add(" ");
        add("Consensus configuration:");
        add(" ");
        Ref->print(add, 10, 5, decimal);
    }
    setBounds(*Ref, *Aligned, Bounds);
}

void runLsfit(const AddProc& add, char decimal, TProgress& progress, TSpecimen& Ref, TdataList& Data,
    std::unique_ptr<TdataList>& Aligned, TBounds& Bounds)
{
    const int nSpec = Data.Count();
    if (nSpec == 0)
        throw EvekException("There are no specimens to superimpose.");
    const unsigned n = Data[0].nLM();
    if (n == 0 || Ref.nLM() == 0)
        throw EvekException("There are no landmarks to superimpose.");
    const bool is2D = Ref.nDims() == 2;

    // The reference is checked, normalised and tested once before any specimen; the fits do not
    // change it.
    checkSize(Ref, "Reference configuration");
    Ref.Normalize();
    if (allCoincide(Ref))
        throw EvekException("The landmarks of the reference configuration all lie at the same position.");
    Aligned = std::make_unique<TdataList>();
    writeLine(add, " ");
    writeLine(add, "LS computations:");

    // With 1-based i, the text changes at specimens 1, 65, 129, ... and a stop is heard at 1, 257,
    // 513, ...
    for (int i = 1; i <= nSpec; ++i) {
        if (i % 64 == 1)
            progress.setText("Fitting specimen " + std::to_string(i) + " of " + std::to_string(nSpec));
        if (i % 256 == 1)
            progress.checkStop();
        TSpecimen& S = Data[i - 1];
        checkShape(S, i, Ref.nLM(), is2D);
        checkSize(S, "Specimen " + std::to_string(i));
        S.Normalize();
        checkNotCoincident(S, i);
        // The copy takes the first specimen's landmark count n, while the check and the fit use
        // the reference's count.
        TSpecimen& A = Aligned->Add(newAligned(S, i, n, Ref.nDims()));
        fit(S, Ref, A, Ref.nLM());
        A.Centroids();
        // The 100LL keeps (i − 1)·100 from overflowing int; the share counts specimens already
        // done, e.g. specimen 25 of 100 shows 24.
        progress.setShare(static_cast<double>((i - 1) * 100LL) / nSpec);
    }

    ProjectToTangent(*Aligned, Ref);
    if (add) {
        add(" ");
        add("Normalized reference configuration:");
        add(" ");
        Ref.print(add, 10, 5, decimal);
    }
    setBounds(Ref, *Aligned, Bounds);
}

} // namespace

namespace {
// Runs a computation whose half-built results `discard` drops on every way
// out but success. Running out of memory is told as a message and gives
// false; every other error is raised again.
bool computeOrDiscard(TProgress& progress, const std::function<void()>& compute, const std::function<void()>& discard)
{
    try {
        compute();
    } catch (const std::bad_alloc&) {
        discard();
        progress.message("Out of memory allocating arrays");
        return false;
    } catch (...) {
        discard();
        throw;
    }
    return true;
}
} // namespace

bool ComputeGPA(const AddProc& report, char decimal, TProgress& progress, std::unique_ptr<TSpecimen>& Ref,
    TdataList& Data, std::unique_ptr<TdataList>& Aligned, TBounds& Bounds)
{
    // Mean lives only for this call and is dropped on success too; Ref and Aligned are emptied
    // only on failure.
    std::unique_ptr<TSpecimen> Mean;
    // A half-built consensus or aligned list is never left behind.
    const bool ok = computeOrDiscard(
        progress, [&] { runGPA(report, decimal, progress, Ref, Data, Aligned, Bounds, Mean); },
        [&] {
            Mean.reset();
            Aligned.reset();
            Ref.reset();
        });
    Mean.reset();
    return ok;
}

bool lsfit2(const AddProc& report, char decimal, TProgress& progress, TSpecimen& Ref, TdataList& Data,
    std::unique_ptr<TdataList>& Aligned, TBounds& Bounds)
{
    Aligned.reset();
    // The original centroid and size are stored before runLsfit normalises Ref in place; a later
    // failure discards only Aligned, so Ref may be left normalised.
    Ref.setOrigCentroid(Ref.Centroid());
    Ref.setOrigCsize(Ref.csize());
    return computeOrDiscard(
        progress, [&] { runLsfit(report, decimal, progress, Ref, Data, Aligned, Bounds); }, [&] { Aligned.reset(); });
}

void AlignXY(const Txy& X, const TSpecimen& Ref, Txy& Out)
{
    // The fit runs over Ref's landmark count; points of X and Out beyond it are neither read nor
    // written.
    const unsigned n = Ref.nLM();
    if (n == 0)
        throw EvekException("AlignXY: there are no landmarks to fit.");
    if (!Ref.xy())
        ThrowBounds("TSpecimen.GetXYc", 1);
    if (static_cast<unsigned>(X.n()) < n)
        ThrowBounds("TXY.getXY", X.n() + 1);
    if (static_cast<unsigned>(Out.n()) < n)
        ThrowBounds("TXY.putXY", Out.n() + 1);

    const Tcoords* x = X.raw();
    const Tcoords* r = Ref.xy()->raw();
    // Ref is taken about its stored centroid, while X is centred on its own mean.
    const double c1 = Ref.Centroid()[0];
    const double c2 = Ref.Centroid()[1];

    double sx = 0, sy = 0;
    bool coincide = true;
    for (unsigned i = 0; i < n; ++i) {
        sx += x[i][0];
        sy += x[i][1];
        coincide = coincide && x[i][0] == x[0][0] && x[i][1] == x[0][1];
    }
    if (coincide)
        throw EvekException("AlignXY: the landmarks of the specimen all lie at the same position.");
    const double mx = sx / n;
    const double my = sy / n;

    // One pass for the three sums: each keeps its own order of additions.
    double S = 0, A = 0, B = 0;
    for (unsigned i = 0; i < n; ++i) {
        const double xc = x[i][0] - mx;
        const double yc = x[i][1] - my;
        S += xc * xc + yc * yc;
        const double rx = r[i][0] - c1;
        const double ry = r[i][1] - c2;
        A += rx * xc + ry * yc;
        B += ry * xc - rx * yc;
    }
    // S can still be zero when the spread is so small that its squares underflow.
    if (S == 0)
        throw EvekException("AlignXY: the landmarks of the specimen all lie at the same position.");
    // A and B give the best scaled rotation: scale √(A² + B²), angle atan2(B, A). Example: X =
    // (−1, 0), (1, 0) onto (0, −1), (0, 1) about (0, 0) gives S = 2, A = 0, B = 1, so the output
    // is (0, −1), (0, 1), a quarter turn at unit scale.
    A = A / S;
    B = B / S;
    if (!std::isfinite(S) || !std::isfinite(A) || !std::isfinite(B))
        throw EvekException("AlignXY: floating-point overflow; the coordinates are too large.");

    Tcoords* o = Out.raw();
    for (unsigned i = 0; i < n; ++i) {
        const double xc = x[i][0] - mx;
        const double yc = x[i][1] - my;
        o[i] = {c1 + A * xc - B * yc, c2 + B * xc + A * yc};
    }
}

void AlignXY(const Txy& X, const TSpecimen& Ref, std::unique_ptr<Txy>& Out)
{
    // An existing Out is reused as it is and must already hold Ref.nLM() points.
    if (!Out)
        Out = std::make_unique<Txy>(static_cast<int>(Ref.nLM()));
    AlignXY(X, Ref, *Out);
}

void RotateXYZ(int n, const Txyz& X, const Txyz& Y, Txyz& Out)
{
    if (X.n() < n)
        ThrowBounds("TXYZ.get", X.n() + 1, 1);
    if (Y.n() < n)
        ThrowBounds("TXYZ.get", Y.n() + 1, 1);
    if (Out.n() < n)
        ThrowBounds("TXYZ.put", Out.n() + 1, 1);
    const Tcoords3* x = X.raw();
    const Tcoords3* y = Y.raw();

    // M(i, j) = Σ y[k][i]·x[k][j] over the first n points, that is YᵀX.
    auto M = std::make_unique<Tmatrix>("YtX", Tkind::Rectangular, 3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < n; ++k)
                s += y[k][static_cast<size_t>(i)] * x[k][static_cast<size_t>(j)];
            M->Putij(i + 1, j + 1, s);
        }
    auto V = std::make_unique<Tmatrix>("V", Tkind::Rectangular, 3, 3);
    auto w = std::make_unique<TVect>(3);
    SVDecompose(M, 3, 3, w, V);
    // Column 3 belongs to the smallest singular value: turning it round
    // removes a reflection at the least cost.
    if (Det3(*M) < 0)
        NegateColumn3(*M);
    if (Det3(*V) < 0)
        NegateColumn3(*V);
    auto H = std::make_unique<Tmatrix>("H", Tkind::Rectangular, 3, 3);
    // H = V·Mᵀ from the two factors SVDecompose leaves; with both determinants made positive, det
    // H = +1, so H is a proper rotation.
    MatMultABt(*V, *M, H);

    double h[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            h[i][j] = H->Getij(i + 1, j + 1);
    Tcoords3* o = Out.raw();
    // Each output point is the row x_i times H; no translation is applied.
    for (int i = 0; i < n; ++i) {
        Tcoords3 p;
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += x[i][static_cast<size_t>(k)] * h[k][j];
            p[static_cast<size_t>(j)] = s;
        }
        o[i] = p;
    }
}

double Det3(const Tmatrix& M)
{
    auto m = [&M](int i, int j) { return M.Getij(i, j); };
    return m(1, 1) * m(2, 2) * m(3, 3) + m(1, 2) * m(2, 3) * m(3, 1) + m(1, 3) * m(2, 1) * m(3, 2)
        - m(1, 1) * m(2, 3) * m(3, 2) - m(1, 2) * m(2, 1) * m(3, 3) - m(1, 3) * m(2, 2) * m(3, 1);
}

void NegateColumn3(Tmatrix& M)
{
    for (int i = 1; i <= 3; ++i)
        M.Putij(i, 3, -M.Getij(i, 3));
}

void ProjectToTangent(TdataList& List, const TSpecimen& Ref)
{
    const unsigned n = Ref.nLM();
    if (n == 0)
        return;
    const bool is2D = Ref.nDims() == 2;
    int number = 0;
    for (auto& p : List) {
        ++number;
        // Messages number specimens by their 1-based position in List.
        checkShape(*p, number, n, is2D);
        if (is2D)
            projectPoints(p->xy()->raw(), Ref.xy()->raw(), n);
        else
            projectPoints(p->xyz()->raw(), Ref.xyz()->raw(), n);
    }
}

} // namespace vek
