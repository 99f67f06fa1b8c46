#pragma once

#include "numerics/studycheck.h"

#include <string>

namespace vek {

class TSpecimen;
class TdataList;
class TProgress;

struct TPhotoCheckOptions {
    // Decode every photograph in full as well, so that a file whose header
    // reads but whose image data are damaged counts as unreadable. Off, only
    // headers are read: a few milliseconds a photograph.
    bool Decode = false;
    // The decimal character of the numbers in the reasons.
    char Decimal = '.';
};

// The photograph checks of the study check, added to the rows of `check`
// (created from the data set when it has none): each photograph's size from
// its header, and the flags "photograph missing" (the file is not there, or
// the specimen names none while others do), "photograph unreadable",
// "photograph size" (another size than most: than the one size that more
// photographs share than any other, when at least two share it),
// "landmark outside" (outside the photograph's 0..width x 0..height, y
// counted upwards from the bottom edge as landmarks are) and "EXIF
// orientation" (2 to 8). Image names resolve against dataDir as when the
// data are loaded. The gauge moves and a stop is heard every 200 specimens.
// Pass the data in data-file units.
void CheckPhotographs(TStudyCheck& check, const TdataList& data, const std::string& dataDir, TProgress& progress,
    const TPhotoCheckOptions& options = {});

// The whole check: CheckShapes (numerics/studycheck.h), then
// CheckPhotographs. The consensus may be absent (see CheckShapes).
TStudyCheck CheckStudy(const TdataList& data, const TSpecimen* consensus, const std::string& dataDir,
    TProgress& progress, const TPhotoCheckOptions& options = {});

} // namespace vek
