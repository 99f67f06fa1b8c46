#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vek {

class TiVect;
class TVect;
class TProgress;

// The storage kinds of a matrix. The d and s flavours of the symmetric kinds
// are told apart by their value only; the Half kinds keep the lower triangle.
enum class Tkind { Rectangular, dSymmetric, sSymmetric, HalfdSymmetric, HalfsSymmetric };

// A dense matrix of doubles with 1-based, checked element access. The comment
// names the matrix in the subscript error.
class Tmatrix {
public:
    Tmatrix(std::string comment, Tkind kind, unsigned nRows, unsigned nCols);

    const std::string& comment() const { return Fcomment; }
    void setComment(std::string s) { Fcomment = std::move(s); }
    Tkind kind() const { return Fkind; }
    unsigned nRows() const { return FnRows; }
    unsigned nCols() const { return FnCols; }
    int nn() const { return Fnn; }
    bool isPacked() const { return Fkind == Tkind::HalfdSymmetric || Fkind == Tkind::HalfsSymmetric; }

    bool nc() const { return Fnc; }
    void setNc(bool b) { Fnc = b; }
    double missing() const { return Fmissing; }
    void setMissing(double x) { Fmissing = x; }

    // Row and column labels; absent until created, owned by the matrix.
    std::vector<std::string>* RowLabs() { return FRowLabs.get(); }
    std::vector<std::string>* ColLabs() { return FColLabs.get(); }
    std::vector<std::string>& CreateRowLabs();
    std::vector<std::string>& CreateColLabs();

    double Getij(int i, int j) const
    {
        return isPacked() ? FSymMatrix[packedPos(i, j, "TMatrix.Getij: ")] : Fmatrix[fullPos(i, j, "TMatrix.Getij: ")];
    }

    void Putij(int i, int j, double x)
    {
        (isPacked() ? FSymMatrix[packedPos(i, j, "TMatrix.Putij: ")] : Fmatrix[fullPos(i, j, "TMatrix.Putij: ")]) = x;
    }

    // Row-major storage of the full kinds (null for the Half kinds), for code
    // whose indices are in range by construction.
    double* fullData() { return isPacked() ? nullptr : Fmatrix.data(); }
    const double* fullData() const { return isPacked() ? nullptr : Fmatrix.data(); }

private:
    static bool inRange(int i, unsigned n) { return static_cast<unsigned>(i) - 1u < n; }
    size_t fullPos(int i, int j, const char* where) const
    {
        if (!inRange(i, FnRows) || !inRange(j, FnCols))
            throwBounds(where, i, j);
        return static_cast<size_t>(i - 1) * FnCols + static_cast<size_t>(j - 1);
    }
    // The lower triangle row by row: (1,1), (2,1), (2,2), (3,1), ...
    size_t packedPos(int i, int j, const char* where) const
    {
        // A Half kind with more columns than rows has no storage beyond row
        // FnRows of the triangle, so such a column is out of range as well.
        if (!inRange(i, FnRows) || !inRange(j, FnCols) || !inRange(j, FnRows))
            throwBounds(where, i, j);
        const size_t r = static_cast<size_t>(i >= j ? i : j);
        const size_t c = static_cast<size_t>(i >= j ? j : i);
        return (r - 1) * r / 2 + c - 1;
    }
    [[noreturn]] void throwBounds(const char* where, int i, int j) const;

    std::string Fcomment;
    Tkind Fkind;
    std::vector<double> Fmatrix;
    std::vector<double> FSymMatrix;
    unsigned FnRows;
    unsigned FnCols;
    int Fnn = 0;
    bool Fnc = false;
    double Fmissing = 999.0;
    std::unique_ptr<std::vector<std::string>> FRowLabs;
    std::unique_ptr<std::vector<std::string>> FColLabs;
};

// A dense matrix of integers with 1-based, checked element access; the image
// steps use it for per-pixel sums.
class TiMatrix {
public:
    TiMatrix(int nRows, int nCols);

    int nRows() const { return FnRows; }
    int nCols() const { return FnCols; }
    void fill(int x);

    int Getij(int i, int j) const
    {
        if (!inRange(i, FnRows) || !inRange(j, FnCols))
            throwBounds("TiMatrix.Getij", i, j);
        return FiMatrix[pos(i, j)];
    }

    void Putij(int i, int j, int x)
    {
        if (!inRange(i, FnRows) || !inRange(j, FnCols))
            throwBounds("TiMatrix.Putij", i, j);
        FiMatrix[pos(i, j)] = x;
    }

    // Row-major storage, unchecked.
    int* raw() { return FiMatrix.data(); }
    const int* raw() const { return FiMatrix.data(); }

private:
    static bool inRange(int i, int n) { return static_cast<unsigned>(i) - 1u < static_cast<unsigned>(n); }
    size_t pos(int i, int j) const
    {
        return static_cast<size_t>(i - 1) * static_cast<size_t>(FnCols) + static_cast<size_t>(j - 1);
    }
    [[noreturn]] static void throwBounds(const char* where, int i, int j);

    int FnRows;
    int FnCols;
    std::vector<int> FiMatrix;
};

// LU decomposition with scaled partial pivoting of rows and columns 1..n of a,
// in place. index(j) receives the row exchanged with row j at step j, d the
// parity of the exchanges (+1 or -1). With progress, a matrix of more than
// 300 rows, which takes a while, shows `what` and how far it is ("...: 45 %")
// in the progress text every 50 ms or so and raises EvekStopped once a stop
// is asked for.
void LUDCMP(Tmatrix& a, int n, TiVect& index, double& d, TProgress* progress = nullptr, const std::string& what = {});

// Solves with a decomposition from LUDCMP; b holds the right-hand side in
// elements 1..n and receives the solution.
void lubksb(const Tmatrix& a, int n, const TiVect& index, TVect& b);

// C = A times the transpose of B; C is created ("A*Bt=C") when it holds none.
void MatMultABt(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C);

} // namespace vek
