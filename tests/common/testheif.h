/*
 * Encodes a QImage as an in-memory HEIF file with libheif. The image is converted to packed 8-bit
 * RGB and copied row by row into an interleaved libheif plane. The plane is encoded with HEVC at
 * lossy quality 95, and the context is written through a callback that appends to a string.
 */
#pragma once

// HEIF test photographs, made by libheif's own encoder.

#include <QImage>

#include <libheif/heif.h>

#include <algorithm>
#include <string>

namespace vektest {

// A HEIF file of the image, coded by libheif's HEVC encoder at high quality.
inline std::string Heif(const QImage& source)
{
    // RGB888 holds 3 bytes per pixel, the layout of heif_chroma_interleaved_RGB.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* img = nullptr;
    heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
    heif_image_add_plane(img, heif_channel_interleaved, image.width(), image.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    // Copied row by row because both row lengths may be padded: a width of 5 gives 15 bytes of
    // pixels, while a QImage row takes 16.
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), 3 * image.width(), plane + size_t(y) * size_t(stride));
    heif_context_encode_image(ctx, img, encoder, nullptr, nullptr);
    std::string out;
    heif_writer writer {};
    writer.writer_api_version = 1;
    // The lambda captures nothing, so it converts to the plain function pointer libheif wants;
    // user is the &out passed below.
    writer.write = [](heif_context*, const void* data, size_t size, void* user) {
        static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
        return heif_error {heif_error_Ok, heif_suberror_Unspecified, "ok"};
    };
    heif_context_write(ctx, &writer, &out);
    heif_image_release(img);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

} // namespace vektest
