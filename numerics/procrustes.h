#pragma once

#include "model/coords.h"

#include <memory>

namespace vek {

class TSpecimen;
class TdataList;
class Tmatrix;
class TProgress;

// Generalized Procrustes analysis. Normalises every specimen of Data in
// place, replaces Ref by the consensus configuration and Aligned by a new list
// of aligned specimens projected into the tangent space at the consensus, and
// sets Bounds around both. Writes its report lines through report when it is
// not empty, their numbers with the decimal character `decimal`, and how
// far it is through progress, where a stop is heard every pass
// (EvekStopped). Returns false after running out of memory (the message has
// then gone through progress, Ref and Aligned are empty); every other error
// is raised, with Ref and Aligned emptied.
bool ComputeGPA(const AddProc& report, char decimal, TProgress& progress, std::unique_ptr<TSpecimen>& Ref,
    TdataList& Data, std::unique_ptr<TdataList>& Aligned, TBounds& Bounds);

// Least-squares fit of every specimen of Data to the fixed reference Ref, in
// one pass. Ref is normalised in place after its centroid and centroid size
// have been kept as its original ones. Results, report and failures as for
// ComputeGPA, except that Ref stays.
bool lsfit2(const AddProc& report, char decimal, TProgress& progress, TSpecimen& Ref, TdataList& Data,
    std::unique_ptr<TdataList>& Aligned, TBounds& Bounds);

// 2-D least-squares similarity fit of the points X onto Ref (taken relative
// to its stored centroid); Out receives the fitted points and is created with
// Ref's landmark count when it holds none.
void AlignXY(const Txy& X, const TSpecimen& Ref, Txy& Out);
void AlignXY(const Txy& X, const TSpecimen& Ref, std::unique_ptr<Txy>& Out);

// 3-D least-squares rotation (never a reflection) of the first n points of X
// onto Y, about the origin; Out receives the rotated points.
void RotateXYZ(int n, const Txyz& X, const Txyz& Y, Txyz& Out);

// Determinant of a 3 x 3 matrix.
double Det3(const Tmatrix& M);
// Negates the third column of a 3 x 3 matrix.
void NegateColumn3(Tmatrix& M);

// Orthogonal projection of every specimen of List, in place, into the tangent
// space at Ref (a configuration of unit size).
void ProjectToTangent(TdataList& List, const TSpecimen& Ref);

} // namespace vek
