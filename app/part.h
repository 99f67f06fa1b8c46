#pragma once

#include <cstdint>

namespace vek {

// A part of the workspace (the data, the reference, the images, the
// estimates): its state is private, its workflow changes it through its own
// calls, and every change gives it a new generation, a number never given
// before in the run of the program. A window or a cache keeps the generation
// it was made from and compares it with the part's to know whether it is
// still current: an address is no proof, since a new object may take the
// place of a freed one.
class TWorkspacePart {
public:
    std::uint64_t generation() const { return FGeneration; }

protected:
    TWorkspacePart() : FGeneration(NextGeneration()) { }
    // After every change of the part.
    void changed() { FGeneration = NextGeneration(); }

private:
    static std::uint64_t NextGeneration();

    std::uint64_t FGeneration;
};

} // namespace vek
