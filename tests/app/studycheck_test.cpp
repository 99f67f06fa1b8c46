// The study check run on the workspace: the report line of a load, the
// check on a working copy before GPA, and a study of photographs with one
// fault of each kind planted, loaded from its landmark file.

#include "apptestutil.h"

#include "app/studycheckrun.h"
#include "common/studycheckutil.h"
#include "common/studygen.h"
#include "model/specimen.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

using namespace vek;
using namespace vektest;

namespace {

constexpr int W = 160, H = 120;

QByteArray u16(int v) { return QByteArray(1, char((v >> 8) & 0xFF)).append(char(v & 0xFF)); }
QByteArray u32(quint32 v) { return u16(int(v >> 16)) + u16(int(v & 0xFFFF)); }

// A JPEG photograph whose EXIF block gives the orientation.
QByteArray JpegWithOrientation(const QImage& image, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    QByteArray tiff = QByteArray("MM") + u16(42) + u32(8) + u16(1);
    tiff += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0) + u32(0);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + u16(int(payload.size()) + 2) + payload + jpeg.mid(2);
}

enum class Plant { None, Scaled, Mirrored, Swapped, Outside, Exif6 };

struct StudyCheckApp : TAppFixture {
    // A study of `plants.size()` specimens of 10 landmarks about the middle
    // of their photographs, as a vek file with one photograph each, every
    // fault planted as a user would make it.
    std::string writeStudy(const std::vector<Plant>& plants, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-1, 1);
        Points mean;
        for (int i = 0; i < 9; ++i)
            mean.push_back({0.8 * u(rng), 0.6 * u(rng)});
        mean.push_back({0.85, 0});
        QImage plain(W, H, QImage::Format_RGB888);
        plain.fill(Qt::darkGreen);
        std::ostringstream vek;
        for (size_t k = 0; k < plants.size(); ++k) {
            Points p = Place(Vary(mean, 0.01, rng), 0.05 * u(rng), 80 * (1 + 0.03 * u(rng)), W / 2.0, H / 2.0);
            QImage photo = plain;
            std::string name = "s" + std::to_string(k + 1) + ".png";
            QByteArray bytes;
            switch (plants[k]) {
            case Plant::Scaled:
                photo = plain.scaled(W * 5 / 4, H * 5 / 4);
                for (auto& q : p)
                    q = {q[0] * 1.25, q[1] * 1.25};
                break;
            case Plant::Mirrored:
                for (auto& q : p)
                    q[1] = H - q[1];
                break;
            case Plant::Swapped:
                p = Swap(p, 3, 4);
                break;
            case Plant::Outside:
                p[9][0] = W + 4;
                break;
            case Plant::Exif6:
                name = "s" + std::to_string(k + 1) + ".jpg";
                bytes = JpegWithOrientation(photo, 6);
                break;
            case Plant::None:
                break;
            }
            if (bytes.isEmpty()) {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                QImageWriter(&buffer, "png").write(photo);
            }
            QFile f(QString::fromStdString(path(name)));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            vek << "LM=10\n";
            for (const auto& q : p)
                vek << FormatFixed(q[0], 0, 3, '.') << ' ' << FormatFixed(q[1], 0, 3, '.') << '\n';
            vek << "IMAGE=" << name << "\nID=S" << k + 1 << '\n';
        }
        return write("study.vek", vek.str());
    }

    std::vector<std::string> flaggedLines() const
    {
        std::vector<std::string> lines;
        std::copy_if(report.begin(), report.end(), std::back_inserter(lines),
            [](const std::string& l) { return l.find("flagged") != std::string::npos; });
        return lines;
    }
};

using vektest::Describe;
using vektest::Flags;

} // namespace

// Each fault planted in a study loaded from its file flags its specimen,
// for that fault alone; the load says how many in one line, and the check
// gives the same whether GPA has run or not, without changing the data.
TEST(StudyCheckRun, PlantedFaultsOfAStudyOnFile)
{
    StudyCheckApp app;
    std::vector<Plant> plants(20, Plant::None);
    plants[1] = Plant::Scaled;
    plants[2] = Plant::Mirrored;
    plants[4] = Plant::Swapped;
    plants[5] = Plant::Outside;
    plants[6] = Plant::Exif6;
    const std::string file = app.writeStudy(plants, 5);
    app.start();
    app.openData(file);
    ASSERT_TRUE(app.core->workspace().data().Data());
    EXPECT_EQ(app.flaggedLines(), std::vector<std::string> {"5 specimens flagged: see Check study"});

    using K = TCheckFlagKind;
    const std::map<int, std::set<TCheckFlagKind>> expected = {{2, {K::PhotoSize}}, {3, {K::Reflected}},
        {5, {K::SwappedLandmarks}}, {6, {K::LandmarkOutside}}, {7, {K::ExifOrientation}}};
    ASSERT_EQ(app.core->CheckStudyClick(), TOutcome::Done);
    const TStudyCheck before = *app.core->workspace().StudyCheck();
    EXPECT_EQ(Flags(before), expected) << Describe(before);
    EXPECT_NE(before.Rows[4].Flags[0].Reason.find("landmarks 3 and 4"), std::string::npos);
    EXPECT_EQ(before.Rows[6].ID, "S7 "); // as the reader gives it

    // the check changed nothing of the workspace: GPA may run as before
    EXPECT_FALSE(app.core->workspace().reference().RefConfig());
    ASSERT_EQ(app.core->GPAActionExecute(), TOutcome::Done);
    ASSERT_EQ(app.core->CheckStudyClick(), TOutcome::Done);
    const TStudyCheck after = *app.core->workspace().StudyCheck();
    EXPECT_EQ(Flags(after), expected) << Describe(after);
    for (size_t k = 0; k < before.Rows.size(); ++k) {
        EXPECT_NEAR(after.Rows[k].Csize, before.Rows[k].Csize, 1e-9 * before.Rows[k].Csize) << k;
        EXPECT_NEAR(after.Rows[k].Distance, before.Rows[k].Distance, 1e-6) << k;
    }

    const std::vector<std::string> lines = FlaggedSpecimenLines(after);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("Specimen 2 (ID=S2 ): photograph size: photograph is 200 x 150 pixels", 0), 0u)
        << lines[0];
}

// A clean study of 200 specimens adds no line to the load's report; one
// flagged specimen is named in the singular.
TEST(StudyCheckRun, LoadReportsFlagsOnlyWhenThereAreAny)
{
    StudyCheckApp clean;
    const std::string file = clean.writeStudy(std::vector<Plant>(200, Plant::None), 11);
    clean.start();
    clean.openData(file);
    ASSERT_TRUE(clean.core->workspace().data().Data());
    EXPECT_TRUE(clean.flaggedLines().empty());
    EXPECT_EQ(clean.report.back(), " ");
    ASSERT_EQ(clean.core->CheckStudyClick(), TOutcome::Done);
    const TStudyCheck check = *clean.core->workspace().StudyCheck();
    EXPECT_EQ(check.FlaggedCount(), 0) << Describe(check);

    StudyCheckApp one;
    std::vector<Plant> plants(12, Plant::None);
    plants[3] = Plant::Outside;
    const std::string file1 = one.writeStudy(plants, 3);
    one.start();
    one.openData(file1);
    EXPECT_EQ(one.flaggedLines(), std::vector<std::string> {"1 specimen flagged: see Check study"});
}

// The check of data without photographs, superimposed without them (the
// data are then left centred and scaled): the centroid sizes are still the
// file's.
TEST(StudyCheckRun, CentroidSizesOfTheFileAfterGPA)
{
    TAppFixture app;
    app.start();
    app.openData(app.write("d.vek", VekText(6, 5)));
    ASSERT_EQ(app.core->CheckStudyClick(), TOutcome::Done);
    const TStudyCheck before = *app.core->workspace().StudyCheck();
    ASSERT_EQ(app.core->GPAActionExecute(), TOutcome::Done);
    ASSERT_EQ(app.core->CheckStudyClick(), TOutcome::Done);
    const TStudyCheck after = *app.core->workspace().StudyCheck();
    ASSERT_EQ(after.Rows.size(), 6u);
    for (size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(after.Rows[k].Csize, before.Rows[k].Csize, 1e-9 * before.Rows[k].Csize) << k;
    EXPECT_GT(after.Rows[0].Csize, 10.0);

    // no data, nothing checked
    TAppFixture empty;
    empty.start();
    EXPECT_EQ(empty.core->CheckStudyClick(), TOutcome::Failed);
    EXPECT_FALSE(empty.core->workspace().StudyCheck());
}
