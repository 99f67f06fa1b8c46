#pragma once

#include "model/coords.h"

#include <memory>

namespace vek {

class TSpecimen;
class Tmatrix;
class TiVect;
class TProgress;

// The thin-plate spline from a 2-D source configuration of n landmarks onto a
// target configuration of the same landmarks, with the kernel U = d ln d of
// the squared distance d.

// Builds the (n+3) x (n+3) matrix L of the source and factors it in place
// with LUDCMP. L is created ("L matrix", Rectangular) and Index (n+3
// elements) when they hold none. The factoring costs n^3 / 3 steps: with
// progress, a system of many landmarks says how far it is in the progress
// text and stops when asked (EvekStopped).
void ComputeLMatrix(const TSpecimen& Source, std::unique_ptr<Tmatrix>& L, std::unique_ptr<TiVect>& Index,
    TProgress* progress = nullptr);

// Solves for the coefficients that map the source onto Target: W (n+3 points,
// existing) receives the kernel weights in points 1..n and the affine part
// a0, ax, ay in points n+1..n+3, x-output first, y-output second.
void SplineCoefficients(const TSpecimen& Target, const Tmatrix& L, const TiVect& Index, Txy& W);

// The spline at point: out receives (f_x, f_y). Without coefficients (W null)
// it returns at once and out keeps its value.
void EvaluateSpline(const TSpecimen& Source, const Txy* W, const Tcoords& point, Tcoords& out);

} // namespace vek
