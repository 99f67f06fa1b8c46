// The photograph checks of the study check on generated studies with planted
// faults, and the EXIF orientation read from file headers.

#include "imagingtestutil.h"

#include "common/recordingprogress.h"
#include "common/studycheckutil.h"
#include "common/studygen.h"
#include "imaging/exif.h"
#include "imaging/photocheck.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <sstream>

namespace {

using namespace vek;
using namespace vektest;

// ---- file bytes ----

QByteArray u16(int v, bool little)
{
    // Splits the value into its low and high byte and puts the low byte first only for
    // little-endian; for example, 42 big-endian gives the bytes 00 2A.
    const char lo = char(v & 0xFF), hi = char((v >> 8) & 0xFF);
    QByteArray b;
    return little ? b.append(lo).append(hi) : b.append(hi).append(lo);
}

// Built from two 16-bit halves whose order follows the byte order, so 8 little-endian gives 08 00
// 00 00 and big-endian gives 00 00 00 08.
QByteArray u32(quint32 v, bool little)
{
    return little ? u16(int(v & 0xFFFF), true) + u16(int(v >> 16), true)
                  : u16(int(v >> 16), false) + u16(int(v & 0xFFFF), false);
}

// A TIFF structure whose first directory holds a camera make and the
// orientation (of the given type: 3 SHORT, 4 LONG).
QByteArray Tiff(int orientation, bool little, int type = 3)
{
    // Layout: byte-order mark, 42, then offset 8 so the directory starts right after the 8-byte
    // header. Next come an entry count of 2 and two 12-byte entries (tag, type, count, four-byte
    // value field), then a zero next-directory offset, 38 bytes in all. The make entry is ASCII
    // (type 2) with count 4, so "Cam" and its terminating zero fit inside the value field.
    QByteArray t = little ? QByteArray("II") : QByteArray("MM");
    t += u16(42, little) + u32(8, little) + u16(2, little);
    t += u16(0x010F, little) + u16(2, little) + u32(4, little) + QByteArray("Cam", 4);
    t += u16(0x0112, little) + u16(type, little) + u32(1, little);
    // A SHORT fills only the first two bytes of the four-byte value field, so two zero bytes pad
    // it; a LONG fills all four.
    t += type == 3 ? u16(orientation, little) + QByteArray(2, '\0') : u32(quint32(orientation), little);
    t += u32(0, little);
    return t;
}

QByteArray Segment(char marker, const QByteArray& payload)
{
    // The big-endian length counts its own two bytes plus the payload but not the marker, so a
    // 10-byte payload gives the length 12.
    return QByteArray("\xFF", 1).append(marker) + u16(int(payload.size()) + 2, false) + payload;
}

// EXPECT_TRUE only records a failed write; the bytes written so far are still returned, and the
// test goes on.
QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// A JPEG file with the given segments put right after its start marker.
QByteArray JpegWith(const QImage& image, const QByteArray& segments)
{
    // The first two bytes are the start-of-image marker, so the planted segments come before every
    // segment the encoder wrote.
    const QByteArray jpeg = Encode(image, "jpeg");
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// The six-byte identifier "Exif" with two zero bytes comes before the TIFF structure inside the
// APP1 payload.
QByteArray ExifApp1(const QByteArray& tiff) { return Segment('\xE1', QByteArray("Exif\0\0", 6) + tiff); }

QByteArray PngWithChunk(const QByteArray& type, const QByteArray& data)
{
    // A chunk is a big-endian length, the type, the data, then four zero bytes where the CRC
    // belongs.
    const QByteArray png = Encode(QImage(4, 4, QImage::Format_RGB888), "png");
    // after the signature and the IHDR chunk (8 + 25 bytes); the check reads no CRC
    return png.left(33) + u32(quint32(data.size()), false) + type + data + QByteArray(4, '\0') + png.mid(33);
}

QByteArray Webp(const QByteArray& exifChunkData)
{
    // RIFF sizes are little-endian; the 3-byte VP8 chunk is followed by a pad byte, so the reader
    // has to skip 4 bytes to reach the EXIF chunk. The RIFF size counts "WEBP" plus the chunks,
    // hence the +4.
    QByteArray chunks = QByteArray("VP8 ") + u32(3, true) + QByteArray("abc\0", 4); // odd size: padded
    chunks += QByteArray("EXIF") + u32(quint32(exifChunkData.size()), true) + exifChunkData;
    return QByteArray("RIFF") + u32(quint32(chunks.size() + 4), true) + "WEBP" + chunks;
}

TEST(ExifOrientation, ReadFromTheHeaderOfEachFormat)
{
    const QImage image = RandomImage(8, 8, 1);
    // A second APP1 segment with a different identifier, which the reader has to step over to
    // reach the EXIF segment after it.
    const QByteArray xmp = Segment('\xE1', QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34));
    const QByteArray tiff6 = Tiff(6, false);
    struct Case {
        const char* name;
        QByteArray bytes;
        int expected;
    };
    // An expected 0 means no orientation was found. In the damaged cases the directory offset or
    // entry count is changed in place, for example offset 2 points back into the 8-byte header,
    // and a segment length of 0 is below the 2 bytes the length field itself takes. The "text"
    // case starts with a valid little-endian TIFF mark but its directory offset, taken from the
    // next four text bytes, lies far beyond its 22 bytes.
    const Case cases[] = {
        {"JPEG big-endian", JpegWith(image, ExifApp1(tiff6)), 6},
        {"JPEG little-endian", JpegWith(image, ExifApp1(Tiff(8, true))), 8},
        {"JPEG LONG value", JpegWith(image, ExifApp1(Tiff(3, true, 4))), 3},
        {"JPEG after JFIF and XMP", JpegWith(image, Segment('\xE0', "JFIF\0") + xmp + ExifApp1(tiff6)), 6},
        {"JPEG normal", JpegWith(image, ExifApp1(Tiff(1, false))), 1},
        {"JPEG without EXIF", Encode(image, "jpeg"), 0},
        {"JPEG EXIF after the scan", Encode(image, "jpeg") + ExifApp1(tiff6), 0},
        {"PNG eXIf", PngWithChunk("eXIf", Tiff(3, false)), 3},
        {"PNG eXIf named Exif", PngWithChunk("eXIf", QByteArray("Exif\0\0", 6) + Tiff(7, true)), 7},
        {"PNG without EXIF", Encode(image, "png"), 0},
        {"WebP EXIF after the image", Webp(Tiff(5, true)), 5},
        {"TIFF file", Tiff(2, true) + QByteArray(100, 'x'), 2},
        // damaged headers
        {"APP1 cut short", JpegWith(image, ExifApp1(tiff6)).left(30), 0},
        {"APP1 shorter than its name", JpegWith(image, Segment('\xE1', "Exi")), 0},
        {"directory beyond the APP1 segment",
            JpegWith(image, ExifApp1(tiff6.left(4) + u32(5000, false) + tiff6.mid(8))), 0},
        {"directory inside the header", JpegWith(image, ExifApp1(tiff6.left(4) + u32(2, false) + tiff6.mid(8))), 0},
        {"directory count beyond the segment",
            JpegWith(image, ExifApp1(tiff6.left(8) + u16(60000, false) + tiff6.mid(10))), 0},
        {"not 42", JpegWith(image, ExifApp1(tiff6.left(2) + u16(43, false) + tiff6.mid(4))), 0},
        {"segment length 0", QByteArray("\xFF\xD8\xFF\xE1\x00\x00", 6) + tiff6, 0},
        {"PNG chunk length beyond 2^31",
            QByteArray("\x89PNG\r\n\x1a\n\xff\xff\xff\xff"
                       "eXIf",
                16)
                + tiff6,
            0},
        {"WebP chunk larger than the file", Webp(Tiff(5, true)).left(30), 0},
        {"empty", QByteArray(), 0},
        {"text", QByteArray("II*\0 not a TIFF at all", 22), 0},
    };
    // The name is streamed after the check so a failure shows which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(ExifOrientationOfBytes(std::string_view(c.bytes.constData(), size_t(c.bytes.size()))), c.expected)
            << c.name;
}

// ---- a study of photographs with planted faults ----

constexpr int W = 160, H = 120;

// The fault planted in one specimen; None writes a plain PNG with sound landmarks.
enum class Plant { None, Scaled, Mirrored, Swapped, Outside, Exif6, Exif1, PlainJpeg, Missing, Unreadable, NoName };

class PhotoCheck : public ::testing::Test {
protected:
    // Ends with a slash so that photograph names can be appended directly.
    std::string dataDir() const { return dir.path().toStdString() + "/"; }

    // ASSERT_TRUE in a void helper returns only from this helper, not from the test that called
    // it.
    void write(const std::string& name, const QByteArray& bytes) const
    {
        QFile f(QString::fromStdString(dataDir() + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Specimens about the photograph's middle, landmark 10 near its right
    // edge, turned by a few degrees and sized within 3 %; with the fault
    // of each specimen planted.
    TdataList study(const std::vector<Plant>& plants, unsigned seed) const
    {
        // A fixed seed makes each study repeat exactly. The mean shape has nine landmarks within
        // ±0.8 by ±0.6 and landmark 10 at (0.85, 0).
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-1, 1);
        Points mean;
        for (int i = 0; i < 9; ++i)
            mean.push_back({0.8 * u(rng), 0.6 * u(rng)});
        mean.push_back({0.85, 0});
        // With a scale near 80 about the centre (80, 60), landmark 10 lands near x 148, inside the
        // 160-pixel width.
        TdataList data;
        // One plain photograph that every specimen copies before its fault is planted.
        const QImage plain = [] {
            QImage image(W, H, QImage::Format_RGB888);
            image.fill(Qt::darkGreen);
            return image;
        }();
        for (size_t k = 0; k < plants.size(); ++k) {
            const Plant plant = plants[k];
            Points p = Place(Vary(mean, 0.01, rng), 0.05 * u(rng), 80 * (1 + 0.03 * u(rng)), W / 2.0, H / 2.0);
            QImage photo = plain;
            // Specimen numbers are 1-based, so the file of specimen k + 1 is "s<k+1>.png"; the
            // JPEG plants change the extension.
            std::string name = "s" + std::to_string(k + 1) + ".png";
            QByteArray bytes;
            switch (plant) {
            // The photograph becomes 200 x 150 and its landmarks grow with it, so only the pixel
            // size is at fault.
            case Plant::Scaled: // the photograph and its landmarks
                photo = plain.scaled(W * 5 / 4, H * 5 / 4);
                for (auto& q : p)
                    q = {q[0] * 1.25, q[1] * 1.25};
                break;
            // mirrored(false, true) flips top to bottom; reflecting each y by H keeps the
            // landmarks on the same picture content while the configuration itself becomes
            // mirrored.
            case Plant::Mirrored:
                photo = plain.mirrored(false, true);
                for (auto& q : p)
                    q[1] = H - q[1];
                break;
            case Plant::Swapped:
                p = Swap(p, 3, 4);
                break;
            // x 164 lies 4 pixels beyond the 160-pixel width, which gives the expected reason
            // "landmark 10 at (164.0, ".
            case Plant::Outside:
                p[9][0] = W + 4;
                break;
            // Orientation 6 turns the picture, orientation 1 is normal and PlainJpeg has no EXIF
            // at all; only the first is expected to be flagged.
            case Plant::Exif6:
            case Plant::Exif1:
            case Plant::PlainJpeg:
                name = "s" + std::to_string(k + 1) + ".jpg";
                bytes = plant == Plant::PlainJpeg
                    ? Encode(photo, "jpeg")
                    : JpegWith(photo, ExifApp1(Tiff(plant == Plant::Exif6 ? 6 : 1, true)));
                break;
            case Plant::Unreadable:
                // Text saved under a .png name, so the file exists but cannot be decoded.
                bytes = "not a photograph\n";
                break;
            default:
                break;
            }
            // Missing keeps the photograph's name but writes no file; NoName writes no file and
            // names none.
            if (plant != Plant::Missing && plant != Plant::NoName)
                write(name, bytes.isEmpty() ? Encode(photo, "png") : bytes);
            auto s = TSpecimen::fromPoints(p);
            s->Centroids();
            s->setID("specimen " + std::to_string(k + 1));
            if (plant != Plant::NoName)
                s->setImageFn(name);
            data.Add(std::move(s));
        }
        return data;
    }

    // Removed with the fixture, so each test starts from an empty folder.
    QTemporaryDir dir;
};

using vektest::Describe;
using vektest::Flags;

// Exactly the planted specimens are flagged, each for what was planted.
TEST_F(PhotoCheck, FlagsExactlyThePlantedFaults)
{
    // reasonHas must occur in every flag of that specimen; the empty string matches anything.
    struct Expect {
        Plant plant;
        std::set<TCheckFlagKind> flags;
        const char* reasonHas;
    };
    using K = TCheckFlagKind;
    // Keys are 1-based specimen numbers. 160 x 5 / 4 = 200 and 120 x 5 / 4 = 150. Specimens 10 to
    // 12 have no readable photograph, which leaves 17, and all but the scaled one are 160 x 120,
    // hence 16 of 17. Specimen 12 is the only one of 20 without a name, hence 19 others.
    const std::map<int, Expect> planted = {
        {2, {Plant::Scaled, {K::PhotoSize}, "photograph is 200 x 150 pixels; 16 of 17 photographs are 160 x 120"}},
        {3, {Plant::Mirrored, {K::Reflected}, "when the specimen is mirrored"}},
        {5, {Plant::Swapped, {K::SwappedLandmarks}, "landmarks 3 and 4 swapped?"}},
        {6, {Plant::Outside, {K::LandmarkOutside}, "landmark 10 at (164.0, "}},
        {7, {Plant::Exif6, {K::ExifOrientation}, "EXIF orientation 6: viewers show the photograph turned 90 degrees"}},
        {8, {Plant::Exif1, {}, ""}},
        {9, {Plant::PlainJpeg, {}, ""}},
        {10, {Plant::Missing, {K::PhotoMissing}, "s10.png not found"}},
        {11, {Plant::Unreadable, {K::PhotoUnreadable}, "Cannot read image "}},
        {12, {Plant::NoName, {K::PhotoMissing}, "the specimen names no photograph, while 19 others do"}},
    };
    // Twenty specimens, sound except the planted ones.
    std::vector<Plant> plants(20, Plant::None);
    for (const auto& [number, e] : planted)
        plants[size_t(number - 1)] = e.plant;
    const TdataList data = study(plants, 5);

    TRecordingProgress recorded;
    const TStudyCheck check = CheckStudy(data, nullptr, dataDir(), recorded);
    const std::vector<int>& progress = recorded.percents;
    // Plants that expect no flag (8 and 9) are left out, so comparing the whole map also demands
    // that they raise none.
    std::map<int, std::set<TCheckFlagKind>> expected;
    for (const auto& [number, e] : planted)
        if (!e.flags.empty())
            expected[number] = e.flags;
    EXPECT_EQ(Flags(check), expected) << Describe(check);
    // Eight plants expect a flag: 2, 3, 5, 6, 7, 10, 11 and 12.
    EXPECT_EQ(check.FlaggedCount(), 8);
    for (const auto& [number, e] : planted)
        for (const auto& f : check.Rows[size_t(number - 1)].Flags)
            EXPECT_NE(f.Reason.find(e.reasonHas), std::string::npos) << f.Reason;

    // sizes where the header could be read, the stored grid of the turned JPEG too
    EXPECT_EQ(check.Rows[0].PhotoWidth, W);
    EXPECT_EQ(check.Rows[1].PhotoWidth, W * 5 / 4);
    // Rows are 0-based, so Rows[6] is specimen 7, the EXIF-6 JPEG, reported with its stored 160 x
    // 120 rather than the turned 120 x 160.
    EXPECT_EQ(check.Rows[6].PhotoWidth, W);
    EXPECT_EQ(check.Rows[6].PhotoHeight, H);
    // Rows[9] is the missing photograph, so it has no size; Rows[11] names no photograph at all.
    EXPECT_EQ(check.Rows[9].PhotoWidth, 0);
    EXPECT_EQ(check.Rows[11].Photograph, "");
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);

    // decoding in full finds nothing more in sound files
    const TStudyCheck decoded = CheckStudy(data, nullptr, dataDir(), Quietly(), {true});
    EXPECT_EQ(Flags(decoded), expected) << Describe(decoded);
}

// Photograph sizes: "most" is the one size shared by more photographs than
// any other, and by two at least.
TEST_F(PhotoCheck, SizeOfMostPhotographs)
{
    // In "one of three", 160 x 120 is shared by two photographs, so specimen 2 alone differs. In
    // "a tie" two sizes have two photographs each, so neither is most. In "two photographs" no
    // size is shared by two.
    struct Case {
        const char* name;
        std::vector<Plant> plants;
        std::set<int> flagged;
    };
    const Case cases[] = {
        {"one of three", {Plant::None, Plant::Scaled, Plant::None}, {2}},
        {"a tie", {Plant::None, Plant::Scaled, Plant::None, Plant::Scaled}, {}},
        {"two photographs", {Plant::None, Plant::Scaled}, {}},
        {"the first differs", {Plant::Scaled, Plant::None, Plant::None, Plant::None}, {1}},
    };
    for (const Case& c : cases) {
        const TdataList data = study(c.plants, 2);
        TStudyCheck check;
        // Called on an empty result; the rows it fills carry 1-based Number values, matching the
        // expected sets.
        CheckPhotographs(check, data, dataDir(), Quietly());
        std::set<int> flagged;
        for (const auto& row : check.Rows)
            if (row.hasFlag(TCheckFlagKind::PhotoSize))
                flagged.insert(row.Number);
        EXPECT_EQ(flagged, c.flagged) << c.name;
    }
}

// A landmark on the edge of its photograph lies inside; one beyond any
// edge, or not a number, outside.
TEST_F(PhotoCheck, LandmarksOutsideTheFrame)
{
    // One blank 160 x 120 photograph that every case names.
    write("p.png", Encode(QImage(W, H, QImage::Format_RGB888), "png"));
    struct Case {
        Tcoords point;
        bool outside;
    };
    // Points on the edges 0 and W, H count as inside; NaN fails every comparison with the frame
    // and must still count as outside.
    const Case cases[] = {{{0, 0}, false}, {{W, H}, false}, {{-0.01, 50}, true}, {{50, H + 0.5}, true},
        {{W + 1, -1}, true}, {{std::nan(""), 10}, true}};
    for (const Case& c : cases) {
        TdataList data;
        auto s = TSpecimen::fromPoints({{10, 10}, c.point, {100, 60}});
        s->setImageFn("p.png");
        data.Add(std::move(s));
        TStudyCheck check;
        CheckPhotographs(check, data, dataDir(), Quietly());
        EXPECT_EQ(check.Rows[0].hasFlag(TCheckFlagKind::LandmarkOutside), c.outside)
            << c.point[0] << ", " << c.point[1] << "\n"
            << Describe(check);
    }
    TdataList data;
    // Five landmarks lie left of the frame. A single flag covers them all, and its reason names
    // the first three and counts the other two.
    auto s = TSpecimen::fromPoints({{-1, 10}, {-2, 10}, {-3, 10}, {-4, 10}, {-5, 10}, {1, 1}});
    s->setImageFn("p.png");
    data.Add(std::move(s));
    TStudyCheck check;
    CheckPhotographs(check, data, dataDir(), Quietly());
    ASSERT_EQ(check.Rows[0].Flags.size(), 1u);
    EXPECT_EQ(check.Rows[0].Flags[0].Reason,
        "landmarks 1 at (-1.0, 10.0), 2 at (-2.0, 10.0), 3 at (-3.0, 10.0) and 2 more lie outside the 160 x 120 "
        "photograph");
}

// 200 specimens, each with its photograph: nothing to flag.
TEST_F(PhotoCheck, CleanStudyRaisesNoFlag)
{
    // With seed 11, all 200 specimens are sound and each has its own 160 x 120 PNG.
    const TdataList data = study(std::vector<Plant>(200, Plant::None), 11);
    const TStudyCheck check = CheckStudy(data, nullptr, dataDir(), Quietly());
    EXPECT_EQ(check.FlaggedCount(), 0) << Describe(check);
    ASSERT_EQ(check.Rows.size(), 200u);
    EXPECT_EQ(check.Rows[199].PhotoHeight, H);
}

} // namespace
