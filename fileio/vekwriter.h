#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vek {

class TdataList;
class TSpecimen;

// Fixed notation after rounding to `precision` significant digits, with
// exactly `decimals` decimals (123.456789 with 7 and 5 gives 123.45680); a
// value with more than `precision` digits before the decimal character is
// written in exponent notation.
std::string FormatSignificant(double x, int precision, int decimals, char decimal);

// A whole data set in the vek format, with everything a specimen carries,
// its reals written with `decimal`. `tick` runs after every 200th
// specimen.
void WriteVekData(std::ostream& out, const TdataList& data, char decimal, const std::function<void()>& tick = {});

// The consensus or target in the form the extension names (".VEK", or none;
// ".QMX"; ".M") with the decimal character `decimal`, written through a
// temporary file. Another extension is
// refused with a message and leaves any file of that name as it was; so is a
// configuration of space coordinates in the vek form, which holds plane
// coordinates only (the QMX and ".M" forms take the third column).
void SaveConsensus(
    const TSpecimen& config, const std::filesystem::path& fileName, const std::string& version, char decimal);
// The text SaveConsensus writes, for tests and the windows' previews.
std::string ConsensusText(
    const TSpecimen& config, const std::filesystem::path& fileName, const std::string& version, char decimal);

// The aligned-data layout: configurations of nLM landmarks in the vek form
// ("LM=12 Aligned-3") or as a QMX matrix, always with a period. Space
// coordinates go to the QMX matrix with DIM=3 and are refused in the vek form.
enum class TAlignedKind { Aligned, Estimated };
std::string AlignedDataText(const std::vector<const TSpecimen*>& configs, int nLM, const std::string& extension,
    TAlignedKind kind, const std::string& version);
void SaveAlignedData(const std::vector<const TSpecimen*>& configs, int nLM, const std::filesystem::path& fileName,
    TAlignedKind kind, const std::string& version);

} // namespace vek
