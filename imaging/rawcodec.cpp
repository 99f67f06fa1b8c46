// Camera raw files through LibRaw: demosaiced at full size to 8-bit sRGB
// with the camera's white balance, without automatic brightening. The pixels stay on the sensor's grid as
// stored (the orientation flag is not applied), as for every other format
// whose orientation tag the program leaves alone: landmarks are digitised on
// the stored pixels, and the size measured at load is the size unwarped.

#include "imaging/imagecodec.h"

#include <libraw/libraw.h>

#include <memory>

namespace vek::codec {

namespace {

struct TRawErrors {
    std::string message;
};

extern "C" void rawDataError(void* data, const char*, const int offset)
{
    auto* errors = static_cast<TRawErrors*>(data);
    if (errors->message.empty())
        errors->message = offset < 0 ? "the raw data end before the image does"
                                     : "the raw data are corrupt at byte " + std::to_string(offset);
}

extern "C" void rawMemoryError(void* data, const char*, const char* where)
{
    auto* errors = static_cast<TRawErrors*>(data);
    if (errors->message.empty())
        errors->message = std::string("out of memory in ") + (where ? where : "the raw decoder");
}

std::unique_ptr<LibRaw> decoder(TRawErrors& errors)
{
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->set_dataerror_handler(rawDataError, &errors);
    raw->set_memerror_handler(rawMemoryError, &errors);
    libraw_output_params_t& p = raw->imgdata.params;
    p.use_camera_wb = 1;
    p.output_bps = 8;
    p.output_color = 1; // sRGB
    p.user_flip = 0; // the sensor's grid
    // The sensor's white level is white for every photograph: brightening
    // each by its own histogram would weigh the specimens of an average
    // differently.
    p.no_auto_bright = 1;
    p.max_raw_memory_mb = 2048;
    return raw;
}

void check(int code, const TRawErrors& errors)
{
    if (code == LIBRAW_FILE_UNSUPPORTED)
        Fail("Unsupported image format");
    if (code != LIBRAW_SUCCESS)
        Fail(errors.message.empty() ? libraw_strerror(code) : errors.message);
    if (!errors.message.empty())
        Fail(errors.message);
}

QSize outputSize(LibRaw& raw, const TRawErrors& errors, const TLimits& limits)
{
    const libraw_image_sizes_t& s = raw.imgdata.sizes;
    CheckPixels(s.raw_width, s.raw_height, limits);
    check(raw.adjust_sizes_info_only(), errors);
    CheckPixels(s.iwidth, s.iheight, limits);
    return QSize(s.iwidth, s.iheight);
}

} // namespace

QSize MeasureRaw(const TImageFile& file, const TLimits& limits)
{
    TRawErrors errors;
    auto raw = decoder(errors);
    check(raw->open_file(file.path().c_str()), errors);
    return outputSize(*raw, errors, limits);
}

QImage DecodeRaw(std::string_view data, const TLimits& limits)
{
    TRawErrors errors;
    auto raw = decoder(errors);
    check(raw->open_buffer(const_cast<char*>(data.data()), data.size()), errors);
    const libraw_image_sizes_t& s = raw->imgdata.sizes;
    CheckPixels(s.raw_width, s.raw_height, limits);
    // No raw coding packs more than a block of 8 x 8 samples into a byte.
    CheckDataHolds(s.raw_width, s.raw_height, static_cast<std::int64_t>(data.size()), 512);
    check(raw->unpack(), errors);
    check(raw->dcraw_process(), errors);
    int w = 0, h = 0, colors = 0, bps = 0;
    raw->get_mem_image_format(&w, &h, &colors, &bps);
    CheckPixels(w, h, limits);
    if (bps != 8 || (colors != 3 && colors != 1))
        Fail("the raw decoder gave an image of " + std::to_string(colors) + " colours");
    QImage image = NewImage24(w, h);
    if (colors == 3) {
        check(raw->copy_mem_image(image.bits(), static_cast<int>(image.bytesPerLine()), 0), errors);
        return image;
    }
    QImage grey(w, h, QImage::Format_Grayscale8);
    if (grey.isNull())
        Fail("not enough memory for " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    check(raw->copy_mem_image(grey.bits(), static_cast<int>(grey.bytesPerLine()), 0), errors);
    for (int y = 0; y < h; ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = image.scanLine(y);
        for (int x = 0; x < w; ++x)
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
    }
    return image;
}

} // namespace vek::codec
