#pragma once

#include "model/owninglist.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vek {

using Tcoords = std::array<double, 2>;
using Tcoords3 = std::array<double, 3>;

// A box around configurations, in the field order of the workspace's
// RefBounds.
struct TBounds {
    double XMin = 0;
    double YMax = 0;
    double XMax = 0;
    double YMin = 0;

    // Grows the box to hold other as well.
    void Include(const TBounds& other);
};

// The line sink of every print operation: one call per line.
using AddProc = std::function<void(const std::string&)>;

class Txy {
public:
    explicit Txy(int n);
    // Adopts points already read; n is their number.
    explicit Txy(std::vector<Tcoords> points);

    int n() const { return Fn; }
    const std::string& ID() const { return Fid; }
    void setID(std::string id) { Fid = std::move(id); }

    Tcoords GetXY(int i) const;
    void PutXY(int i, const Tcoords& xy);
    double Getij(int i, int j) const;
    void Putij(int i, int j, double xx);

    // Copies the points, not the identifier; other must hold at least n points.
    void CopyTo(std::unique_ptr<Txy>& other) const;
    // The report lines of the points: number, then each coordinate with
    // `decimals` decimals in `width` characters, written with `decimal`.
    void print(const AddProc& add, int width, int decimals, char decimal) const;

    // Unchecked access for code whose indices are in range by construction.
    Tcoords* raw() { return Fxy.data(); }
    const Tcoords* raw() const { return Fxy.data(); }

private:
    int Fn;
    std::vector<Tcoords> Fxy;
    std::string Fid;
};

class Txyz {
public:
    explicit Txyz(int n);
    explicit Txyz(std::vector<Tcoords3> points);

    int n() const { return Fn; }

    Tcoords3 GetXYZ(int i) const;
    void PutXYZ(int i, const Tcoords3& xyz);
    double Getij(int i, int j) const;
    void Putij(int i, int j, double xx);

    void CopyTo(std::unique_ptr<Txyz>& other) const;
    void print(const AddProc& add, int width, int decimals, char decimal) const;

    Tcoords3* raw() { return Fxyz.data(); }
    const Tcoords3* raw() const { return Fxyz.data(); }

private:
    int Fn;
    std::vector<Tcoords3> Fxyz;
};

// The curves of a specimen; owns them.
class TxyList : public TOwningList<Txy> {
public:
    void CopyTo(std::unique_ptr<TxyList>& other) const { copyItemsTo(other); }
};

} // namespace vek
