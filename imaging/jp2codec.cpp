// JPEG 2000 through OpenJPEG, as JP2 files and as bare code streams (J2K).
// Read: grey, grey with alpha, RGB and RGBA of any precision, components
// subsampled or not, sYCC converted; strict, so that a code stream cut
// short is an error rather than a blurred image. Written losslessly (the
// reversible wavelet with the reversible colour transform).

#include "imaging/codecstream.h"
#include "imaging/imagecodec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace vek::codec {

namespace {

extern "C" OPJ_SIZE_T opjRead(void* buf, OPJ_SIZE_T n, void* user)
{
    const std::int64_t count = static_cast<TCodecStream*>(user)->read(buf, n);
    // A count of zero, meaning the end of the data, or a negative count is passed on as
    // (OPJ_SIZE_T)-1, which OpenJPEG reads as the end of the stream. A short positive count is
    // returned as it stands.
    return count > 0 ? static_cast<OPJ_SIZE_T>(count) : static_cast<OPJ_SIZE_T>(-1);
}

extern "C" OPJ_SIZE_T opjWrite(void* buf, OPJ_SIZE_T n, void* user)
{
    // A write succeeds in full or not at all: on success it reports all n bytes, on failure
    // (OPJ_SIZE_T)-1.
    return static_cast<TCodecStream*>(user)->write(buf, n) ? n : static_cast<OPJ_SIZE_T>(-1);
}

extern "C" OPJ_OFF_T opjSkip(OPJ_OFF_T n, void* user)
{
    auto* io = static_cast<TCodecStream*>(user);
    // The skip is relative to the current position. For example, at position 100 a skip of -150
    // gives a target of -50, which is refused with -1.
    const std::int64_t target = static_cast<std::int64_t>(io->pos()) + n;
    // A backward skip is refused while writing, and so is any target the stream cannot seek to. On
    // success n is returned unchanged.
    if ((n < 0 && io->writes()) || target < 0 || !io->seek(static_cast<std::uint64_t>(target)))
        return -1;
    return n;
}

extern "C" OPJ_BOOL opjSeek(OPJ_OFF_T to, void* user)
{
    // The seek is absolute, so a negative offset fails before the stream is asked.
    return to >= 0 && static_cast<TCodecStream*>(user)->seek(static_cast<std::uint64_t>(to)) ? OPJ_TRUE : OPJ_FALSE;
}

// Errors and warnings go to the stream object the codec was set up with; info messages are
// dropped.
extern "C" void opjError(const char* msg, void* user) { static_cast<TCodecStream*>(user)->error(msg); }
extern "C" void opjWarning(const char* msg, void* user) { static_cast<TCodecStream*>(user)->warning(msg); }
extern "C" void opjInfo(const char*, void*) { }

// These deleters let every Fail or io.fail that raises part-way release the codec, stream and
// image it holds.
struct TCodecFree {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct TStreamFree {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct TImageFree {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using TCodec = std::unique_ptr<opj_codec_t, TCodecFree>;
using TStream = std::unique_ptr<opj_stream_t, TStreamFree>;
using TOpjImage = std::unique_ptr<opj_image_t, TImageFree>;

TStream readStream(TCodecStream& io)
{
    // This is an input stream (OPJ_TRUE) with a 64 KiB buffer. Its user data has no free function,
    // so io must outlive it.
    TStream stream(opj_stream_create(1 << 16, OPJ_TRUE));
    if (!stream)
        Fail("out of memory");
    opj_stream_set_user_data(stream.get(), &io, nullptr);
    // Giving the total length lets the library know where the data end.
    opj_stream_set_user_data_length(stream.get(), io.size());
    opj_stream_set_read_function(stream.get(), opjRead);
    opj_stream_set_skip_function(stream.get(), opjSkip);
    opj_stream_set_seek_function(stream.get(), opjSeek);
    return stream;
}

TCodec decoder(TCodecStream& io, bool codestream)
{
    // J2K reads a bare code stream; JP2 reads the boxed file format.
    TCodec codec(opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    if (!codec)
        Fail("out of memory");
    // The handlers are installed before opj_setup_decoder, so that messages from setup also reach
    // io.
    opj_set_error_handler(codec.get(), opjError, &io);
    opj_set_warning_handler(codec.get(), opjWarning, &io);
    opj_set_info_handler(codec.get(), opjInfo, &io);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params))
        io.fail("the JPEG 2000 decoder could not be set up");
    opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);
    return codec;
}

TOpjImage readHeader(TCodecStream& io, opj_codec_t* codec, opj_stream_t* stream, const TLimits& limits)
{
    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream, codec, &raw)) {
        // The header may leave a partly built image in raw that nothing owns yet, so it is
        // destroyed here before io.fail raises.
        opj_image_destroy(raw);
        io.fail("the JPEG 2000 header is damaged");
    }
    TOpjImage image(raw);
    // The sizes are computed in 64 bits, so an x1 below x0 gives a negative size instead of
    // wrapping around.
    CheckPixels(std::int64_t {image->x1} - image->x0, std::int64_t {image->y1} - image->y0, limits);
    if (image->numcomps == 0)
        Fail("the JPEG 2000 image has no components");
    return image;
}

// A sample scaled to 8 bits.
inline int to8(OPJ_INT32 v, const opj_image_comp_t& c)
{
    // The precision is clamped to 1..31, so that the shifts below stay in range.
    const int prec = static_cast<int>(std::clamp<OPJ_UINT32>(c.prec, 1, 31));
    std::int64_t s = v;
    if (c.sgnd)
        s += std::int64_t {1} << (prec - 1);
    s = std::clamp<std::int64_t>(s, 0, (std::int64_t {1} << prec) - 1);
    if (prec == 8)
        return static_cast<int>(s);
    // The sample is rescaled to 0..255 with rounding. For 12 bits, 4095 gives (4095·255+2047)/4095
    // = 255, and 2048 gives 128.
    return static_cast<int>((s * 255 + ((std::int64_t {1} << prec) - 1) / 2) / ((std::int64_t {1} << prec) - 1));
}

} // namespace

QSize MeasureJpeg2000(const TImageFile& file, bool codestream, const TLimits& limits)
{
    TCodecStream io = TCodecStream::reading(file);
    TCodec codec = decoder(io, codestream);
    TStream stream = readStream(io);
    TOpjImage image = readHeader(io, codec.get(), stream.get(), limits);
    // The size comes from the header alone; no pixel is decoded. The int casts follow CheckPixels.
    return QSize(static_cast<int>(image->x1 - image->x0), static_cast<int>(image->y1 - image->y0));
}

QImage DecodeJpeg2000(std::string_view data, bool codestream, const TLimits& limits)
{
    TCodecStream io = TCodecStream::reading(data);
    TCodec codec = decoder(io, codestream);
    TStream stream = readStream(io);
    TOpjImage image = readHeader(io, codec.get(), stream.get(), limits);
    const int w = static_cast<int>(image->x1 - image->x0), h = static_cast<int>(image->y1 - image->y0);
    // Only the colour components (and no more than four) are decoded: the
    // decoder keeps 32 bits per sample.
    const OPJ_UINT32 used = std::min<OPJ_UINT32>(image->numcomps, image->numcomps >= 3 ? 3 : 1);
    std::vector<OPJ_UINT32> list(used);
    for (OPJ_UINT32 i = 0; i < used; ++i)
        list[i] = i;
    // The decoder is narrowed only when components are being dropped.
    if (used < image->numcomps && !opj_set_decoded_components(codec.get(), used, list.data(), OPJ_FALSE))
        io.fail("the JPEG 2000 components are damaged");
    // Each decoded sample takes 4 bytes, and the cap is twice 4 bytes per allowed pixel. The
    // arithmetic is in double so that it cannot overflow. For example, with maxPixels at 100M the
    // cap is 800 MB, and 80M pixels × 3 × 4 = 960 MB is refused.
    const double need = double(w) * h * used * 4;
    if (need > double(limits.maxPixels) * 4 * 2)
        Fail("the JPEG 2000 decoder would need " + std::to_string(static_cast<long long>(need / (1 << 20)))
            + " MB for its " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    // hardware_concurrency may return 0, so at least one thread is used.
    opj_codec_set_threads(codec.get(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    io.decodingPixels();
    // The file is also refused when the stream object holds any message after decoding, even if
    // both calls returned true.
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())
        || !io.message().empty())
        io.fail("the JPEG 2000 data are damaged");

    const opj_image_comp_t* comp[3] = {};
    int n = 0;
    for (OPJ_UINT32 i = 0; i < image->numcomps && n < static_cast<int>(used); ++i) {
        // A null buffer or a zero step would make sample() read nothing or divide by zero.
        if (!image->comps[i].data || image->comps[i].dx == 0 || image->comps[i].dy == 0)
            io.fail("the JPEG 2000 data are damaged");
        comp[n++] = &image->comps[i];
    }
    if (n != 1 && n != 3)
        Fail("the JPEG 2000 image has no usable components");
    // Only a three-component image marked sYCC is converted; everything else is copied channel by
    // channel.
    const bool sycc = n == 3 && image->color_space == OPJ_CLRSPC_SYCC;
    QImage out = NewImage24(w, h);
    // The sample of component c for pixel (x, y), subsampled components
    // taken at their nearest sample.
    const auto sample = [&](const opj_image_comp_t& c, int x, int y) {
        // An image-grid column maps to the component's own grid, clamped to its last sample. With
        // dx 2 and both origins 0, x = 5 reads column 2. Unsigned wrap-around also ends at w - 1.
        const OPJ_UINT32 cx = std::min<OPJ_UINT32>((static_cast<OPJ_UINT32>(x) + image->x0) / c.dx - c.x0, c.w - 1);
        const OPJ_UINT32 cy = std::min<OPJ_UINT32>((static_cast<OPJ_UINT32>(y) + image->y0) / c.dy - c.y0, c.h - 1);
        return to8(c.data[size_t(cy) * c.w + cx], c);
    };
    for (int y = 0; y < h; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            uchar* p = row + 3 * x;
            if (n == 1) {
                p[0] = p[1] = p[2] = static_cast<uchar>(sample(*comp[0], x, y));
                continue;
            }
            const int a = sample(*comp[0], x, y), b = sample(*comp[1], x, y), c = sample(*comp[2], x, y);
            if (!sycc) {
                p[0] = static_cast<uchar>(a);
                p[1] = static_cast<uchar>(b);
                p[2] = static_cast<uchar>(c);
                continue;
            }
            // Cb and Cr are centred at 128 after scaling. Each result is rounded and clamped, so a
            // = 128 with Cr = 255 gives 306, clamped to 255.
            const double cb = b - 128, cr = c - 128;
            p[0] = static_cast<uchar>(std::clamp(std::lround(a + 1.402 * cr), 0l, 255l));
            p[1] = static_cast<uchar>(std::clamp(std::lround(a - 0.344136 * cb - 0.714136 * cr), 0l, 255l));
            p[2] = static_cast<uchar>(std::clamp(std::lround(a + 1.772 * cb), 0l, 255l));
        }
    }
    return out;
}

std::string EncodeJpeg2000(const QImage& source, bool codestream)
{
    // The rows below are read as 3 bytes per pixel, in R, G, B order.
    const QImage image = EncoderRgb(source);
    const auto w = static_cast<OPJ_UINT32>(image.width()), h = static_cast<OPJ_UINT32>(image.height());
    opj_image_cmptparm_t parms[3];
    // Zeroing the parameters leaves every offset field that is not set below at 0.
    std::memset(parms, 0, sizeof parms);
    for (auto& p : parms) {
        p.dx = p.dy = 1;
        p.w = w;
        p.h = h;
        p.prec = 8;
        p.sgnd = 0;
    }
    // This creates three unsigned 8-bit components at full resolution, tagged sRGB.
    TOpjImage img(opj_image_create(3, parms, OPJ_CLRSPC_SRGB));
    if (!img)
        Fail("out of memory");
    img->x0 = img->y0 = 0;
    img->x1 = w;
    img->y1 = h;
    for (OPJ_UINT32 y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(static_cast<int>(y));
        for (OPJ_UINT32 x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                img->comps[c].data[size_t(y) * w + x] = row[3 * x + static_cast<OPJ_UINT32>(c)];
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    // A rate of 0 with distortion allocation asks for a single lossless layer.
    params.tcp_rates[0] = 0; // lossless
    params.cp_disto_alloc = 1;
    params.irreversible = 0;
    params.tcp_mct = 1;
    int levels = 1;
    // The number of resolutions grows while the shorter side still halves to at least 1, up to 6.
    // A 40 × 20 image gets 5; a one-pixel-wide image gets 1.
    while (levels < 6 && (std::min(w, h) >> levels) >= 1)
        ++levels;
    params.numresolution = levels;
    std::string out;
    TCodecStream io = TCodecStream::writing(out);
    TCodec codec(opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    if (!codec)
        Fail("out of memory");
    opj_set_error_handler(codec.get(), opjError, &io);
    opj_set_warning_handler(codec.get(), opjWarning, &io);
    opj_set_info_handler(codec.get(), opjInfo, &io);
    if (!opj_setup_encoder(codec.get(), &params, img.get()))
        io.fail("the JPEG 2000 encoder could not be set up");
    opj_codec_set_threads(codec.get(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    // This is an output stream (OPJ_FALSE) with a 1 MiB buffer; no length is set.
    TStream stream(opj_stream_create(1 << 20, OPJ_FALSE));
    if (!stream)
        Fail("out of memory");
    opj_stream_set_user_data(stream.get(), &io, nullptr);
    opj_stream_set_write_function(stream.get(), opjWrite);
    opj_stream_set_skip_function(stream.get(), opjSkip);
    opj_stream_set_seek_function(stream.get(), opjSeek);
    if (!opj_start_compress(codec.get(), img.get(), stream.get()) || !opj_encode(codec.get(), stream.get())
        || !opj_end_compress(codec.get(), stream.get()))
        io.fail("the JPEG 2000 encoder failed");
    // The stream is destroyed here, before return, so that its use of io and out ends before out
    // is handed back.
    stream.reset();
    return out;
}

} // namespace vek::codec
