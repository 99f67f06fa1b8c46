// "Shape variation ..." as the core runs it: the analysis of the aligned
// specimens against a straightforward computation on a study whose main
// axis was planted, the files it writes and its report section, the groups
// and the images along a component, and its refusals.

#include "apptestutil.h"
#include "common/errortext.h"
#include "fileio/pcafiles.h"
#include "imaging/morph.h"
#include "imaging/pictures.h"
#include "model/specimen.h"
#include "numerics/matrix.h"
#include "numerics/shapevariation.h"

#include <gtest/gtest.h>

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace vek;

namespace {

// A fish outline of nine landmarks; landmark 3 of specimen i moved along x
// by step * (i - (n - 1) / 2), and a little noise on every landmark.
const std::vector<Tcoords> kBase {
    {40, 120}, {90, 170}, {160, 180}, {230, 150}, {280, 120}, {230, 70}, {160, 50}, {90, 65}, {150, 115}};
constexpr int kPlanted = 3;

std::string PlantedStudy(int n, double step, double noise, unsigned seed, bool images = false)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0, noise);
    std::ostringstream vek;
    vek.precision(10);
    for (int i = 0; i < n; ++i) {
        vek << "LM=" << kBase.size() << "\n";
        for (std::size_t k = 0; k < kBase.size(); ++k) {
            double x = kBase[k][0] + g(rng), y = kBase[k][1] + g(rng);
            if (k + 1 == kPlanted)
                x += step * (i - (n - 1) / 2.0);
            vek << x << " " << y << "\n";
        }
        if (images)
            vek << "IMAGE=p" << i << ".png\n";
        vek << "ID=S" << i + 1 << "\n";
    }
    return vek.str();
}

// The eigenvalues (decreasing) and unit eigenvectors (columns) of a
// symmetric matrix by cyclic Jacobi rotations: the textbook way, slow and
// sure.
void Jacobi(std::vector<std::vector<double>> a, std::vector<double>& values, std::vector<std::vector<double>>& vectors)
{
    const std::size_t n = a.size();
    std::vector<std::vector<double>> v(n, std::vector<double>(n, 0));
    for (std::size_t i = 0; i < n; ++i)
        v[i][i] = 1;
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q)
                off += a[p][q] * a[p][q];
        if (off < 1e-40)
            break;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q) {
                if (a[p][q] == 0)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (std::size_t k = 0; k < n; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (std::size_t k = 0; k < n; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (std::size_t k = 0; k < n; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&a](std::size_t x, std::size_t y) { return a[x][x] > a[y][y]; });
    values.clear();
    vectors.assign(n, {});
    for (std::size_t j : order) {
        values.push_back(a[j][j]);
        for (std::size_t k = 0; k < n; ++k)
            vectors[k].push_back(v[k][j]);
    }
}

// The analysis as the issue defines it, step by step from the workspace's
// aligned specimens and consensus: tangent coordinates, their covariance
// (n - 1), its eigenvectors with the largest loading positive, the scores.
struct TStraightforward {
    std::vector<double> values, percent;
    std::vector<std::vector<double>> vectors; // [coordinate][component]
    std::vector<std::vector<double>> scores; // [specimen][component]
};

std::vector<double> Centred(const TSpecimen& s)
{
    std::vector<double> x;
    double mx = 0, my = 0;
    for (unsigned i = 1; i <= s.nLM(); ++i) {
        mx += s.getXY3(i, 1) / s.nLM();
        my += s.getXY3(i, 2) / s.nLM();
    }
    for (unsigned i = 1; i <= s.nLM(); ++i) {
        x.push_back(s.getXY3(i, 1) - mx);
        x.push_back(s.getXY3(i, 2) - my);
    }
    return x;
}

TStraightforward Straightforward(const TdataList& aligned, const TSpecimen& consensus)
{
    std::vector<double> c = Centred(consensus);
    double norm = 0;
    for (double v : c)
        norm += v * v;
    for (double& v : c)
        v /= std::sqrt(norm);
    const std::size_t p = c.size();
    const int n = aligned.Count();
    std::vector<std::vector<double>> t;
    for (const auto& s : aligned) {
        std::vector<double> x = Centred(*s);
        // the workspace keeps the specimens at image scale: back to unit
        // size on the consensus, then projected on its tangent plane
        double along = 0;
        for (std::size_t j = 0; j < p; ++j)
            along += x[j] * c[j];
        for (std::size_t j = 0; j < p; ++j)
            x[j] = x[j] / along - c[j];
        t.push_back(x);
    }
    for (std::size_t j = 0; j < p; ++j) {
        double mean = 0;
        for (const auto& row : t)
            mean += row[j] / n;
        for (auto& row : t)
            row[j] -= mean;
    }
    std::vector<std::vector<double>> cov(p, std::vector<double>(p, 0));
    for (std::size_t a = 0; a < p; ++a)
        for (std::size_t b = 0; b < p; ++b)
            for (const auto& row : t)
                cov[a][b] += row[a] * row[b] / (n - 1);
    TStraightforward r;
    Jacobi(cov, r.values, r.vectors);
    double sum = 0;
    for (double v : r.values)
        sum += std::max(v, 0.0);
    for (std::size_t j = 0; j < p; ++j) {
        std::size_t at = 0;
        for (std::size_t k = 1; k < p; ++k)
            if (std::fabs(r.vectors[k][j]) > std::fabs(r.vectors[at][j]))
                at = k;
        if (r.vectors[at][j] < 0)
            for (std::size_t k = 0; k < p; ++k)
                r.vectors[k][j] = -r.vectors[k][j];
        r.percent.push_back(100 * std::max(r.values[j], 0.0) / sum);
    }
    for (const auto& row : t) {
        std::vector<double> s;
        for (std::size_t j = 0; j < p; ++j) {
            double v = 0;
            for (std::size_t k = 0; k < p; ++k)
                v += row[k] * r.vectors[k][j];
            s.push_back(v);
        }
        r.scores.push_back(s);
    }
    return r;
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& file)
{
    std::ifstream in(file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::stringstream s(line);
        std::string f;
        while (std::getline(s, f, ','))
            fields.push_back(f);
        rows.push_back(fields);
    }
    return rows;
}

double Number(const std::string& s) { return std::stod(s); }

struct TShapeStudy : TAppFixture {
    // Loads a study and runs GPA; photographs for it when asked (80 x 60,
    // each its own pattern).
    void load(const std::string& vek, int photographs = 0)
    {
        start();
        for (int k = 0; k < photographs; ++k) {
            QImage img(320, 240, QImage::Format_RGB888);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixelColor(x, y, QColor((x + 7 * k) % 256, (2 * y) % 256, (x * y / 64 + 30 * k) % 256));
            img.save(QString::fromStdString(path("p" + std::to_string(k) + ".png")));
        }
        ASSERT_EQ(openData(write("study.vek", vek)), TOutcome::Done);
        ASSERT_EQ(core->GPAActionExecute(), TOutcome::Done);
    }
    bool reportHas(const std::string& line) const
    {
        return std::find(report.begin(), report.end(), line) != report.end();
    }
};

} // namespace

// The analysis agrees with the straightforward computation: eigenvalues,
// percents, loadings with their sign convention and scores, in the tables
// written; the planted landmark carries the first component.
TEST(ShapeVariationAction, AgreesWithTheStraightforwardComputation)
{
    TShapeStudy f;
    f.load(PlantedStudy(15, 4, 0.8, 7));
    const TWorkspace& ws = f.core->workspace();
    EXPECT_TRUE(f.core->view().usable(TCommand::ShapeVariation));
    EXPECT_FALSE(f.core->view().usable(TCommand::PcaTables));
    f.report.clear();
    ASSERT_EQ(f.core->ShapeVariationActionExecute(), TOutcome::Done);
    const TShapeVariation* pca = CurrentShapeVariation(ws);
    ASSERT_TRUE(pca);
    EXPECT_TRUE(f.core->view().usable(TCommand::PcaTables));
    EXPECT_FALSE(f.core->view().usable(TCommand::PcaImages)); // no photographs, no average

    const TStraightforward ref = Straightforward(*ws.reference().AlignedData(), *ws.reference().RefConfig());
    const int k = static_cast<int>(kBase.size());
    ASSERT_EQ(pca->Components(), std::min(15 - 1, 2 * k - 4));
    const double top = ref.values[0];
    for (int j = 0; j < pca->Components(); ++j) {
        SCOPED_TRACE(j + 1);
        EXPECT_NEAR(pca->Eigenvalues[static_cast<size_t>(j)], ref.values[static_cast<size_t>(j)], 1e-9 * top);
        EXPECT_NEAR(pca->Percent[static_cast<size_t>(j)], ref.percent[static_cast<size_t>(j)], 1e-7);
        for (int c = 0; c < 2 * k; ++c)
            EXPECT_NEAR(pca->Loading(c + 1, j + 1), ref.vectors[static_cast<size_t>(c)][static_cast<size_t>(j)], 1e-6);
    }
    // The planted axis: landmark 3's x has the largest loading of PC1, which
    // takes most of the variance.
    int largest = 1;
    for (int c = 2; c <= 2 * k; ++c)
        if (std::fabs(pca->Loading(c, 1)) > std::fabs(pca->Loading(largest, 1)))
            largest = c;
    EXPECT_EQ(largest, 2 * kPlanted - 1);
    EXPECT_GT(pca->Loading(largest, 1), 0);
    EXPECT_GT(pca->Percent[0], 80);

    // The report section, and the tables as written.
    EXPECT_TRUE(f.reportHas("@H..... Shape variation ....."));
    EXPECT_TRUE(f.reportHas("Number of components: 14"));
    const std::string percents = "Percent of variance: PC1 " + FormatFixed(pca->Percent[0], 0, 2, '.') + ", PC2 "
        + FormatFixed(pca->Percent[1], 0, 2, '.') + ", PC3 " + FormatFixed(pca->Percent[2], 0, 2, '.') + ", PC4 "
        + FormatFixed(pca->Percent[3], 0, 2, '.') + ", PC5 " + FormatFixed(pca->Percent[4], 0, 2, '.');
    EXPECT_TRUE(f.reportHas(percents)) << percents;
    ASSERT_EQ(f.core->SavePcaVarianceAs(f.path("out/v.csv")), TOutcome::Failed); // no such folder
    EXPECT_EQ(f.ui.errors.size(), 1u);
    ASSERT_EQ(f.core->SavePcaVarianceAs(f.path("v.csv")), TOutcome::Done);
    ASSERT_EQ(f.core->SavePcaScoresAs(f.path("s.csv")), TOutcome::Done);
    EXPECT_TRUE(f.reportHas("Saved: " + f.path("s.csv")));
    const auto variance = ReadCsv(f.path("v.csv"));
    ASSERT_EQ(variance.size(), 1u + 14u);
    EXPECT_EQ(variance[0], (std::vector<std::string> {"Component", "Eigenvalue", "Percent", "Cumulative"}));
    const auto scores = ReadCsv(f.path("s.csv"));
    ASSERT_EQ(scores.size(), 1u + 15u);
    EXPECT_EQ(scores[0].size(), 3u + 14u);
    EXPECT_EQ(scores[0][3], "PC1");
    for (int j = 0; j < 14; ++j) {
        EXPECT_NEAR(Number(variance[static_cast<size_t>(j + 1)][1]), ref.values[static_cast<size_t>(j)], 1e-9 * top);
        for (int i = 0; i < 15; ++i)
            EXPECT_NEAR(Number(scores[static_cast<size_t>(i + 1)][static_cast<size_t>(j + 3)]),
                ref.scores[static_cast<size_t>(i)][static_cast<size_t>(j)], 1e-7 * std::sqrt(top));
    }
    EXPECT_EQ(scores[2][1], "S2");
    EXPECT_EQ(scores[2][2], "");

    // The shapes at the ends, in the consensus's coordinates: their mean is
    // the consensus, their difference along PC1's loadings.
    ASSERT_EQ(f.core->SavePcaShapesAs({f.path("shapes.vek"), 2, 1.5}), TOutcome::Done);
    std::ifstream shapes(f.path("shapes.vek"));
    const std::string text((std::istreambuf_iterator<char>(shapes)), std::istreambuf_iterator<char>());
    for (const char* id : {"ID=PC1-minus", "ID=PC1-plus", "ID=PC2-minus", "ID=PC2-plus"})
        EXPECT_NE(text.find(id), std::string::npos) << id;
    EXPECT_EQ(text.find("PC3"), std::string::npos);
}

// Groups: the file read against the data (its errors named by line and
// leaving the groups as they were), the Group column, and the groups'
// images; the images along a component, the GIF's frames.
TEST(ShapeVariationAction, GroupsAndImages)
{
    TShapeStudy f;
    f.load(PlantedStudy(6, 6, 1.0, 3, true), 6);
    const TWorkspace& ws = f.core->workspace();
    ASSERT_EQ(f.core->UnwarpImagesActionExecute({}), TOutcome::Done);
    ASSERT_EQ(f.core->AverageImagesActionExecute(), TOutcome::Done);
    ASSERT_EQ(f.core->ShapeVariationActionExecute(), TOutcome::Done);
    EXPECT_TRUE(f.core->view().usable(TCommand::PcaImages));
    EXPECT_FALSE(f.core->view().usable(TCommand::GroupImages)); // no groups yet

    const std::string bad = f.write("bad.csv", "ID,Group\nS1,a\nS9,b\n");
    EXPECT_EQ(f.core->OpenGroupsFile(bad), TOutcome::Failed);
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0].rfind("Error in groups file, line 3:", 0), 0u) << f.ui.errors[0];
    EXPECT_FALSE(ws.shapes().Groups());
    EXPECT_EQ(f.core->OpenGroupsFile(f.path("missing.csv")), TOutcome::Failed);

    f.ui.errors.clear();
    ASSERT_EQ(
        f.core->OpenGroupsFile(f.write("g.csv", "ID,Group\nS1,left fin\nS2,left fin\nS3,b\n4,b\n")), TOutcome::Done);
    ASSERT_TRUE(ws.shapes().Groups());
    EXPECT_TRUE(f.reportHas("Group left fin: 2 specimens"));
    EXPECT_TRUE(f.reportHas("Group (none): 2 specimens"));
    EXPECT_TRUE(CurrentShapeVariation(ws)); // the analysis stays
    ASSERT_EQ(f.core->SavePcaScoresAs(f.path("s.csv")), TOutcome::Done);
    const auto scores = ReadCsv(f.path("s.csv"));
    EXPECT_EQ(scores[1][2], "left fin");
    EXPECT_EQ(scores[4][2], "b");
    EXPECT_EQ(scores[6][2], "(none)");

    TGroupImagesRequest groups;
    groups.folder = f.path("");
    groups.type = ".png";
    const std::vector<std::string> paths = GroupImagePaths(ws, groups);
    ASSERT_EQ(paths.size(), 6u);
    EXPECT_EQ(std::filesystem::path(paths[0]).filename(), "average-left_fin.png");
    EXPECT_EQ(std::filesystem::path(paths[5]).filename(), "mean-_none_.png");
    ASSERT_EQ(f.core->SaveGroupImagesAs(groups), TOutcome::Done);
    for (const std::string& p : paths)
        EXPECT_TRUE(std::filesystem::exists(p)) << p;
    // a group's own average is the average of its unwarped images
    const auto own = AverageImagesOf(*ws.images().UnwarpedPictures(), {0, 1});
    EXPECT_EQ(QImage(QString::fromStdString(paths[0])).convertToFormat(QImage::Format_RGB888),
        own->convertToFormat(QImage::Format_RGB888));

    // The images at the ends of PC1 differ from the average and from each
    // other, whatever the threads; the GIF has its frames.
    TPcaEndImagesRequest ends;
    ends.minusFile = f.path("m1.png");
    ends.plusFile = f.path("p1.png");
    ends.threads = 1;
    ASSERT_EQ(f.core->SavePcaEndImagesAs(ends), TOutcome::Done);
    const QImage minus(f.path("m1.png").c_str()), plus(f.path("p1.png").c_str());
    EXPECT_NE(minus, plus);
    ends.plusFile = f.path("p1-threads.png");
    ends.threads = 3;
    ASSERT_EQ(f.core->SavePcaEndImagesAs(ends), TOutcome::Done);
    EXPECT_EQ(QImage(f.path("p1-threads.png").c_str()), plus);
    TPcaMorphRequest morph;
    morph.file = f.path("pc1.gif");
    morph.frames = 5;
    ASSERT_EQ(f.core->SavePcaMorphAs(morph), TOutcome::Done);
    EXPECT_EQ(QImageReader(QString::fromStdString(morph.file)).imageCount(), 5);
    ends.component = 9;
    EXPECT_EQ(f.core->SavePcaEndImagesAs(ends), TOutcome::Failed);
    EXPECT_EQ(f.ui.errors.back(), "There is no component 9; the analysis has 5.");
    const auto [m2, p2] = EndImagePaths("/x/pc2.png");
    EXPECT_EQ(m2, "/x/pc2-minus.png");
    EXPECT_EQ(p2, "/x/pc2-plus.png");
}

// What the analysis refuses, with the message the user sees and the reason
// kept for the window; nothing is written after a refusal.
TEST(ShapeVariationAction, Refusals)
{
    {
        SCOPED_TRACE("before GPA");
        TAppFixture f;
        f.start();
        ASSERT_EQ(f.openData(f.write("s.vek", PlantedStudy(5, 3, 0.5, 1))), TOutcome::Done);
        EXPECT_FALSE(f.core->view().usable(TCommand::ShapeVariation));
        EXPECT_EQ(f.core->ShapeVariationActionExecute(), TOutcome::Failed);
        ASSERT_EQ(f.ui.errors.size(), 1u);
        EXPECT_EQ(f.ui.errors[0], "Shape variation needs the specimens superimposed by \"GPA\" on the Consensus page.");
    }
    {
        SCOPED_TRACE("identical specimens");
        TShapeStudy f;
        f.load(PlantedStudy(4, 0, 0, 1));
        EXPECT_EQ(f.core->ShapeVariationActionExecute(), TOutcome::Failed);
        const std::string message = "All specimens have the same shape: there is no variation to analyse.";
        ASSERT_EQ(f.ui.errors.size(), 1u);
        EXPECT_EQ(f.ui.errors[0], message);
        EXPECT_EQ(ShapeVariationRefusal(f.core->workspace()), message);
        EXPECT_FALSE(f.core->view().usable(TCommand::PcaTables));
        EXPECT_EQ(f.core->SavePcaScoresAs(f.path("s.csv")), TOutcome::Failed);
        EXPECT_EQ(f.ui.errors.back(), message);
        EXPECT_FALSE(std::filesystem::exists(f.path("s.csv")));
    }
    {
        SCOPED_TRACE("3-D landmarks");
        TShapeStudy f;
        f.load(PlantedStudy(4, 3, 0.5, 1));
        TdataList aligned;
        for (int i = 0; i < 3; ++i)
            aligned.Add(TSpecimen::fromPoints3({{0, 0, 0}, {1, 0, double(i)}, {0, 1, 0}, {1, 1, 1}}));
        auto consensus = TSpecimen::fromPoints3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}});
        TCoreTestAccess::reference(*f.core).setConsensus(
            std::move(consensus), std::make_unique<TdataList>(std::move(aligned)), {});
        EXPECT_EQ(f.core->ShapeVariationActionExecute(), TOutcome::Failed);
        ASSERT_FALSE(f.ui.errors.empty());
        EXPECT_EQ(f.ui.errors.back(), "The data have 3-D landmarks; shape variation works on 2-D landmarks only.");
    }
    {
        SCOPED_TRACE("two specimens: one component; then new data");
        TShapeStudy f;
        f.load(PlantedStudy(2, 5, 0.5, 2));
        ASSERT_EQ(f.core->ShapeVariationActionExecute(), TOutcome::Done);
        EXPECT_EQ(CurrentShapeVariation(f.core->workspace())->Components(), 1);
        // no average: the images along a component are refused
        TPcaMorphRequest morph;
        morph.file = f.path("x.gif");
        EXPECT_EQ(f.core->SavePcaMorphAs(morph), TOutcome::Failed);
        EXPECT_EQ(f.ui.errors.back().rfind("The images along a component need the average image", 0), 0u);
        // a new superimposition makes the analysis stale; new data clear it
        auto again = std::make_unique<TSpecimen>(0u, 2u);
        f.core->workspace().reference().RefConfig()->CopyTo(again);
        TCoreTestAccess::reference(*f.core).setConsensus(std::move(again), std::make_unique<TdataList>(), {});
        EXPECT_FALSE(CurrentShapeVariation(f.core->workspace()));
        EXPECT_TRUE(f.core->workspace().shapes().Analysis());
        ASSERT_EQ(f.openData(f.path("study.vek")), TOutcome::Done);
        EXPECT_FALSE(f.core->workspace().shapes().Analysis());
    }
}
