#pragma once

#include <array>
#include <string>
#include <vector>

namespace vek {

// 1-based vectors with checked element access. `raw()` gives the numerical
// code unchecked access where an index is in range by construction.

class TVect {
public:
    explicit TVect(int n);

    int n() const { return Fn; }
    double geti(int i) const;
    void Puti(int i, double x);

    double Average = 0; // carried, not used by any computation
    std::string comment;

    double* raw() { return FVect.data(); }
    const double* raw() const { return FVect.data(); }

private:
    int Fn;
    std::vector<double> FVect;
};

class TiVect {
public:
    explicit TiVect(int n);

    int n() const { return Fn; }
    int geti(int i) const;
    void Puti(int i, int ii);

    int* raw() { return FiVect.data(); }
    const int* raw() const { return FiVect.data(); }

private:
    std::vector<int> FiVect;
    int Fn;
};

using Ticoords = std::array<int, 2>;

class Tixy {
public:
    explicit Tixy(int n);

    int n() const { return Fn; }
    int Getij(int i, int j) const;
    void Putij(int i, int j, int xx);

private:
    int Fn;
    std::vector<Ticoords> Fixy;
};

} // namespace vek
