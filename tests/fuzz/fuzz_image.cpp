// Every image decoder on any bytes: the first byte picks the extension the
// file would have (the content chooses the decoder; the extension decides
// only for Targa and camera raw files), the rest is the file. A decoder may
// refuse the bytes with a reason; anything else (a crash, a sanitizer
// report, another exception, an image of the wrong format or beyond the
// limit) is a fault. The limit is smaller than the program's, so that no
// input may allocate more than libFuzzer's 64 MB.

#include "imaging/imagecodec.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
    std::abort();
}

const char* const Extensions[] = {"", "tga", "dng", "nef", "pcx", "jpg", "png", "tif", "gif", "jp2", "heic", "wbmp"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string ext = Extensions[data[0] % (sizeof Extensions / sizeof *Extensions)];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const vek::codec::TLimits limits {std::int64_t {4} << 20};
    try {
        const QImage image = vek::codec::DecodeAny(bytes, ext, limits);
        if (image.format() != QImage::Format_RGB888 || image.isNull())
            fault("a decoded image that is not 24-bit");
        if (std::int64_t {image.width()} * image.height() > limits.maxPixels)
            fault("an image beyond the limit");
    } catch (const vek::codec::TCodecError&) {
    } catch (const std::bad_alloc&) {
        fault("an allocation failed instead of a refusal");
    } catch (const std::exception& e) {
        fault(std::string("an exception that is no refusal: ") + e.what());
    }
    // The measuring of header-only formats on the same bytes.
    const std::string_view head = bytes.substr(0, 4096);
    try {
        switch (vek::codec::SniffFormat(head, ext)) {
        case vek::codec::TFormat::Png:
            vek::codec::MeasurePng(head, limits);
            break;
        case vek::codec::TFormat::Gif:
            vek::codec::MeasureGif(head, limits);
            break;
        case vek::codec::TFormat::Pcx:
            vek::codec::MeasurePcx(head, limits);
            break;
        case vek::codec::TFormat::Tga:
            vek::codec::MeasureTga(head, limits);
            break;
        default:
            break;
        }
    } catch (const vek::codec::TCodecError&) {
    }
    return 0;
}
