/*
 * Runs the photograph part of the study check over a data set, adding per-specimen flags and
 * photograph sizes to the rows of a TStudyCheck. CheckPhotographs walks the specimens in order: it
 * resolves each image name, measures the file (and decodes it when asked), stores the width and
 * height in the row, and then checks EXIF orientation and landmark positions against that size.
 * After all rows have their sizes, checkSizes compares them across the set. So the landmark and
 * size checks both depend on the sizes written by the main loop.
 */
#include "imaging/photocheck.h"

#include "imaging/exif.h"
#include "imaging/imagefiles.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/progress.h"
#include "model/specimen.h"

#include <QSize>

#include <cmath>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

namespace vek {

namespace {

// Landmarks named in one reason; the rest are counted.
constexpr size_t MaxLandmarksNamed = 3;

// Width and height as "w x h", shared by the landmark and size reasons.
std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

std::string coordinateText(double x, char decimal)
{
    // Non-finite coordinates (NaN, infinity) are spelled out so the reason stays readable.
    return std::isfinite(x) ? FormatFixed(x, 0, 1, decimal) : "not a number";
}

std::string pointText(unsigned i, const Tcoords& p, char decimal)
{
    // Landmarks are numbered from 1 in the reason, though indexed from 0 in the data.
    return std::to_string(i + 1) + " at (" + coordinateText(p[0], decimal) + ", " + coordinateText(p[1], decimal) + ")";
}

// Must run after the row's PhotoWidth and PhotoHeight have been set for this specimen, since the
// bounds come from the row.
void checkLandmarks(TStudyCheck& check, int index, const TSpecimen& s, char decimal)
{
    const TCheckRow& row = check.Rows[static_cast<size_t>(index)];
    // Only two-dimensional specimens with a coordinate table are checked; any other specimen gets
    // no landmark flag.
    if (s.nDims() != 2 || !s.xy())
        return;
    const Tcoords* p = s.xy()->raw();
    std::vector<unsigned> outside;
    for (unsigned i = 0; i < s.nLM(); ++i) {
        // written as negations so that a coordinate that is no number counts as outside
        const bool inside = p[i][0] >= 0 && p[i][0] <= row.PhotoWidth && p[i][1] >= 0 && p[i][1] <= row.PhotoHeight;
        if (!inside)
            outside.push_back(i);
    }
    if (outside.empty())
        return;
    std::string reason = outside.size() == 1 ? "landmark " : "landmarks ";
    // At most three landmarks are named. Only the last of them is joined by " and ", and only when
    // no more follow. With five outside this gives "landmarks 1 at (…), 2 at (…), 3 at (…) and 2
    // more lie outside the 640 x 480 photograph".
    for (size_t k = 0; k < std::min(outside.size(), MaxLandmarksNamed); ++k) {
        if (k > 0)
            reason += k + 1 == outside.size() ? " and " : ", ";
        reason += pointText(outside[k], p[outside[k]], decimal);
    }
    if (outside.size() > MaxLandmarksNamed)
        reason += " and " + std::to_string(outside.size() - MaxLandmarksNamed) + " more";
    reason += (outside.size() == 1 ? " lies" : " lie");
    reason += " outside the " + sizeText(row.PhotoWidth, row.PhotoHeight) + " photograph";
    check.AddFlag(index, TCheckFlagKind::LandmarkOutside, std::move(reason));
}

// Flags the photographs of another size than the one most share, when one
// size is shared by more photographs than any other and by two at least.
void checkSizes(TStudyCheck& check)
{
    // Counts each width x height pair, skipping rows whose photograph was not measured (width or
    // height 0 or less).
    std::map<std::pair<int, int>, int> counts;
    int measured = 0;
    for (const TCheckRow& row : check.Rows)
        if (row.PhotoWidth > 0 && row.PhotoHeight > 0) {
            ++counts[{row.PhotoWidth, row.PhotoHeight}];
            ++measured;
        }
    std::pair<int, int> mode;
    int best = 0;
    bool tie = false;
    // The map visits sizes in key order. A later size with the same count as the current best
    // marks a tie, and a strictly larger count clears it. Example: {A:3, B:3, C:1} is a tie and
    // flags nothing; {A:3, B:1} flags the B photograph with "3 of 4 photographs are A".
    for (const auto& [size, count] : counts) {
        if (count > best) {
            mode = size;
            best = count;
            tie = false;
        } else if (count == best) {
            tie = true;
        }
    }
    // No flags when no size is shared by at least two photographs, or when the top count is shared
    // by two sizes.
    if (best < 2 || tie)
        return;
    for (size_t i = 0; i < check.Rows.size(); ++i) {
        const TCheckRow& row = check.Rows[i];
        // Unmeasured rows are neither flagged nor counted against the mode.
        if (row.PhotoWidth <= 0 || row.PhotoHeight <= 0 || std::pair {row.PhotoWidth, row.PhotoHeight} == mode)
            continue;
        check.AddFlag(static_cast<int>(i), TCheckFlagKind::PhotoSize,
            "photograph is " + sizeText(row.PhotoWidth, row.PhotoHeight) + " pixels; " + std::to_string(best) + " of "
                + std::to_string(measured) + " photographs are " + sizeText(mode.first, mode.second));
    }
}

} // namespace

void CheckPhotographs(TStudyCheck& check, const TdataList& data, const std::string& dataDir, TProgress& progress,
    const TPhotoCheckOptions& options)
{
    const int nSpec = data.Count();
    // With no rows yet (no shape check ran before), one row per specimen is built here, numbered
    // from 1.
    if (check.Rows.empty()) {
        check.Rows.resize(static_cast<size_t>(nSpec));
        for (int i = 0; i < nSpec; ++i) {
            TCheckRow& row = check.Rows[static_cast<size_t>(i)];
            row.Number = i + 1;
            row.ID = data[i].ID();
            row.Photograph = data[i].ImageFn();
            row.Csize = data[i].csize();
        }
    }
    // Rows that exist but do not match the specimen count one to one are rejected, since flags are
    // added by specimen index.
    if (static_cast<int>(check.Rows.size()) != nSpec)
        throw EvekException("The study check has " + std::to_string(check.Rows.size()) + " rows for "
            + std::to_string(nSpec) + " specimens.");
    int named = 0;
    for (const auto& s : data)
        named += s->ImageFn().empty() ? 0 : 1;
    // When no specimen names a photograph, nothing is checked. No row gets a size, and no flag is
    // added, not even "photograph missing".
    if (named == 0)
        return;

    progress.setPercent(0);
    // Decoding is slow, so progress is updated and checkStop called for each specimen. Header
    // reads update them every 200. Example: with 1000 specimens the share is 20 % at i = 200.
    const int every = options.Decode ? 1 : 200;
    for (int i = 0; i < nSpec; ++i) {
        if (i > 0 && i % every == 0) {
            progress.setShare(100.0 * i / nSpec);
            progress.checkStop();
        }
        const TSpecimen& s = data[i];
        TCheckRow& row = check.Rows[static_cast<size_t>(i)];
        // A missing name is flagged only because other specimens name photographs. The count in
        // the reason excludes this specimen, as `named` counts only named ones.
        if (s.ImageFn().empty()) {
            check.AddFlag(i, TCheckFlagKind::PhotoMissing,
                "the specimen names no photograph, while " + std::to_string(named)
                    + (named == 1 ? " other does" : " others do"));
            continue;
        }
        const std::string path = ResolveImageName(s.ImageFn(), dataDir);
        std::error_code ec;
        // The error_code overload keeps a filesystem error from throwing; such a path is reported
        // as not found.
        if (!std::filesystem::exists(path, ec)) {
            check.AddFlag(i, TCheckFlagKind::PhotoMissing, "photograph " + path + " not found");
            continue;
        }
        try {
            QSize size = MeasureImage(path);
            // With Decode on, the decoded image's size replaces the header's, so damaged image
            // data raise an exception here too.
            if (options.Decode)
                size = LoadImage24(path).size();
            row.PhotoWidth = size.width();
            row.PhotoHeight = size.height();
        } catch (const EvekException& e) {
            check.AddFlag(i, TCheckFlagKind::PhotoUnreadable, e.what());
            continue;
        }
        const int orientation = ExifOrientationOfFile(path);
        // Orientation 1 is the normal EXIF orientation, and values outside 1..8 are not valid, so
        // only 2 to 8 are flagged.
        if (orientation >= 2 && orientation <= 8)
            check.AddFlag(i, TCheckFlagKind::ExifOrientation,
                "EXIF orientation " + std::to_string(orientation) + ": viewers show the photograph "
                    + ExifOrientationText(orientation) + ", while its landmarks are taken on the stored pixels");
        checkLandmarks(check, i, s, options.Decimal);
    }
    // Runs only after the loop, because it needs every row's size.
    checkSizes(check);
    progress.setPercent(100);
}

TStudyCheck CheckStudy(const TdataList& data, const TSpecimen* consensus, const std::string& dataDir,
    TProgress& progress, const TPhotoCheckOptions& options)
{
    // Shape checks build the rows first. CheckPhotographs then adds to those same rows instead of
    // creating its own.
    TStudyCheck check = CheckShapes(data, consensus, options.Decimal);
    CheckPhotographs(check, data, dataDir, progress, options);
    return check;
}

} // namespace vek
