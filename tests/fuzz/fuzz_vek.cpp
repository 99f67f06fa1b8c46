// The vek landmark file reader on any bytes: as a data file (no count checks)
// and as a target file (equal counts of at least three landmarks), with the
// period and, when the input has one, the comma as decimal character.

#include "fileio/textfile.h"
#include "fileio/vekreader.h"
#include "landmarkfuzz.h"
#include "model/specimen.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace {

void readOnce(std::string_view text, bool check, char decimal)
{
    std::istringstream in {std::string(text)};
    vek::TTextFile f(in);
    std::unique_ptr<vek::TdataList> data;
    vek::TSpecimen* first = nullptr;
    vek::TReadMeans means;
    try {
        const bool ok = vek::ReadVekFile(f, first, data, check, means, vek::fuzz::QuietContext(decimal));
        if (ok && data && !data->empty() && first != &(*data)[0])
            vek::fuzz::Fail("the first specimen is not the data's first");
        if (!ok && means.stopReason.empty())
            vek::fuzz::Fail("the reading stopped without a reason");
    } catch (const vek::EvekException& e) {
        vek::fuzz::CheckUserMessage(e);
        if (data)
            vek::fuzz::Fail("the data were kept after an error");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = vek::fuzz::Text(data, size);
    readOnce(text, false, '.');
    readOnce(text, true, '.');
    if (text.find(',') != std::string_view::npos)
        readOnce(text, false, ',');
    return 0;
}
