// HEIF and HEIC photographs (and AVIF) through libheif: the primary image,
// with the rotation and mirroring the container declares, which are part of
// the image in this format (unlike an EXIF orientation tag).

#include "imaging/imagecodec.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace vek::codec {

namespace {

// Deleters for libheif's objects, so each one is released on every path, including when check
// throws.
struct TContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct THandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct TImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct TOptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// Turns a libheif error into the codec error, carrying libheif's message.
void check(const heif_error& e)
{
    if (e.code != heif_error_Ok)
        Fail(std::string("the HEIF data are damaged (") + (e.message ? e.message : "unknown error") + ")");
}

std::unique_ptr<heif_context, TContextFree> context(const TLimits& limits)
{
    std::unique_ptr<heif_context, TContextFree> ctx(heif_context_alloc());
    if (!ctx)
        Fail("out of memory");
    // libheif takes this limit as an int, so it is capped at 2^30 pixels; libheif then refuses
    // larger images itself while reading.
    heif_context_set_maximum_image_size_limit(
        ctx.get(), static_cast<int>(std::min<std::int64_t>(limits.maxPixels, 1 << 30)));
    return ctx;
}

// The primary image's handle, with its declared size checked against the limits before any pixels
// are decoded.
std::unique_ptr<heif_image_handle, THandleFree> primary(heif_context* ctx, const TLimits& limits)
{
    heif_image_handle* raw = nullptr;
    check(heif_context_get_primary_image_handle(ctx, &raw));
    std::unique_ptr<heif_image_handle, THandleFree> handle(raw);
    CheckPixels(heif_image_handle_get_width(raw), heif_image_handle_get_height(raw), limits);
    return handle;
}

// State for the reader callbacks: the open file and the offset libheif reads from next.
struct TFileReader {
    const TImageFile* file;
    std::int64_t pos = 0;
};

extern "C" int64_t heifPosition(void* user) { return static_cast<TFileReader*>(user)->pos; }

// Reads exactly size bytes. A short read or a read error returns nonzero, which libheif takes as
// failure, and the position moves only on success.
extern "C" int heifRead(void* data, size_t size, void* user)
{
    auto* r = static_cast<TFileReader*>(user);
    try {
        if (r->file->readAt(r->pos, data, size) != size)
            return 1;
    } catch (const TCodecError&) {
        return 1;
    }
    r->pos += static_cast<std::int64_t>(size);
    return 0;
}

// Seeks are accepted anywhere from 0 up to the end of the file, inclusive.
extern "C" int heifSeek(int64_t position, void* user)
{
    auto* r = static_cast<TFileReader*>(user);
    if (position < 0 || position > r->file->size())
        return 1;
    r->pos = position;
    return 0;
}

// The whole file is already present, so any request up to its size is reported reached, and one
// past it as beyond the end.
extern "C" heif_reader_grow_status heifWait(int64_t target, void* user)
{
    return target > static_cast<TFileReader*>(user)->file->size() ? heif_reader_grow_status_size_beyond_eof
                                                                  : heif_reader_grow_status_size_reached;
}

} // namespace

QSize MeasureHeif(const TImageFile& file, const TLimits& limits)
{
    auto ctx = context(limits);
    // Reader interface version 1 with the four callbacks; reading through it lets libheif fetch
    // only the parts it needs from the file.
    static const heif_reader reader = {1, heifPosition, heifRead, heifSeek, heifWait};
    TFileReader state {&file};
    check(heif_context_read_from_reader(ctx.get(), &reader, &state, nullptr));
    auto handle = primary(ctx.get(), limits);
    return QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
}

QImage DecodeHeif(std::string_view data, const TLimits& limits)
{
    auto ctx = context(limits);
    // Without a copy, libheif reads straight from data, which stays valid because ctx is destroyed
    // before this function returns.
    check(heif_context_read_from_memory_without_copy(ctx.get(), data.data(), data.size(), nullptr));
    auto handle = primary(ctx.get(), limits);
    std::unique_ptr<heif_decoding_options, TOptionsFree> options(heif_decoding_options_alloc());
    heif_image* raw = nullptr;
    // Decoded to interleaved 8-bit RGB with default decoding options.
    check(heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options.get()));
    std::unique_ptr<heif_image, TImageFree> decoded(raw);
    const int w = heif_image_get_width(raw, heif_channel_interleaved);
    const int h = heif_image_get_height(raw, heif_channel_interleaved);
    // Checked again because the decoded image may have other dimensions than the handle, such as
    // swapped sides after a quarter turn.
    CheckPixels(w, h, limits);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    // The stride may exceed 3 * w because of padding, so rows are copied one by one; a stride
    // below that could not hold a row.
    if (!plane || stride < 3 * w)
        Fail("the HEIF decoder gave no pixels");
    QImage image = NewImage24(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), plane + size_t(y) * size_t(stride), 3 * size_t(w));
    return image;
}

} // namespace vek::codec
