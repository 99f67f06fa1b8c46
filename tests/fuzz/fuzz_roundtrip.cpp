// Landmark files read, written and read again: whatever the vek reader
// accepts, the vek writer writes so that it reads back, with the same
// specimens (coordinates to the writer's digits), and a second pass writes
// the same text.

#include "fileio/textfile.h"
#include "fileio/vekreader.h"
#include "fileio/vekwriter.h"
#include "landmarkfuzz.h"
#include "model/specimen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace {

using vek::fuzz::Fail;

// The specimens of a vek text; none when the reader refuses it or stops.
std::unique_ptr<vek::TdataList> read(const std::string& text, char decimal, bool mustRead)
{
    std::istringstream in(text);
    vek::TTextFile f(in);
    std::unique_ptr<vek::TdataList> data;
    vek::TSpecimen* first = nullptr;
    vek::TReadMeans means;
    try {
        if (vek::ReadVekFile(f, first, data, false, means, vek::fuzz::QuietContext(decimal)) && data && !data->empty())
            return data;
        if (mustRead)
            Fail("what the writer wrote stops the reader: " + means.stopReason + "\n" + text);
    } catch (const vek::EvekException& e) {
        vek::fuzz::CheckUserMessage(e);
        if (mustRead)
            Fail(std::string("what the writer wrote does not read back: ") + e.what() + "\n" + text);
    }
    return nullptr;
}

std::string write(const vek::TdataList& data, char decimal)
{
    std::ostringstream out;
    vek::WriteVekData(out, data, decimal);
    return out.str();
}

// A specimen without an ID= line has its number for ID, which the writer
// writes and the reader reads as every ID, with a blank after its first word.
std::string idText(const std::string& id) { return id.substr(0, id.find_last_not_of(' ') + 1); }

// Equal to the 7 significant digits and 5 decimals the writer keeps.
bool near(double a, double b)
{
    return std::fabs(a - b) <= std::max(6e-6, 6e-7 * std::max(std::fabs(a), std::fabs(b)));
}

// The data name images when a specimen names one (an IMAGE= line without a
// name does not).
bool namesImages(const vek::TdataList& data)
{
    for (const auto& s : data)
        if (!s->ImageFn().empty())
            return true;
    return false;
}

void compare(const vek::TdataList& a, const vek::TdataList& b)
{
    if (a.Count() != b.Count() || a.AnyImages() != namesImages(a) || b.AnyImages() != a.AnyImages())
        Fail("the specimens or their images differ after writing");
    for (int k = 0; k < a.Count(); ++k) {
        const vek::TSpecimen& s = a[k];
        const vek::TSpecimen& t = b[k];
        if (s.nLM() != t.nLM() || s.nDims() != t.nDims() || idText(s.ID()) != idText(t.ID())
            || s.ImageFn() != t.ImageFn() || s.comment() != t.comment() || s.Variables() != t.Variables()
            || s.nCurves() != t.nCurves() || (s.OutlineList() == nullptr) != (t.OutlineList() == nullptr))
            Fail("specimen " + std::to_string(k + 1) + " differs after writing");
        for (unsigned i = 1; i <= s.nLM(); ++i)
            for (unsigned j = 1; j <= s.nDims(); ++j)
                if (!near(s.getXY3(i, j), t.getXY3(i, j)))
                    Fail("a coordinate of specimen " + std::to_string(k + 1) + " differs after writing");
        for (unsigned c = 1; c <= s.nCurves(); ++c)
            if (s.GetNcurvesI(c) != t.GetNcurvesI(c))
                Fail("a curve of specimen " + std::to_string(k + 1) + " differs after writing");
        if (s.OutlineList()) {
            const vek::TOutlineList& o = *s.OutlineList();
            const vek::TOutlineList& p = *t.OutlineList();
            if (o.Count() != p.Count())
                Fail("the outlines of specimen " + std::to_string(k + 1) + " differ after writing");
            for (int i = 0; i < o.Count(); ++i)
                if (o[i].kind() != p[i].kind() || o[i].n() != p[i].n() || o[i].clockwise() != p[i].clockwise())
                    Fail("an outline of specimen " + std::to_string(k + 1) + " differs after writing");
        }
    }
}

void roundTrip(const std::string& text, char decimal)
{
    const auto data = read(text, decimal, false);
    if (!data)
        return;
    std::string written;
    try {
        written = write(*data, decimal);
    } catch (const vek::EvekException& e) {
        Fail(std::string("what the reader accepted cannot be written: ") + e.what());
    }
    const auto back = read(written, decimal, true);
    compare(*data, *back);
    // A second pass writes the same text again (the first may still add the
    // blank after a specimen's number standing for its ID).
    const std::string again = write(*back, decimal);
    if (write(*read(again, decimal, true), decimal) != again)
        Fail("a third pass writes another text:\n" + again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(vek::fuzz::Text(data, size));
    roundTrip(text, '.');
    if (text.find(',') != std::string::npos)
        roundTrip(text, ',');
    return 0;
}
