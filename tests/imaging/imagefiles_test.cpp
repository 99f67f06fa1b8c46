/*
 * Tests the image file helpers: name resolution, measuring, loading to 24-bit RGB, type checks and
 * saving. Each test works on files in its own temporary folder. The fixture builds paths in that
 * folder, writes raw bytes, and encodes images in memory with Qt, so results can be compared with
 * Qt's own encoding or decoding. It also lets tests craft truncated or hostile files. Errors are
 * read through ErrorText and take the form "Cannot read image <path>: reason" or "Cannot write
 * <path>: reason".
 */
#include "imagingtestutil.h"

#include "imaging/imagefiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace vek;
using vektest::ErrorText;
using vektest::FirstDifference;
using vektest::RandomImage;

// gtest builds a new fixture for each test, so dir is a fresh QTemporaryDir that is removed with
// its contents when the test ends.
class ImageFiles : public ::testing::Test {
protected:
    std::string path(const char* name) const
    {
        // QTemporaryDir::path has no trailing separator, so the '/' is added here.
        return (dir.path() + QLatin1Char('/') + QLatin1String(name)).toStdString();
    }

    void writeBytes(const std::string& file, const QByteArray& bytes) const
    {
        QFile f(QString::fromStdString(file));
        // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
        // even if the file could not be opened.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Quality 80 is the setting SaveImage's JPEG output is compared against in
    // SaveWritesTheFormatOfTheExtension.
    static QByteArray encode(const QImage& image, const char* format, bool progressive = false)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(80);
        writer.setProgressiveScanWrite(progressive);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(writer.write(image));
        return bytes;
    }

    // The start of a PNG file whose header declares width x height pixels.
    static QByteArray pngHeader(quint32 width, quint32 height)
    {
        // Width and height go into the IHDR data as big-endian 32-bit values, most significant
        // byte first.
        QByteArray chunk("IHDR");
        for (quint32 v : {width, height})
            for (int shift = 24; shift >= 0; shift -= 8)
                chunk.append(char((v >> shift) & 0xFF));
        chunk.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
        // The CRC-32 covers the chunk type and data, as PNG requires, so a reader accepts the
        // header and reaches the size check. The term 0 - (crc & 1) is all ones only when the low
        // bit is set, so the polynomial is XORed in only then.
        quint32 crc = 0xFFFFFFFF;
        for (char c : chunk) {
            crc ^= static_cast<unsigned char>(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
        crc ^= 0xFFFFFFFF;
        // After the signature comes the IHDR length, 13 bytes of data.
        QByteArray b("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
        b.append(chunk);
        for (int shift = 24; shift >= 0; shift -= 8)
            b.append(char((crc >> shift) & 0xFF));
        b.append("\x00\x00\x00\x10IDAT", 8); // the pixel data would follow
        // Only a short IDAT follows, far too few bytes for 100000 x 100000 pixels.
        b.append(20, '\0');
        return b;
    }

    QTemporaryDir dir;
};

TEST_F(ImageFiles, ResolveImageName)
{
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"spec1.jpg", "/data/set/spec1.jpg"}, // bare name: in the data folder
        {"img/a.jpg", "img/a.jpg"}, // with a folder: as given
        {"img\\a.jpg", "img/a.jpg"}, // written on Windows
        {"/photos/a.jpg", "/photos/a.jpg"}, // absolute
        {"C:\\photos\\a.jpg", "C:/photos/a.jpg"},
    };
    // A bare name gets the data folder prefixed. A name with any folder keeps it, with backslashes
    // turned into '/'.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveImageName(c.name, "/data/set/"), c.expected) << c.name;
}

TEST_F(ImageFiles, MeasureAndLoadRoundTrip)
{
    const QImage image = RandomImage(33, 21, 4);
    // All three formats are lossless, so the loaded pixels must equal the original exactly.
    for (const char* name : {"a.png", "a.bmp", "a.tif"}) {
        ASSERT_TRUE(image.save(QString::fromStdString(path(name))));
        EXPECT_EQ(MeasureImage(path(name)), QSize(33, 21)) << name;
        const QImage loaded = LoadImage24(path(name));
        EXPECT_EQ(loaded.format(), QImage::Format_RGB888);
        EXPECT_EQ(FirstDifference(loaded, image), "") << name;
    }
    // A grey-scale image comes back as 24 bits.
    ASSERT_TRUE(image.convertToFormat(QImage::Format_Grayscale8).save(QString::fromStdString(path("g.png"))));
    EXPECT_EQ(LoadImage24(path("g.png")).format(), QImage::Format_RGB888);
}

// Whole JPEG files load as Qt decodes them, whether progressive or followed
// by bytes after their end; one cut short is an error.
TEST_F(ImageFiles, JpegStreams)
{
    const QImage image = RandomImage(120, 90, 5);
    const QByteArray baseline = encode(image, "jpeg");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"baseline.jpg", baseline, true},
        {"progressive.jpg", encode(image, "jpeg", true), true},
        {"trailing.jpg", baseline + QByteArray(100, '\xff') + "tail", true},
        {"cut.jpg", baseline.left(baseline.size() * 6 / 10), false},
        {"noend.jpg", baseline.left(baseline.size() - 2), false},
        {"header.jpg", baseline.left(300), false},
    };
    for (const Case& c : cases) {
        writeBytes(path(c.name), c.bytes);
        if (c.whole) {
            // Whole files must match Qt's own decoding converted to RGB888, so trailing bytes and
            // progressive scans change nothing.
            EXPECT_EQ(FirstDifference(
                          LoadImage24(path(c.name)), QImage::fromData(c.bytes).convertToFormat(QImage::Format_RGB888)),
                "")
                << c.name;
        } else {
            EXPECT_EQ(ErrorText([&] { LoadImage24(path(c.name)); }),
                "Cannot read image " + path(c.name) + ": Premature end of JPEG file")
                << c.name;
        }
    }
}

TEST_F(ImageFiles, UnreadableFilesNameTheFileAndTheReason)
{
    writeBytes(path("text.jpg"), "not an image at all\n");
    // 100000 x 100000 is 10^10 pixels, far beyond 134 megapixels, so even MeasureImage refuses it
    // from the header alone.
    writeBytes(path("huge.png"), pngHeader(100000, 100000));
    const QByteArray png = encode(RandomImage(64, 64, 6), "png");
    // Half a PNG keeps its header, so MeasureImage still gives 64 x 64 while loading fails.
    writeBytes(path("cut.png"), png.left(png.size() / 2));
    const std::string huge = "Cannot read image " + path("huge.png")
        + ": its size of 100000 x 100000 pixels is beyond the limit of 134 megapixels";
    struct Case {
        const char* name;
        std::string measure; // "" when the header is readable
        std::string load;
    } cases[] = {
        {"missing.png", "File not found", "File not found"},
        {"text.jpg", "Unsupported image format", "Unsupported image format"},
        {"huge.png", huge, huge},
        {"cut.png", "", "the PNG data are damaged (end of stream)"},
    };
    for (const Case& c : cases) {
        const std::string prefix = "Cannot read image " + path(c.name) + ": ";
        // The huge case already holds a full message starting with "Cannot". Other reasons get the
        // path prefix.
        auto full = [&](const std::string& reason) { return reason.starts_with("Cannot") ? reason : prefix + reason; };
        if (c.measure.empty())
            EXPECT_EQ(MeasureImage(path(c.name)), QSize(64, 64));
        else
            EXPECT_EQ(ErrorText([&] { MeasureImage(path(c.name)); }), full(c.measure));
        EXPECT_EQ(ErrorText([&] { LoadImage24(path(c.name)); }), full(c.load));
    }
}

// A 45-megapixel photograph, beyond Qt's default allocation limit, loads.
TEST_F(ImageFiles, LargePhotographLoads)
{
    QImage image(8256, 5504, QImage::Format_RGB888);
    for (int r = 0; r < image.height(); ++r)
        std::memset(image.scanLine(r), r & 0xFF, static_cast<size_t>(image.bytesPerLine()));
    QImageWriter writer(QString::fromStdString(path("big.jpg")), "jpeg");
    writer.setQuality(50);
    ASSERT_TRUE(writer.write(image));
    // Drops the roughly 136 MB source (8256 x 5504 x 3 bytes) before loading, so two full-size
    // images are not held at once.
    image = QImage();
    EXPECT_EQ(MeasureImage(path("big.jpg")), QSize(8256, 5504));
    const QImage loaded = LoadImage24(path("big.jpg"));
    EXPECT_EQ(loaded.size(), QSize(8256, 5504));
    EXPECT_EQ(loaded.format(), QImage::Format_RGB888);
}

TEST_F(ImageFiles, IsSupportedImageType)
{
    // Extensions match regardless of case, and a dot in a folder name does not count.
    for (const char* name : {"x.png", "x.jpg", "x.JPEG", "x.tif", "x.tiff", "x.bmp", "dir.d/x.Png"})
        EXPECT_TRUE(IsSupportedImageType(name)) << name;
    // The extension must belong to the file name itself, with either separator. An empty extension
    // or an empty name is refused.
    for (const char* name : {"x.xyz", "a", "x.", "dir.png/x", "dir.png\\x", ""})
        EXPECT_FALSE(IsSupportedImageType(name)) << name;
    EXPECT_EQ(UnsupportedOutputTypeText("dir.d/unw.xyz"), "Unsupported output file type (.XYZ)");
}

TEST_F(ImageFiles, SaveWritesTheFormatOfTheExtension)
{
    const QImage image = RandomImage(40, 30, 8);
    SaveImage(image, path("x.png"));
    EXPECT_EQ(FirstDifference(LoadImage24(path("x.png")), image), "");
    // JPEG with quality 80: the bytes Qt writes with that quality.
    SaveImage(image, path("x.JPG"));
    QFile jpg(QString::fromStdString(path("x.JPG")));
    ASSERT_TRUE(jpg.open(QIODevice::ReadOnly));
    EXPECT_EQ(jpg.readAll(), encode(image, "jpeg"));
    EXPECT_EQ(QImageReader(QString::fromStdString(path("x.JPG"))).format(), "jpeg");
}

TEST_F(ImageFiles, FailedSaveLeavesTheFileIntact)
{
    writeBytes(path("keep.png"), "old contents");
    writeBytes(path("plain"), "a file, not a folder");
    EXPECT_EQ(ErrorText([&] { SaveImage(QImage(), path("keep.png")); }),
        "Cannot write " + path("keep.png") + ": Image is empty");
    const std::string inFile = path("plain") + "/x.png";
    // The operating system's reason varies, so only the prefix is compared: 13 characters for
    // "Cannot write ", the path, and 2 for ": ".
    EXPECT_EQ(ErrorText([&] { SaveImage(RandomImage(4, 4, 1), inFile); }).substr(0, 13 + inFile.size() + 2),
        "Cannot write " + inFile + ": ");
    EXPECT_EQ(ErrorText([&] { SaveImage(RandomImage(4, 4, 1), path("x.xyz")); }),
        "Cannot write " + path("x.xyz") + ": unsupported image type (xyz)");
    QFile kept(QString::fromStdString(path("keep.png")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old contents");
    // The two files are keep.png and plain; no partial or temporary file from the failed saves
    // remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary left
}

} // namespace
