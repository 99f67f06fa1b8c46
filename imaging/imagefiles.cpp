/*
 * Measures and loads images under the program's pixel limit, writes them atomically, and lists the
 * image types for file dialogs. Reads go through reading, which sets Qt's allocation limit once
 * and turns TCodecError and failed allocations into EvekException naming the path. The static
 * table in imageTypes drives the filters, the list of writable extensions and the choice of
 * encoder for a path's extension. Each of these is filtered by whether the Qt plugin a type needs
 * is present. SaveImage encodes in memory first and only then writes, so a failed encoding leaves
 * the target file untouched.
 */
#include "imaging/imagefiles.h"

#include "fileio/atomicfile.h"
#include "fileio/filenames.h"
#include "imaging/imagecodec.h"
#include "model/exception.h"

#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>

namespace vek {

namespace {

using codec::TCodecError;
using codec::TFormat;
using codec::TImageFile;
using codec::TLimits;

// Every measurer and decoder called here gets this one pixel limit.
constexpr TLimits Limits {MaxImagePixels};

// A camera raw file or an uncompressed TIFF may be large; no photograph of
// the size limit needs more bytes than this.
constexpr std::int64_t MaxFileBytes = std::int64_t {2} << 30;

[[noreturn]] void cannotRead(const std::string& path, const std::string& reason)
{
    throw EvekException("Cannot read image " + path + ": " + reason);
}

using TEncoder = std::function<std::string(const QImage&)>;

// One type of the program's image file filter.
struct TImageType {
    // Text of the filter entry; the patterns shown with it are built from extensions.
    const char* label;
    std::vector<std::string> extensions;
    // When false, the type is kept out of the readable filters.
    bool read;
    // Per extension: how it is written (none for a type only read), and the
    // Qt plugin it needs, if any.
    std::function<TEncoder(const std::string& extension)> encoder;
    // The Qt image format the type needs, or null when the program's own codec handles it and no
    // plugin has to be present.
    const char* qtPlugin;
};

TEncoder qtEncoder(const char* format)
{
    // The captured pointer must outlive the encoder; every caller passes a string literal.
    return [format](const QImage& image) { return codec::EncodeQt(image, format); };
}

// The types in the order of the filter; WMF and EMF hold no raster image,
// camera raw files are only read.
const std::vector<TImageType>& imageTypes()
{
    // Built once, on first use; the order here is the order of the dialog filters and of
    // WritableImageTypes.
    static const std::vector<TImageType> types = {
        {"TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)", {"tif", "tiff", "fax", "g3n", "g3f"}, true,
            [](const std::string& ext) -> TEncoder {
                if (ext == "tif" || ext == "tiff")
                    return codec::EncodeTiff;
                // For the fax extensions, "fax" and "g3n" are written at normal resolution and
                // only "g3f" at fine.
                const bool fine = ext == "g3f";
                return [fine](const QImage& image) { return codec::EncodeFax(image, fine); };
            },
            nullptr},
        {"GIF files (GIF)", {"gif"}, true, [](const std::string&) -> TEncoder { return codec::EncodeGif; }, nullptr},
        {"JPEG Bitmap (JPG;JPEG;JPE)", {"jpg", "jpeg", "jpe"}, true,
            [](const std::string&) -> TEncoder {
                // The program's JPEG quality.
                return [](const QImage& image) { return codec::EncodeJpeg(image, 80); };
            },
            nullptr},
        {"PaintBrush (PCX)", {"pcx"}, true, [](const std::string&) -> TEncoder { return codec::EncodePcx; }, nullptr},
        {"Windows Bitmap (BMP;DIB;RLE)", {"bmp", "dib", "rle"}, true,
            [](const std::string&) { return qtEncoder("bmp"); }, "bmp"},
        {"Portable Network Graphics (PNG)", {"png"}, true,
            [](const std::string&) -> TEncoder { return codec::EncodePng; }, nullptr},
        {"Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)", {"tga", "targa", "vda", "icb", "vst", "pix"}, true,
            [](const std::string&) -> TEncoder { return codec::EncodeTga; }, nullptr},
        {"Portable Pixmap, GrayMap, BitMap (PXM;PPM;PGM;PBM)", {"pxm", "ppm", "pgm", "pbm"}, true,
            [](const std::string& ext) {
                // Both "pxm" and "ppm" write PPM.
                return qtEncoder(ext == "pgm" ? "pgm" : ext == "pbm" ? "pbm" : "ppm");
            },
            "ppm"},
        {"Wireless Bitmap (WBMP)", {"wbmp"}, true, [](const std::string&) { return qtEncoder("wbmp"); }, "wbmp"},
        {"JPEG2000 (JP2)", {"jp2"}, true,
            [](const std::string&) -> TEncoder {
                return [](const QImage& image) { return codec::EncodeJpeg2000(image, false); };
            },
            nullptr},
        {"JPEG2000 Code Stream (J2K;JPC;J2C)", {"j2k", "jpc", "j2c"}, true,
            [](const std::string&) -> TEncoder {
                return [](const QImage& image) { return codec::EncodeJpeg2000(image, true); };
            },
            nullptr},
        {"Raw camera formats (DNG;CR2;CRW;DCR;MRW;NEF)", {"dng", "cr2", "crw", "dcr", "mrw", "nef"}, true, nullptr,
            nullptr},
        // Beyond the filter: what phones and web archives give today.
        {"HEIF (HEIC;HEIF;HIF;AVIF)", {"heic", "heif", "hif", "avif"}, true, nullptr, nullptr},
        {"WebP (WEBP)", {"webp"}, true, [](const std::string&) { return qtEncoder("webp"); }, "webp"},
    };
    return types;
}

bool qtWrites(const char* plugin)
{
    // Qt is asked once; a type with no plugin needs none and counts as written.
    static const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    return !plugin || formats.contains(QByteArray(plugin));
}

bool qtReads(const char* plugin)
{
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return !plugin || formats.contains(QByteArray(plugin));
}

std::vector<TImageFilter> filters(bool writable)
{
    // Example: the GIF entry gets "*.gif" and the TIFF entry "*.tif;*.tiff;*.fax;*.g3n;*.g3f". The
    // "All graphics" entry joins the patterns of every kept type with semicolons and is placed
    // first.
    std::vector<TImageFilter> list;
    std::string all;
    for (const TImageType& t : imageTypes()) {
        // Writable lists keep the types that have an encoder and whose plugin is present; readable
        // lists keep the types marked read whose plugin is present.
        if (writable ? !(t.encoder && qtWrites(t.qtPlugin)) : !(t.read && qtReads(t.qtPlugin)))
            continue;
        std::string patterns;
        for (const std::string& e : t.extensions)
            patterns += (patterns.empty() ? "*." : ";*.") + e;
        all += (all.empty() ? "" : ";") + patterns;
        list.emplace_back(t.label, patterns);
    }
    list.insert(list.begin(), TImageFilter("All graphics", all));
    return list;
}

// The encoder of an extension, or none when the type is not written.
TEncoder encoderFor(const std::string& ext)
{
    // A name without an extension is never writable.
    if (ext.empty())
        return {};
    // The first type listing the extension wins; if its plugin is missing, the result is no
    // encoder.
    for (const TImageType& t : imageTypes())
        if (t.encoder && qtWrites(t.qtPlugin)
            && std::find(t.extensions.begin(), t.extensions.end(), ext) != t.extensions.end())
            return t.encoder(ext);
    return {};
}

// Runs f with the limits set and returns its result. Codec errors and failed allocations become
// EvekException through cannotRead, which never returns; any other exception passes through
// unchanged.
template <typename F> auto reading(const std::string& path, F&& f)
{
    SetImageLimits();
    try {
        return f();
    } catch (const TCodecError& e) {
        cannotRead(path, e.what());
    } catch (const std::bad_alloc&) {
        cannotRead(path, "not enough memory");
    }
}

} // namespace

void SetImageLimits()
{
    static std::once_flag once;
    // call_once sets Qt's process-wide allocation limit only the first time, even when several
    // threads arrive at once.
    std::call_once(once, [] { QImageReader::setAllocationLimit(ImageAllocationLimitMB); });
}

std::string ResolveImageName(const std::string& name, const std::string& dataDir)
{
    std::string file = name;
    // Backslashes become slashes, so Windows-style names are accepted. A name with no separator is
    // appended directly to dataDir, which therefore has to end in a separator already.
    std::replace(file.begin(), file.end(), '\\', '/');
    if (file.find('/') == std::string::npos)
        return dataDir + file;
    return file;
}

QSize MeasureImage(const std::string& path)
{
    return reading(path, [&] {
        const TImageFile file {std::filesystem::path(path)};
        // These first 4096 bytes serve both sniffing and the measurers that parse only a header;
        // the others read what they need from the file.
        const std::string head = file.head(4096);
        switch (codec::SniffFormat(head, ImageTypeOf(path))) {
        case TFormat::Jpeg:
            return codec::MeasureJpeg(file, Limits);
        case TFormat::Png:
            return codec::MeasurePng(head, Limits);
        case TFormat::Tiff:
            return codec::MeasureTiff(file, Limits);
        case TFormat::Gif:
            return codec::MeasureGif(head, Limits);
        case TFormat::Pcx:
            return codec::MeasurePcx(head, Limits);
        case TFormat::Tga:
            return codec::MeasureTga(head, Limits);
        case TFormat::Jp2:
            return codec::MeasureJpeg2000(file, false, Limits);
        case TFormat::J2k:
            return codec::MeasureJpeg2000(file, true, Limits);
        case TFormat::Raw:
            return codec::MeasureRaw(file, Limits);
        case TFormat::Heif:
            return codec::MeasureHeif(file, Limits);
        case TFormat::Qt:
        case TFormat::Unknown:
            break;
        }
        // Formats handled by Qt get the first MiB of the file for their header.
        const QSize size = codec::MeasureQt(file.head(1 << 20), Limits);
        if (size.isValid())
            return size;
        // a format that does not tell its size without decoding
        return codec::DecodeQt(file.readAll(MaxFileBytes), Limits).size();
    });
}

QImage LoadImage24(const std::string& path)
{
    return reading(path, [&] {
        const TImageFile file {std::filesystem::path(path)};
        // The whole file is read, up to MaxFileBytes, and DecodeAny sniffs it again.
        return codec::DecodeAny(file.readAll(MaxFileBytes), ImageTypeOf(path), Limits);
    });
}

// True only for extensions the program can write.
bool IsSupportedImageType(const std::string& fileName) { return static_cast<bool>(encoderFor(ImageTypeOf(fileName))); }

std::string UnsupportedOutputTypeText(const std::string& fileName)
{
    return "Unsupported output file type (" + UpperExtension(fileName) + ")";
}

void SaveImage(const QImage& image, const std::string& path, const std::atomic<bool>* stop)
{
    // Relaxed order is enough: the flag is only polled, and no other data depend on it.
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    if (stopped())
        throw EvekStopped();
    const std::string ext = ImageTypeOf(path);
    // The type is checked before the content, so an unsupported extension is reported even for an
    // empty image.
    const TEncoder encode = encoderFor(ext);
    if (!encode)
        throw EvekException("Cannot write " + path + ": unsupported image type (" + ext + ")");
    if (image.isNull())
        throw EvekException("Cannot write " + path + ": Image is empty");
    std::string bytes;
    // Encoding happens in memory before any file is touched.
    try {
        bytes = encode(image);
    } catch (const TCodecError& e) {
        throw EvekException("Cannot write " + path + ": " + e.what());
    } catch (const std::bad_alloc&) {
        throw EvekException("Cannot write " + path + ": not enough memory");
    }
    bool abandoned = false;
    // A non-empty reason from WriteFileAtomic is a failure. The callback returns "stopped" when
    // the stop flag was set during encoding, and abandoned keeps that case apart so it becomes
    // EvekStopped rather than an error message.
    const std::string why = WriteFileAtomic(std::filesystem::path(path), [&](int fd, const std::filesystem::path&) {
        // stopped while encoding: the temporary file goes, nothing is renamed
        abandoned = stopped();
        return abandoned ? std::string("stopped") : WriteAll(fd, bytes.data(), bytes.size());
    });
    if (abandoned)
        throw EvekStopped();
    if (!why.empty())
        throw EvekException("Cannot write " + path + ": " + why);
}

const std::vector<TImageFilter>& WritableImageFilters()
{
    // Built on the first call only, so a plugin that appears later is not listed.
    static const std::vector<TImageFilter> list = filters(true);
    return list;
}

const std::vector<TImageFilter>& ReadableImageFilters()
{
    static const std::vector<TImageFilter> list = filters(false);
    return list;
}

const std::vector<std::string>& WritableImageTypes()
{
    // Every extension of every written type, in table order: "tif", "tiff", "fax", and so on.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> types;
        for (const TImageType& t : imageTypes())
            if (t.encoder && qtWrites(t.qtPlugin))
                types.insert(types.end(), t.extensions.begin(), t.extensions.end());
        return types;
    }();
    return list;
}

} // namespace vek
