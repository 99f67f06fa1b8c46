// Every image type the program writes and reads: round trips, the save list,
// aliases, camera raw and HEIF files, and the refusal of damaged files.

#include "imagingtestutil.h"

#include "common/testheif.h"
#include "common/testimages.h"
#include "imaging/imagefiles.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace vek;
using vektest::ErrorText;
using vektest::FirstDifference;
using vektest::MeanDifference;
using vektest::Photo;
using vektest::RandomImage;

class ImageFormats : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    void writeBytes(const std::string& file, const std::string& bytes) const
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }

    std::string readBytes(const std::string& file) const
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string saved(const QImage& image, const std::string& name) const
    {
        SaveImage(image, path(name));
        return readBytes(path(name));
    }

    QTemporaryDir dir;
};

// The colours reduced to 6 levels each: 216 of them, which a GIF keeps.
QImage Few(const QImage& image)
{
    QImage out = image.copy();
    for (int y = 0; y < out.height(); ++y)
        for (int i = 0; i < 3 * out.width(); ++i)
            out.scanLine(y)[i] = static_cast<uchar>(out.scanLine(y)[i] / 51 * 51);
    return out;
}

QImage Qt24(const QImage& image) { return image.convertToFormat(QImage::Format_RGB888); }

// Each writable type: its file begins with its format's signature, measures
// and reads back; the lossless ones give every pixel back, the others what
// the type can hold.
TEST_F(ImageFormats, EveryWritableTypeWritesAndReadsBack)
{
    const QImage random = RandomImage(45, 31, 3), photo = Photo(64, 48, 2);
    enum Kind { Exact, Palette, Grey, Mono, Lossy };
    struct Case {
        const char* ext;
        std::string signature;
        Kind kind;
    } cases[] = {
        {"tif", std::string("II*\0", 4), Exact},
        {"tiff", std::string("II*\0", 4), Exact},
        {"fax", std::string("II*\0", 4), Mono},
        {"g3n", std::string("II*\0", 4), Mono},
        {"g3f", std::string("II*\0", 4), Mono},
        {"gif", "GIF8", Palette},
        {"jpg", "\xFF\xD8\xFF", Lossy},
        {"jpeg", "\xFF\xD8\xFF", Lossy},
        {"jpe", "\xFF\xD8\xFF", Lossy},
        {"pcx", "\x0A\x05\x01\x08", Exact},
        {"bmp", "BM", Exact},
        {"dib", "BM", Exact},
        {"rle", "BM", Exact},
        {"png", "\x89PNG", Exact},
        {"tga", std::string("\0\0\x02", 3), Exact},
        {"targa", std::string("\0\0\x02", 3), Exact},
        {"vda", std::string("\0\0\x02", 3), Exact},
        {"icb", std::string("\0\0\x02", 3), Exact},
        {"vst", std::string("\0\0\x02", 3), Exact},
        {"pix", std::string("\0\0\x02", 3), Exact},
        {"pxm", "P6", Exact},
        {"ppm", "P6", Exact},
        {"pgm", "P5", Grey},
        {"pbm", "P4", Mono},
        {"wbmp", std::string("\0\0", 2), Mono},
        {"jp2", std::string("\0\0\0\x0CjP  ", 8), Exact},
        {"j2k", "\xFF\x4F\xFF\x51", Exact},
        {"jpc", "\xFF\x4F\xFF\x51", Exact},
        {"j2c", "\xFF\x4F\xFF\x51", Exact},
        {"webp", "RIFF", Lossy},
    };
    std::set<std::string> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        covered.insert(c.ext);
        const QImage image = c.kind == Lossy ? photo : c.kind == Palette ? Few(random) : random;
        const std::string name = std::string("x.") + c.ext;
        const std::string bytes = saved(image, name);
        EXPECT_EQ(bytes.substr(0, c.signature.size()), c.signature);
        EXPECT_EQ(MeasureImage(path(name)), image.size());
        const QImage back = LoadImage24(path(name));
        ASSERT_EQ(back.size(), image.size());
        ASSERT_EQ(back.format(), QImage::Format_RGB888);
        switch (c.kind) {
        case Exact:
        case Palette:
            EXPECT_EQ(FirstDifference(back, image), "");
            break;
        case Grey:
            EXPECT_EQ(FirstDifference(back, Qt24(image.convertToFormat(QImage::Format_Grayscale8))), "");
            break;
        case Mono:
            EXPECT_EQ(FirstDifference(back, Qt24(image.convertToFormat(QImage::Format_Mono))), "");
            break;
        case Lossy:
            EXPECT_LT(MeanDifference(back, image), 4.0);
            break;
        }
    }
    // The table covers every type written.
    EXPECT_EQ(covered, std::set<std::string>(WritableImageTypes().begin(), WritableImageTypes().end()));
}

// A photograph with more than 256 colours becomes a GIF of 256 close ones.
TEST_F(ImageFormats, GifReducesAPhotographToItsPalette)
{
    const QImage photo = Photo(80, 60, 4);
    SaveImage(photo, path("p.gif"));
    EXPECT_LT(MeanDifference(LoadImage24(path("p.gif")), photo), 10.0);
}

// The save dialogs list exactly what IsSupportedImageType accepts, in the
// order of the program's filter, and all of it under "All graphics".
TEST_F(ImageFormats, TheSaveListAndIsSupportedImageTypeAgree)
{
    const auto& filters = WritableImageFilters();
    ASSERT_FALSE(filters.empty());
    EXPECT_EQ(filters[0].first, "All graphics");
    std::vector<std::string> labels;
    std::string all;
    for (size_t i = 1; i < filters.size(); ++i) {
        labels.push_back(filters[i].first);
        all += (all.empty() ? "" : ";") + filters[i].second;
    }
    EXPECT_EQ(filters[0].second, all);
    EXPECT_EQ(labels,
        (std::vector<std::string> {"TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)", "GIF files (GIF)",
            "JPEG Bitmap (JPG;JPEG;JPE)", "PaintBrush (PCX)", "Windows Bitmap (BMP;DIB;RLE)",
            "Portable Network Graphics (PNG)", "Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)",
            "Portable Pixmap, GrayMap, BitMap (PXM;PPM;PGM;PBM)", "Wireless Bitmap (WBMP)", "JPEG2000 (JP2)",
            "JPEG2000 Code Stream (J2K;JPC;J2C)", "WebP (WEBP)"}));
    std::vector<std::string> listed;
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        listed.push_back(all.substr(start + 2, end - start - 2)); // without "*."
        start = end + 1;
    }
    EXPECT_EQ(listed, WritableImageTypes());
    for (const std::string& ext : listed) {
        EXPECT_TRUE(IsSupportedImageType("x." + ext)) << ext;
        std::string upper = ext;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(IsSupportedImageType("x." + upper)) << upper;
    }
    // Read, never written: camera raw files, HEIF; metafiles hold no raster.
    for (const char* ext : {"dng", "cr2", "crw", "dcr", "mrw", "nef", "heic", "heif", "wmf", "emf", "xyz"})
        EXPECT_FALSE(IsSupportedImageType(std::string("x.") + ext)) << ext;
    EXPECT_EQ(ErrorText([&] { SaveImage(RandomImage(4, 4, 1), path("x.nef")); }),
        "Cannot write " + path("x.nef") + ": unsupported image type (nef)");
    // The open dialogs offer what is read, raw files and HEIF included.
    const std::string readable = ReadableImageFilters()[0].second;
    for (const char* pattern : {"*.dng", "*.nef", "*.heic", "*.jp2", "*.pcx", "*.tga", "*.g3f"})
        EXPECT_NE(readable.find(pattern), std::string::npos) << pattern;
    EXPECT_EQ(readable.find("*.wmf"), std::string::npos);
}

// The content decides, not the name: a PNG called .jpg, a JPEG called .tga.
TEST_F(ImageFormats, TheContentDecidesOverTheExtension)
{
    const QImage image = RandomImage(20, 10, 7);
    SaveImage(image, path("a.png"));
    std::filesystem::rename(path("a.png"), path("a.jpg"));
    EXPECT_EQ(FirstDifference(LoadImage24(path("a.jpg")), image), "");
    SaveImage(image, path("b.jpg"));
    const QImage jpeg = LoadImage24(path("b.jpg"));
    std::filesystem::rename(path("b.jpg"), path("b.tga"));
    EXPECT_EQ(MeasureImage(path("b.tga")), image.size());
    EXPECT_EQ(FirstDifference(LoadImage24(path("b.tga")), jpeg), "");
}

// PNG and TIFF files of every kind give the pixels Qt gave them before.
TEST_F(ImageFormats, LosslessKindsKeepTheirPixels)
{
    const QImage base = RandomImage(37, 23, 9);
    QImage alpha = base.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width(); ++x)
            alpha.setPixel(x, y, (alpha.pixel(x, y) & 0x00FFFFFF) | static_cast<unsigned>((x * 7 + y) % 256) << 24);
    const QImage kinds[] = {
        base.convertToFormat(QImage::Format_Grayscale8),
        base.convertToFormat(QImage::Format_Grayscale16),
        base.convertToFormat(QImage::Format_Indexed8),
        base.convertToFormat(QImage::Format_Mono),
        base.convertToFormat(QImage::Format_RGBX64),
        alpha,
        alpha.convertToFormat(QImage::Format_RGBA64),
    };
    for (const char* format : {"png", "tiff"}) {
        int k = 0;
        for (const QImage& kind : kinds) {
            SCOPED_TRACE(std::string(format) + " kind " + std::to_string(k));
            const std::string name = "k" + std::to_string(k++) + "." + format;
            ASSERT_TRUE(kind.save(QString::fromStdString(path(name)), format));
            const QImage before = Qt24(QImage(QString::fromStdString(path(name))));
            EXPECT_EQ(FirstDifference(LoadImage24(path(name)), before), "");
        }
    }
}

// A DNG written from a known mosaic: full size on the sensor's grid, the
// orientation flag not applied (landmarks are digitised on the stored
// pixels), colours in place.
TEST_F(ImageFormats, CameraRawFilesStayOnTheSensorGrid)
{
    // Left half red, right half green, the top quarter brighter.
    const int w = 64, h = 40;
    QImage scene(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int level = y < h / 4 ? 230 : 120;
            scene.setPixelColor(x, y, x < w / 2 ? QColor(level, 20, 20) : QColor(20, level, 20));
        }
    for (int orientation : {1, 6, 8, 3}) {
        SCOPED_TRACE(orientation);
        const std::string name = "o" + std::to_string(orientation) + ".dng";
        writeBytes(path(name), vektest::Dng(vektest::Mosaic(scene), w, h, orientation));
        EXPECT_EQ(MeasureImage(path(name)), QSize(w, h));
        const QImage raw = LoadImage24(path(name));
        ASSERT_EQ(raw.size(), QSize(w, h));
        const QColor topLeft = raw.pixelColor(8, 3), bottomLeft = raw.pixelColor(8, h - 5),
                     bottomRight = raw.pixelColor(w - 8, h - 5);
        EXPECT_GT(topLeft.red(), bottomLeft.red() + 20);
        EXPECT_GT(bottomLeft.red(), bottomLeft.green() + 40);
        EXPECT_GT(bottomRight.green(), bottomRight.red() + 40);
    }
}

// Damaged and hostile files are refused with their name and the decoder's
// reason, before a full-size allocation, and nothing reaches standard error.
TEST_F(ImageFormats, DamagedFilesAreRefusedWithTheDecodersReason)
{
    const QImage photo = Photo(96, 64, 5);
    const std::string jpeg = saved(photo, "ok.jpg");
    // A restart marker where none belongs: the entropy-coded data are corrupt.
    std::string flipped = jpeg;
    flipped.replace(jpeg.size() / 2, 2, "\xFF\xD5");
    // A header that claims 11000 x 11000 pixels over a few hundred bytes.
    const size_t sos = jpeg.find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    std::string bomb = jpeg.substr(0, sos + 200);
    const size_t sof = bomb.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    bomb[sof + 5] = bomb[sof + 7] = static_cast<char>(11000 >> 8);
    bomb[sof + 6] = bomb[sof + 8] = static_cast<char>(11000 & 0xFF);
    bomb += "\xFF\xD9";
    // A BMP header of 11000 x 11000 pixels of 24 bits over a few bytes.
    std::string bmp = "BM" + std::string(52, '\0');
    const auto put32 = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + size_t(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(10, 54);
    put32(14, 40);
    put32(18, 11000);
    put32(22, 11000);
    bmp[26] = 1;
    bmp[28] = 24;
    bmp += std::string(100, '\x7F');
    const std::string png = saved(photo, "ok.png");
    std::string badCrc = png;
    badCrc[40] = static_cast<char>(badCrc[40] ^ 1);
    const std::string tiff = saved(photo, "ok.tif");
    const std::string gif = saved(Few(photo), "ok.gif");
    const std::string pcx = saved(photo, "ok.pcx");
    const std::string tga = saved(photo, "ok.tga");
    const std::string jp2 = saved(photo, "ok.jp2");
    const std::string dng = vektest::Dng(vektest::Mosaic(photo), 96, 64, 1);
    const std::string heif = vektest::Heif(photo);
    struct Case {
        std::string name, bytes, reason;
    } cases[] = {
        {"cut.jpg", jpeg.substr(0, jpeg.size() * 6 / 10), "Premature end of JPEG file"},
        {"cut-ended.jpg", jpeg.substr(0, jpeg.size() * 6 / 10) + "\xFF\xD9", "Corrupt JPEG data"},
        {"flipped.jpg", flipped, "Corrupt JPEG data"},
        {"bomb.jpg", bomb, "the file is too short for its 11000 x 11000 pixels (truncated or corrupt)"},
        {"bomb.bmp", bmp, "the file is too short for its 11000 x 11000 pixels"},
        {"bomb.ppm", "P6\n11000 11000\n255\n" + std::string(100, '\x7F'),
            "the file is too short for its 11000 x 11000"},
        {"cut.png", png.substr(0, png.size() / 2), "the PNG data are damaged"},
        {"crc.png", badCrc, "the PNG data are damaged"},
        {"cut.tif", tiff.substr(0, tiff.size() / 2), "TIFF"},
        {"cut.gif", gif.substr(0, gif.size() / 2), "the GIF data are damaged"},
        {"cut.pcx", pcx.substr(0, pcx.size() * 9 / 10), "the PCX data end before the image does"},
        {"cut.tga", tga.substr(0, tga.size() / 2), "the file is too short for its 96 x 64 pixels"},
        {"cut.jp2", jp2.substr(0, jp2.size() / 2), ""},
        {"cut.dng", dng.substr(0, dng.size() * 3 / 4), "the raw data end before the image does"},
        {"cut.heic", heif.substr(0, heif.size() / 2), "the HEIF data are damaged"},
        {"text.pcx", std::string(200, 'x'), "Unsupported image format"},
    };
    // the decoders' own lines go into the message, not onto standard error
    ::testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(c.name), c.bytes);
        const auto start = std::chrono::steady_clock::now();
        const std::string error = ErrorText([&] { LoadImage24(path(c.name)); });
        EXPECT_EQ(error.substr(0, 18 + path(c.name).size() + 2), "Cannot read image " + path(c.name) + ": ");
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)); // no full decode of a bomb
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// What is not a regular file is refused without being opened for reading (a
// named pipe would block), and names that are not UTF-8 work throughout.
TEST_F(ImageFormats, FileNamesAsTheFileSystemHasThem)
{
    ASSERT_EQ(::mkfifo(path("pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(ErrorText([&] { LoadImage24(path("pipe.png")); }),
        "Cannot read image " + path("pipe.png") + ": it is not a regular file");
    EXPECT_EQ(ErrorText([&] { MeasureImage(path("pipe.png")); }),
        "Cannot read image " + path("pipe.png") + ": it is not a regular file");
    std::filesystem::create_directory(path("folder.png"));
    EXPECT_EQ(ErrorText([&] { LoadImage24(path("folder.png")); }),
        "Cannot read image " + path("folder.png") + ": it is a folder");
    std::filesystem::remove(path("pipe.png"));

    const QImage image = RandomImage(12, 9, 3);
    const std::string latin1 = path("fish\xE9.png");
    SaveImage(image, latin1);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(latin1)));
    EXPECT_EQ(MeasureImage(latin1), image.size());
    EXPECT_EQ(FirstDifference(LoadImage24(latin1), image), "");
    std::filesystem::remove(std::filesystem::path(latin1)); // beyond QTemporaryDir, which names files in UTF-8
}

// HEIF from libheif's own encoder reads back close to the picture coded.
TEST_F(ImageFormats, HeifPhotographsRead)
{
    const QImage photo = Photo(128, 96, 8);
    writeBytes(path("p.heic"), vektest::Heif(photo));
    EXPECT_EQ(MeasureImage(path("p.heic")), photo.size());
    const QImage back = LoadImage24(path("p.heic"));
    ASSERT_EQ(back.size(), photo.size());
    EXPECT_LT(MeanDifference(back, photo), 6.0);
}

} // namespace

// The image's text goes into the PNG file as text chunks that readers show;
// keys PNG cannot hold are left out, and an image without text has none.
TEST_F(ImageFormats, PngCarriesTheImagesText)
{
    QImage image = RandomImage(6, 4, 3);
    SaveImage(image, path("plain.png"));
    image.setText(QStringLiteral("Standard deviation per grey level"), QStringLiteral("0.25"));
    image.setText(QStringLiteral("Specimen"), QStringLiteral("Fisch \u00fc \u2713"));
    image.setText(QStringLiteral(" bad key"), QStringLiteral("x"));
    SaveImage(image, path("text.png"));
    const QImage back(QString::fromStdString(path("text.png")));
    EXPECT_EQ(back.text(QStringLiteral("Standard deviation per grey level")), QStringLiteral("0.25"));
    EXPECT_EQ(back.text(QStringLiteral("Specimen")), QStringLiteral("Fisch \u00fc \u2713"));
    EXPECT_EQ(back.textKeys().size(), 2);
    EXPECT_EQ(FirstDifference(LoadImage24(path("text.png")), image), "");
    EXPECT_TRUE(QImage(QString::fromStdString(path("plain.png"))).textKeys().isEmpty());
}
