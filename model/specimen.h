/*
 * Holds one specimen's landmarks in Fxy and Fxyz, each owned through a pointer that xy() and xyz()
 * return raw, together with its curves, outlines, texts and the geometry values the shape
 * computations keep. Curves, the outline list and the texts live behind pointers, so a specimen
 * pays for them only when they exist, and nCurves reads 0 when no curve list is held. The
 * centroid, centroid size, extents and base are plain stored values: their getters give whatever
 * was last set and do no work of their own. TdataList owns the specimens of a data set in order
 * and carries one flag besides.
 */
#pragma once

#include "model/coords.h"
#include "model/outline.h"

#include <memory>
#include <string>
#include <vector>

namespace vek {

// One specimen: its landmark configuration with the curves, outlines,
// identifier, comment, variables text, image name and scale a data file can
// attach. Landmarks, coordinates and curves are numbered from 1.
class TSpecimen {
public:
    TSpecimen(unsigned n, unsigned dims);
    ~TSpecimen();
    // Declaring the copy deleted also suppresses the implicit moves, so a specimen can neither be
    // copied nor moved and is handled through unique_ptr, as fromPoints returns it.
    TSpecimen(const TSpecimen&) = delete;
    TSpecimen& operator=(const TSpecimen&) = delete;

    // Adopt coordinates already read (the readers use these).
    static std::unique_ptr<TSpecimen> fromPoints(std::vector<Tcoords> points);
    static std::unique_ptr<TSpecimen> fromPoints3(std::vector<Tcoords3> points);

    unsigned nLM() const { return FnLM; }
    unsigned nDims() const { return FnDims; }
    // Null when Fxy holds no storage; the caller gets no ownership, and the pointer stays valid
    // only while the specimen keeps that storage.
    Txy* xy() { return Fxy.get(); }
    const Txy* xy() const { return Fxy.get(); }
    Txyz* xyz() { return Fxyz.get(); }
    const Txyz* xyz() const { return Fxyz.get(); }

    const std::string& ID() const { return Fid; }
    void setID(std::string s) { Fid = std::move(s); }
    const std::string& comment() const { return texts().comment; }
    // Each text setter passes a pointer to its TTexts member, so the one helper setText serves
    // comment, variables and image name alike.
    void setComment(std::string s) { setText(&TTexts::comment, std::move(s)); }
    const std::string& Variables() const { return texts().variables; }
    void setVariables(std::string s) { setText(&TTexts::variables, std::move(s)); }
    const std::string& ImageFn() const { return texts().imageFn; }
    void setImageFn(std::string s) { setText(&TTexts::imageFn, std::move(s)); }

    double scale() const { return Fscale; }
    void setScale(double s) { Fscale = s; }
    double OrigScale() const { return FOrigScale; }
    void setOrigScale(double s) { FOrigScale = s; }
    double OrigCsize() const { return FOrigCsize; }
    void setOrigCsize(double s) { FOrigCsize = s; }
    const Tcoords3& OrigCentroid() const { return FOrigCentroid; }
    void setOrigCentroid(const Tcoords3& c) { FOrigCentroid = c; }

    double csize() const { return FCsize; }
    void setCsize(double s) { FCsize = s; }
    const Tcoords3& Centroid() const { return Fcentroid; }
    void setCentroid(const Tcoords3& c) { Fcentroid = c; }
    // Reads the stored centroid, so it is only as current as the last value put into Fcentroid.
    double MeanX() const { return Fcentroid[0]; }

    double xMin() const { return FXmin; }
    double yMin() const { return FYmin; }
    double xMax() const { return FXmax; }
    double yMax() const { return FYmax; }
    double zMin() const { return FZmin; }
    double zMax() const { return FZmax; }
    // The extents as MinMax left them.
    TBounds Extents() const { return {FXmin, FYmax, FXmax, FYmin}; }
    // Leaves the z extents untouched.
    void setExtents(double xmin, double ymin, double xmax, double ymax)
    {
        FXmin = xmin;
        FYmin = ymin;
        FXmax = xmax;
        FYmax = ymax;
    }

    double baseX() const { return FbaseX; }
    double baseY() const { return FbaseY; }
    void setBase(double x, double y)
    {
        FbaseX = x;
        FbaseY = y;
    }

    // Checked accessors; the bounds error names the accessor.
    Tcoords GetXY(unsigned i) const;
    void PutXY(unsigned i, const Tcoords& xy);
    Tcoords GetXYc(unsigned i) const;
    double getXY3(unsigned i, unsigned j) const;
    void putXY3(unsigned i, unsigned j, double x);

    // Curves.
    TxyList* Curves() { return FCurves.get(); }
    const TxyList* Curves() const { return FCurves.get(); }
    // Tests the pointer first, so a specimen without a curve list counts 0 curves instead of
    // dereferencing null.
    unsigned nCurves() const { return FCurves ? static_cast<unsigned>(FCurves->Count()) : 0u; }
    unsigned GetNcurvesI(unsigned i) const;
    Txy& CreateCurve(unsigned nPts);
    Txy& AddCurve(std::unique_ptr<Txy> curve);
    Tcoords getCXY(unsigned i, unsigned j) const;
    void putCXY(unsigned i, unsigned j, const Tcoords& xy);
    double GetCxy3(unsigned i, unsigned j, unsigned k) const;
    void PutCxy3(unsigned i, unsigned j, unsigned k, double x);

    // Outlines.
    TOutlineList* OutlineList() { return FOutlineList.get(); }
    const TOutlineList* OutlineList() const { return FOutlineList.get(); }
    TOutlineList& CreateOutlineList();

    // Geometry.
    void Centroids();
    void Center();
    void MinMax();
    void Normalize();
    void Mult(double s);
    void Sum(const TSpecimen& other);
    double Diff(const TSpecimen& other) const;
    void Copy(const TSpecimen& other);
    void CopyTo(std::unique_ptr<TSpecimen>& other) const;
    void clear();
    void SaveOrigScale();
    void RestoreOrigScale();
    void print(const AddProc& add, int width, int decimals, char decimal) const;

private:
    // The texts a specimen may carry besides its identifier, kept apart so
    // that a specimen without them (most of a large file's) stays small.
    struct TTexts {
        std::string comment;
        std::string variables;
        std::string imageFn;
    };
    const TTexts& texts() const;
    // Takes a pointer to one TTexts member, letting all three texts share the same storage and
    // setter.
    void setText(std::string TTexts::*field, std::string s);

    double& coord(unsigned i, unsigned j); // unchecked, i and j in range
    // Const counterpart of coord, equally unchecked.
    double coord(unsigned i, unsigned j) const;
    const Txy& curve(unsigned i, const char* where, unsigned j) const;

    std::unique_ptr<Txy> Fxy;
    std::unique_ptr<Txyz> Fxyz;
    Tcoords3 FOrigCentroid {0, 0, 0};
    double FOrigCsize = 0;
    std::string Fid;
    unsigned FnLM;
    unsigned FnDims;
    // Null until a curve list exists; Curves() then returns null too.
    std::unique_ptr<TxyList> FCurves;
    std::unique_ptr<TOutlineList> FOutlineList;
    double FXmin = 0, FYmin = 0, FXmax = 0, FYmax = 0, FZmin = 0, FZmax = 0;
    Tcoords3 Fcentroid {0, 0, 0};
    double FCsize = 0;
    // A pointer rather than a member, so a specimen without texts carries only the pointer.
    std::unique_ptr<TTexts> FTexts;
    double FbaseX = 0;
    // FbaseY starts at -1 while FbaseX starts at 0; setBase replaces both together.
    double FbaseY = -1.0;
    double Fscale = 0;
    double FOrigScale = 0;
};

// The data set: an ordered list of specimens that owns them.
class TdataList : public TOwningList<TSpecimen> {
public:
    // Only stores the flag; nothing in TdataList derives it from the specimens' image names.
    bool AnyImages() const { return FAnyImages; }
    void setAnyImages(bool b) { FAnyImages = b; }

private:
    bool FAnyImages = false;
};

} // namespace vek
