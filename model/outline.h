#pragma once

#include "model/owninglist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vek {

enum class TOutlineKind : int { OutlineChain = 0, OutlineRadii = 1, OutlineRadiiXY = 2, OutlineXY = 3 };

// An outline carried with its specimen and written back; nothing computes
// with its contents. The storage of the outline's kind holds up to Fmax
// elements; it grows as elements are stored, so that a count read from a
// file is never trusted for an allocation.
class TOutline {
public:
    TOutline(unsigned max, int x1, int y1, TOutlineKind kind, double xBar, double yBar);

    unsigned n() const { return Fn; }
    void setN(unsigned n) { Fn = n; }
    unsigned capacity() const { return Fmax; }
    int x1() const { return Fx1; }
    int y1() const { return Fy1; }
    double xBar() const { return FxBar; }
    double yBar() const { return FyBar; }
    void setXBar(double x) { FxBar = x; }
    void setYBar(double y) { FyBar = y; }
    TOutlineKind kind() const { return FOutlineKind; }
    bool clockwise() const { return Fclockwise; }
    void setClockwise(bool c) { Fclockwise = c; }
    int hObj() const { return FhObj; }
    void setHObj(int h) { FhObj = h; }

    // Chain codes: unchecked in the sense that i beyond the codes read gives 0;
    // i must stay within 1..capacity.
    std::uint8_t geti(unsigned i) const;
    void Puti(unsigned i, std::uint8_t c);

    double getri(unsigned i) const;
    void putri(unsigned i, double c);

    int getPij(unsigned i, unsigned j) const;
    void putPij(unsigned i, unsigned j, int x);

    int getRij(unsigned i, unsigned j) const;
    void putRij(unsigned i, unsigned j, int x);

    void CopyTo(std::unique_ptr<TOutline>& other) const;

private:
    unsigned Fn = 0;
    unsigned Fmax;
    int Fx1;
    int Fy1;
    double FxBar;
    double FyBar;
    TOutlineKind FOutlineKind;
    bool Fclockwise = false;
    int FhObj = -1;
    std::vector<std::uint8_t> pChain;
    std::vector<double> Fradii;
    std::vector<std::array<int, 2>> Fpoints; // points or radius end points, by kind
};

// The outlines of a specimen; owns them.
class TOutlineList : public TOwningList<TOutline> {
public:
    void CopyTo(std::unique_ptr<TOutlineList>& other) const { copyItemsTo(other); }
};

} // namespace vek
