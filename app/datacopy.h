#pragma once

#include <memory>

namespace vek {

class TdataList;
class TSpecimen;

// Places a configuration at centroid (cx, cy) with centroid size `size`.
void Rescale(TSpecimen& s, double cx, double cy, double size);

// A working copy of a data set, with each specimen's recorded file position
// and size: a step computes on it and the workspace stays as it was until
// the step commits.
std::unique_ptr<TdataList> CopyOfData(const TdataList& data);

} // namespace vek
