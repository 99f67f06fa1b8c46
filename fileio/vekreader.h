#pragma once

#include "fileio/filenames.h" // UpperExtension, for the callers that choose a reader
#include "fileio/tokens.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vek {

class TdataList;
class TSpecimen;
class TTextFile;

// What a reader needs from the program around it.
struct TReadContext {
    ErrorBoxProc errorBox; // reports and goes on reading
    char decimal = '.'; // the decimal character of the coordinates
};

// Means over the specimens of the file just read.
struct TReadMeans {
    double x = 0;
    double y = 0;
    double csize = 0;
    double z = 0; // matrix files of space coordinates only
    // Why the reading stopped when it returned false (a missing count).
    std::string stopReason;
};

// Reads a vek landmark file into data (created by the caller). With check,
// every specimen must have the same number of landmarks, at least three.
// Returns false when reading stopped on a missing count; data is then reset
// when a specimen was being read. Raises EvekException with the message of
// the error otherwise; data is then reset too.
bool ReadVekFile(TTextFile& f, TSpecimen*& first, std::unique_ptr<TdataList>& data, bool check, TReadMeans& means,
    const TReadContext& ctx);

// Raises when a landmark coordinate is beyond 1e100 in size (or not a
// number): the coordinates are too large to compute with. The
// bound leaves room for squares, sums and the rounding of a written file, so
// a file the program wrote always reads back.
void CheckFiniteSize(const TSpecimen& s, int number);

// Reads a target or targets file by its extension (with the landmark-count
// checks) into a new data set.
void ReadDataFile(const std::filesystem::path& fileName, std::unique_ptr<TdataList>& data, int& nLM, int& nSpec,
    TReadMeans& means, const TReadContext& ctx);

// Opens a file for reading; raises with the system's reason when it cannot.
class TInputFile {
public:
    explicit TInputFile(const std::filesystem::path& fileName);
    ~TInputFile();
    TTextFile& text() { return *FText; }

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    TTextFile* FText;
};

} // namespace vek
