// The QMX matrix reader on any bytes, up to the specimens it builds, with the
// period and, when the input has one, the comma as decimal character.

#include "fileio/qmxreader.h"
#include "fileio/textfile.h"
#include "landmarkfuzz.h"
#include "model/specimen.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace {

void readOnce(std::string_view text, char decimal)
{
    std::istringstream in {std::string(text)};
    vek::TTextFile f(in);
    std::unique_ptr<vek::TdataList> data;
    vek::TSpecimen* last = nullptr;
    vek::TReadMeans means;
    try {
        if (vek::QmxToSpecimens(f, 1, last, data, means, vek::fuzz::QuietContext(decimal))) {
            if (!data || data->empty() || last != &(*data)[data->Count() - 1])
                vek::fuzz::Fail("the last specimen is not the data's last");
            for (const auto& s : *data)
                if (s->nLM() < 3 || (s->nDims() != 2 && s->nDims() != 3))
                    vek::fuzz::Fail("a specimen of fewer than three landmarks or of another dimension");
        }
    } catch (const vek::EvekException& e) {
        vek::fuzz::CheckUserMessage(e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = vek::fuzz::Text(data, size);
    readOnce(text, '.');
    if (text.find(',') != std::string_view::npos)
        readOnce(text, ',');
    return 0;
}
