// JPEG through libjpeg-turbo: every warning of the decoder (corrupt data, a
// premature end, a bad Huffman code) refuses the file with the decoder's
// words, where a lenient decoder would fill the rest with grey.

#include "imaging/imagecodec.h"

#include <cmath>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

namespace vek::codec {

namespace {

// The error manager: both errors and warnings jump back with the message.
struct TJpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

extern "C" void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0) // a warning: the data are damaged
        jpegErrorExit(cinfo);
}

extern "C" void jpegOutputMessage(j_common_ptr) { }

// A progressive file of thousands of scans costs minutes for nothing.
constexpr int MaxScans = 1000;

extern "C" void jpegProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > MaxScans) {
            auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
            std::snprintf(err->message, sizeof err->message, "the JPEG file has more than %d scans", MaxScans);
            std::longjmp(err->jump, 1);
        }
    }
}

void setUp(jpeg_decompress_struct& cinfo, TJpegError& err, jpeg_progress_mgr& progress)
{
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegEmitMessage;
    err.mgr.output_message = jpegOutputMessage;
    err.message[0] = '\0';
    progress.progress_monitor = jpegProgress;
}

// Frees the decompressor on every way out.
struct TDecompressGuard {
    jpeg_decompress_struct* cinfo;
    bool created = false;
    ~TDecompressGuard()
    {
        if (created)
            jpeg_destroy_decompress(cinfo);
    }
};

// A source that reads an open file in chunks, so that measuring reads the
// markers up to the first scan and no further.
struct TFileSource {
    jpeg_source_mgr mgr;
    const TImageFile* file;
    std::int64_t offset;
    JOCTET buffer[16384];
};

extern "C" void fileInit(j_decompress_ptr) { }

extern "C" boolean fileFill(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<TFileSource*>(cinfo->src);
    size_t got = 0;
    try {
        got = src->file->readAt(src->offset, src->buffer, sizeof src->buffer);
    } catch (const TCodecError&) {
        got = 0;
    }
    if (got == 0) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        static const JOCTET eoi[2] = {0xFF, JPEG_EOI};
        src->mgr.next_input_byte = eoi;
        src->mgr.bytes_in_buffer = 2;
        return TRUE;
    }
    src->offset += static_cast<std::int64_t>(got);
    src->mgr.next_input_byte = src->buffer;
    src->mgr.bytes_in_buffer = got;
    return TRUE;
}

extern "C" void fileSkip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<TFileSource*>(cinfo->src);
    if (count <= 0)
        return;
    if (static_cast<size_t>(count) <= src->mgr.bytes_in_buffer) {
        src->mgr.next_input_byte += count;
        src->mgr.bytes_in_buffer -= static_cast<size_t>(count);
        return;
    }
    src->offset += count - static_cast<long>(src->mgr.bytes_in_buffer);
    src->mgr.bytes_in_buffer = 0;
}

extern "C" void fileTerm(j_decompress_ptr) { }

// The header up to the first scan; false after a jump with the message.
bool readHeader(jpeg_decompress_struct* cinfo, TJpegError* err)
{
    if (setjmp(err->jump))
        return false;
    jpeg_read_header(cinfo, TRUE);
    return true;
}

// The fewest bits that the entropy-coded data of the header's image can
// take: with Huffman codes each 8 x 8 block of each component needs a code
// for its DC difference and one for its end (two bits at the least), in a
// progressive file one bit in the first scan. Arithmetic coding has no
// such bound.
double leastBits(const jpeg_decompress_struct& cinfo)
{
    if (cinfo.arith_code)
        return 0;
    double bits = 0;
    const auto blocks = [&](const jpeg_component_info& c) {
        const double w = std::ceil(double(cinfo.image_width) * c.h_samp_factor / cinfo.max_h_samp_factor);
        const double h = std::ceil(double(cinfo.image_height) * c.v_samp_factor / cinfo.max_v_samp_factor);
        return std::ceil(w / 8) * std::ceil(h / 8);
    };
    if (cinfo.progressive_mode) {
        for (int i = 0; i < cinfo.comps_in_scan; ++i)
            bits += blocks(*cinfo.cur_comp_info[i]);
    } else {
        for (int i = 0; i < cinfo.num_components; ++i)
            bits += 2 * blocks(cinfo.comp_info[i]);
    }
    return bits;
}

struct TDecodeState {
    QImage image;
    const TLimits* limits;
    std::int64_t dataBytes;
    std::vector<JSAMPLE> cmykRow;
};

void checkHeader(const jpeg_decompress_struct& cinfo, const TDecodeState& st)
{
    CheckPixels(cinfo.image_width, cinfo.image_height, *st.limits);
    if (leastBits(cinfo) > 8.0 * static_cast<double>(st.dataBytes))
        Fail("the file is too short for its " + std::to_string(cinfo.image_width) + " x "
            + std::to_string(cinfo.image_height) + " pixels (truncated or corrupt)");
}

// Decodes into st.image; false after a jump with the message. Holds no C++
// object of its own: a jump leaves nothing undestroyed.
bool decompress(jpeg_decompress_struct* cinfo, TJpegError* err, TDecodeState* st)
{
    if (setjmp(err->jump))
        return false;
    jpeg_read_header(cinfo, TRUE);
    checkHeader(*cinfo, *st);
    // The decoder's own buffers (a progressive file keeps every coefficient)
    // stay within what the image itself may take.
    cinfo->mem->max_memory_to_use = static_cast<long>(st->limits->maxPixels * 4 + (64l << 20));
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo->dct_method = JDCT_ISLOW;
    jpeg_start_decompress(cinfo);
    st->image = NewImage24(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height));
    if (cmyk)
        st->cmykRow.resize(size_t {cinfo->output_width} * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = static_cast<int>(cinfo->output_scanline);
        uchar* row = st->image.scanLine(y);
        JSAMPROW rows[1] = {cmyk ? st->cmykRow.data() : row};
        jpeg_read_scanlines(cinfo, rows, 1);
        if (cmyk) {
            // Inverted CMYK as Adobe writes it, converted as Qt does.
            const JSAMPLE* in = st->cmykRow.data();
            for (JDIMENSION x = 0; x < cinfo->output_width; ++x, in += 4) {
                const unsigned k = in[3];
                row[3 * x] = static_cast<uchar>(k * in[0] / 255);
                row[3 * x + 1] = static_cast<uchar>(k * in[1] / 255);
                row[3 * x + 2] = static_cast<uchar>(k * in[2] / 255);
            }
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

QSize MeasureJpeg(const TImageFile& file, const TLimits& limits)
{
    jpeg_decompress_struct cinfo {};
    TJpegError err {};
    jpeg_progress_mgr progress {};
    setUp(cinfo, err, progress);
    TDecompressGuard guard {&cinfo};
    jpeg_create_decompress(&cinfo);
    guard.created = true;
    TFileSource src {};
    src.mgr.init_source = fileInit;
    src.mgr.fill_input_buffer = fileFill;
    src.mgr.skip_input_data = fileSkip;
    src.mgr.resync_to_restart = jpeg_resync_to_restart;
    src.mgr.term_source = fileTerm;
    src.file = &file;
    cinfo.src = &src.mgr;
    if (!readHeader(&cinfo, &err))
        Fail(err.message);
    CheckPixels(cinfo.image_width, cinfo.image_height, limits);
    return QSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
}

QImage DecodeJpeg(std::string_view data, const TLimits& limits)
{
    jpeg_decompress_struct cinfo {};
    TJpegError err {};
    jpeg_progress_mgr progress {};
    setUp(cinfo, err, progress);
    TDecompressGuard guard {&cinfo};
    jpeg_create_decompress(&cinfo);
    guard.created = true;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
    TDecodeState st {QImage(), &limits, static_cast<std::int64_t>(data.size()), {}};
    if (!decompress(&cinfo, &err, &st))
        Fail(err.message);
    return std::move(st.image);
}

namespace {

struct TCompressGuard {
    jpeg_compress_struct* cinfo;
    unsigned char* buffer = nullptr;
    bool created = false;
    ~TCompressGuard()
    {
        if (created)
            jpeg_destroy_compress(cinfo);
        std::free(buffer);
    }
};

bool compress(jpeg_compress_struct* cinfo, TJpegError* err, const QImage* image, int quality)
{
    if (setjmp(err->jump))
        return false;
    cinfo->image_width = static_cast<JDIMENSION>(image->width());
    cinfo->image_height = static_cast<JDIMENSION>(image->height());
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    // The resolution as Qt's writer records it.
    cinfo->density_unit = 1;
    cinfo->X_density = static_cast<UINT16>(std::lround(image->dotsPerMeterX() * 2.54 / 100.0));
    cinfo->Y_density = static_cast<UINT16>(std::lround(image->dotsPerMeterY() * 2.54 / 100.0));
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(image->constScanLine(static_cast<int>(cinfo->next_scanline)))};
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

std::string EncodeJpeg(const QImage& source, int quality)
{
    const QImage image = EncoderRgb(source);
    jpeg_compress_struct cinfo {};
    TJpegError err {};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegEmitMessage;
    err.mgr.output_message = jpegOutputMessage;
    TCompressGuard guard {&cinfo};
    jpeg_create_compress(&cinfo);
    guard.created = true;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &guard.buffer, &size);
    if (!compress(&cinfo, &err, &image, quality))
        Fail(err.message);
    return std::string(reinterpret_cast<const char*>(guard.buffer), size);
}

} // namespace vek::codec
