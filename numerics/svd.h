#pragma once

#include <memory>

namespace vek {

class Tmatrix;
class TVect;
class TiVect;

// The number of implicitly shifted QR sweeps allowed per singular value.
inline constexpr int SvdMaxSweeps = 30;

// Factors rows 1..m, columns 1..n of A into U diag(w) V^T (Golub-Reinsch) and
// sorts the singular values into non-increasing order with the columns of U
// and V. On return A holds U (m x n) and V holds V, not its transpose; w and V
// are created when they hold nothing. When the sort moves anything, A and V
// are replaced by new matrices "Left - sorted" and "Right - sorted", so the
// caller must keep no other reference to them. Raises EvekException when a
// singular value has not converged within maxSweeps sweeps.
void SVDecompose(std::unique_ptr<Tmatrix>& A, int m, int n, std::unique_ptr<TVect>& w, std::unique_ptr<Tmatrix>& V,
    int maxSweeps = SvdMaxSweeps);

// The last step of SVDecompose: nothing changes when w(1..n) is already
// non-increasing (ties count as ordered).
void SortSingularValues(std::unique_ptr<Tmatrix>& A, int m, int n, TVect& w, std::unique_ptr<Tmatrix>& V);

// Heap sort of values(1..n) into non-increasing order, applying the same
// moves to index(1..n). Equal values do not keep their relative order.
void HeapSortDescending(TVect& values, TiVect& index, int n);

} // namespace vek
