#pragma once

#include "fileio/vekreader.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vek {

class TdataList;
class TSpecimen;
class TTextFile;

// A QMX matrix: r rows of c value texts, with optional row and column labels.
struct TQmxMatrix {
    enum class LabelWay { None, L, B, E };

    unsigned r = 0;
    unsigned c = 0;
    int missingFlag = 0;
    std::string missingCode = "9999";
    LabelWay rowLabelWay = LabelWay::None;
    std::optional<std::vector<std::string>> rowLabels;
    std::optional<std::vector<std::string>> columnLabels;
    std::vector<std::vector<std::string>> table;
    int d = 2; // coordinates per landmark
};

// Reads a QMX matrix; raises EvekException with the reader's messages.
bool ReadQmxMatrix(TTextFile& f, TQmxMatrix& m, const TReadContext& ctx);

// Reads a QMX matrix and builds one specimen per row. `specimen` is the
// specimen of the last row. True when at least one specimen was built.
bool QmxToSpecimens(TTextFile& f, int build, TSpecimen*& specimen, std::unique_ptr<TdataList>& data, TReadMeans& means,
    const TReadContext& ctx);

} // namespace vek
