// The example study with its photographs as DNG, JPEG 2000, PCX, Targa and
// HEIF files loads, unwarps and averages like the same study in PNG.

#include "apptestutil.h"
#include "common/testheif.h"
#include "common/testimages.h"
#include "imaging/imagefiles.h"
#include "imaging/pictures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

using namespace vek;

namespace {

// The unwarped images and the average of a consensus run on `file`.
struct TRun {
    std::vector<QImage> unwarped;
    QImage average;
    double width = 0, height = 0;
};

TRun Consensus(TAppFixture& f, const std::string& file)
{
    f.openData(file);
    EXPECT_TRUE(f.ui.errors.empty()) << f.ui.errors.at(0);
    f.core->GPAActionExecute();
    f.core->UnwarpImagesActionExecute({});
    f.core->AverageImagesActionExecute();
    EXPECT_TRUE(f.ui.errors.empty()) << f.ui.errors.at(0);
    TRun run;
    const TWorkspace& ws = f.core->workspace();
    run.width = ws.data().AveImageWidth();
    run.height = ws.data().AveImageHeight();
    if (ws.images().UnwarpedPictures())
        for (int i = 0; i < ws.images().UnwarpedPictures()->Count(); ++i)
            run.unwarped.push_back(ws.images().UnwarpedPictures()->get(i));
    if (ws.images().AverageBitmap())
        run.average = *ws.images().AverageBitmap();
    return run;
}

} // namespace

TEST(ImageStudy, PhotographsInEveryReadFormatAverageLikePng)
{
    TAppFixture f;
    f.start();
    std::ifstream in(std::string(VEKORA_EXAMPLES) + "/study.vek");
    std::stringstream text;
    text << in.rdbuf();
    const std::string study = text.str();

    // Each photograph of the example (a JPEG) decoded once; the PNG study
    // and the mixed one both hold exactly these pixels where their format
    // is lossless.
    const char* formats[] = {"dng", "jp2", "pcx", "tga", "heic", "j2k"};
    std::string png = study, mixed = study;
    std::filesystem::create_directories(f.path("png"));
    std::filesystem::create_directories(f.path("mixed"));
    std::vector<std::string> kind;
    for (int k = 1; k <= 12; ++k) {
        const std::string name = std::string(k < 10 ? "fish0" : "fish") + std::to_string(k);
        const QImage photo = LoadImage24(std::string(VEKORA_EXAMPLES) + "/" + name + ".jpg");
        const std::string fmt = formats[(k - 1) % 6];
        kind.push_back(fmt);
        // One name that is not UTF-8, as the file system has it.
        const std::string stored = k == 3 ? "fish\xE9" : name;
        SaveImage(photo, f.path("png/" + name + ".png"));
        if (fmt == "dng")
            f.write("mixed/" + name + ".dng", vektest::Dng(vektest::Mosaic(photo), photo.width(), photo.height(), 1));
        else if (fmt == "heic")
            f.write("mixed/" + name + ".heic", vektest::Heif(photo));
        else
            SaveImage(photo, f.path("mixed/" + stored + "." + fmt));
        png = std::regex_replace(png, std::regex(name + "\\.jpg"), name + ".png");
        mixed = std::regex_replace(mixed, std::regex(name + "\\.jpg"), stored + "." + fmt);
    }
    const TRun byPng = Consensus(f, f.write("png/study.vek", png));
    const TRun byMixed = Consensus(f, f.write("mixed/study.vek", mixed));

    EXPECT_EQ(byMixed.width, byPng.width);
    EXPECT_EQ(byMixed.height, byPng.height);
    ASSERT_EQ(byPng.unwarped.size(), 12u);
    ASSERT_EQ(byMixed.unwarped.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(kind[i] + " " + std::to_string(i + 1));
        const QImage &a = byMixed.unwarped[i], &b = byPng.unwarped[i];
        ASSERT_EQ(a.size(), b.size());
        const double difference = vektest::MeanDifference(a, b);
        if (kind[i] == "heic")
            EXPECT_LT(difference, 3.0);
        else if (kind[i] == "dng") // demosaiced from a mosaic of the photograph
            EXPECT_LT(difference, 2.0);
        else
            EXPECT_EQ(difference, 0.0);
    }
    ASSERT_EQ(byMixed.average.size(), byPng.average.size());
    EXPECT_LT(vektest::MeanDifference(byMixed.average, byPng.average), 4.0);
    std::filesystem::remove(f.path("mixed/fish\xE9.pcx")); // QTemporaryDir names files in UTF-8
}
