// The shape variation window opened from the main window with the example
// study: its analysis, axes, legend, hover and click, the slider's preview,
// its saves and its options.

#include "app/shaperesults.h"
#include "fileio/inifile.h"
#include "fileio/pcafiles.h"
#include "model/numfmt.h"
#include "numerics/shapevariation.h"
#include "plot/shapeplots.h"
#include "plot/widgets/imageview.h"
#include "plot/widgets/plotdata.h"
#include "plot/widgets/plotshape.h"
#include "plot/widgets/spinedit.h"
#include "startedwindow.h"

#include <QComboBox>
#include <QImageReader>
#include <QSlider>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace vek;

namespace {

// The example directory comes from the VEKORA_EXAMPLES macro, which the build must define; each
// test appends a file name such as "/study.vek".
const std::string kExamples = VEKORA_EXAMPLES;

// Extends the shared started-window harness with the two set-ups these tests repeat: opening the
// shape variation window on the example study, and writing a groups file into the temporary
// directory.
struct Started : vektest::TStartedWindow<> {
    // The study loaded and superimposed, with its images when asked; the
    // window opened and its analysis made.
    TShapeVariationF* open(bool images)
    {
        // The order is required: the shape variation action stays disabled until GPA has made a
        // consensus, and averaging the images follows unwarping; each click waits for its worker
        // step before the next starts.
        openData(kExamples + "/study.vek");
        click("GPAConsensusBtn");
        if (images) {
            click("UnwarpConsensusBtn");
            click("AverageImagesConsensusBtn");
        }
        // Null comes back if no window of that flag is open or it is not a TShapeVariationF, so
        // callers verify the pointer.
        trigger(w->shapeVariationAction());
        return window<TShapeVariationF>(WinShapeVariation);
    }
    std::string groupsFile() const
    {
        // Six of the study's twelve specimens get a group, F01 to F03 north and F04 to F06 south;
        // the other six fall into a third, unnamed group, which is why three groups are expected.
        const std::string p = path("groups.csv");
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(p) << "ID,Group\nF01,north\nF02,north\nF03,north\nF04,south\nF05,south\nF06,south\n";
        return p;
    }
};

// Where a specimen's dot lies in the view.
QPoint DotOf(const TWorkspace& ws, TShapeVariationF* w, int specimen)
{
    // Recomputes the scores layout from the same analysis, axes and image size the window shows,
    // so that the point lands on the dot the window drew.
    const TShapeVariation* pca = CurrentShapeVariation(ws);
    TScoresPlot plot;
    plot.Pca = pca;
    plot.XComponent = w->xComponent();
    plot.YComponent = w->yComponent();
    const TScoresLayout l = ScoresLayoutOf(plot, w->view()->image().size());
    // Score counts specimens from 1, so index 4 is read as Score(5, ...); a zero Y component means
    // a single axis, with every dot at a y score of 0.
    const QPointF at = l.map(
        pca->Score(specimen + 1, plot.XComponent), plot.YComponent ? pca->Score(specimen + 1, plot.YComponent) : 0);
    // Converts from image to widget coordinates, rounded to whole pixels, the form that mouse
    // events and specimenAt take.
    return w->view()->mapFromImage(at).toPoint();
}

} // namespace

// Each slot builds its own harness, so windows, settings and temporary files never carry over from
// one test to the next.
class ShapeVariationWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensAfterGPAWithItsAxes()
    {
        Started s;
        // Before any data and GPA this menu item must be off.
        QVERIFY(!s.w->shapeVariationAction()->isEnabled());
        TShapeVariationF* w = s.open(false);
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Shape variation"));
        // The whole menu bar is compared as text, with separators as "-", so adding, renaming or
        // moving an item fails here.
        QCOMPARE(vektest::menuTexts(w),
            QStringList({QStringLiteral("&File: Groups ...|-|Save scores ...|Save variance table ...|Save shapes "
                                        "...|Save end images ...|Save morph GIF ...|Save group images ...|-|Save "
                                        "image ...|Print image ...|-|View report|-|E&xit"),
                QStringLiteral("Edit: Copy as BMP"), QStringLiteral("Options: Options...|Defaults"),
                QStringLiteral("Help: Contents|-|About...")}));
        const TShapeVariation* pca = CurrentShapeVariation(s.ws());
        QVERIFY(pca);
        // PC1 against PC2, each with its percent of variance
        QCOMPARE(w->xComponent(), 1);
        QCOMPARE(w->yComponent(), 2);
        QCOMPARE(w->xAxisBox()->count(), pca->Components());
        // The box lists one item per component, the first naming PC1 with its share of the
        // variance formatted as shown.
        QCOMPARE(w->xAxisBox()->itemText(0),
            QStringLiteral("PC1 (%1%)").arg(QString::fromStdString(FormatFixed(pca->Percent[0], 0, 1, '.'))));
        // The canvas is drawn at the view's own size; DotOf depends on this to turn scores into
        // pixels.
        QCOMPARE(w->view()->image().size(), w->view()->size());
        // the saves of the tables can be used, those of images need the average
        QVERIFY(w->menuAction(QStringLiteral("Save scores ..."))->isEnabled());
        QVERIFY(!w->menuAction(QStringLiteral("Save morph GIF ..."))->isEnabled());
        QVERIFY(!w->menuAction(QStringLiteral("Save group images ..."))->isEnabled());

        // other axes: the specimen under a dot follows them
        w->setAxes(3, 1);
        QCOMPARE(w->xComponent(), 3);
        QCOMPARE(w->yComponent(), 1);
        // The first, a middle and the last of the twelve specimens must each be found again under
        // its dot after the axes change.
        for (int i : {0, 5, 11})
            QCOMPARE(w->specimenAt(DotOf(s.ws(), w, i)), i);
        // A point near the corner lies on no dot and gives -1.
        QCOMPARE(w->specimenAt(QPoint(2, 2)), -1);

        // hover shows the specimen's number and ID; a click opens its plot
        QTest::mouseMove(w->view(), DotOf(s.ws(), w, 4));
        // Numbers shown count from 1: index 4 appears as "Specimen 5: F05". QTRY waits until the
        // hover event has been handled.
        QTRY_COMPARE(w->view()->toolTip(), QStringLiteral("Specimen 5: F05"));
        QTest::mouseClick(w->view(), Qt::LeftButton, {}, DotOf(s.ws(), w, 6));
        auto* data = s.window<TPlotDataF>(WinPlotData);
        QVERIFY(data && data->isVisible());
        // A click on index 6 opens the specimen plot with its spinner at 7, again counting from 1.
        QCOMPARE(data->spinner()->value(), 7);

        // new data close the window
        s.openData(kExamples + "/study.vek");
        // Loading the same file again still counts as new data; the window goes as events are
        // processed, hence the wait.
        QTRY_VERIFY(!s.window<TShapeVariationF>(WinShapeVariation));
    }

    void groupsColourTheDotsWithALegend()
    {
        Started s;
        TShapeVariationF* w = s.open(false);
        // The scripted open dialog answers with the groups file.
        s.ui.files = {s.groupsFile()};
        s.trigger(w->menuAction(QStringLiteral("Groups ...")));
        const TSpecimenGroups* groups = s.ws().shapes().Groups();
        QVERIFY(groups);
        QCOMPARE(groups->Count(), 3); // north, south, (none)
        // the choice of axes stays
        QCOMPARE(w->xComponent(), 1);
        const QImage canvas = w->view()->image();
        // Dots 0, 4 and 8 are F01 (north), F05 (south) and the ninth specimen, which is absent
        // from the groups file, so one dot of each group is checked.
        for (int i : {0, 4, 8})
            QCOMPARE(QColor(canvas.pixel(w->view()->mapToImage(DotOf(s.ws(), w, i)).toPoint())),
                GroupColor(groups->GroupOf[static_cast<size_t>(i)]));
        // the legend: a dot of each group's colour in a corner of the
        // scatter, away from the specimens' dots
        TScoresPlot plot;
        plot.Pca = CurrentShapeVariation(s.ws());
        // Only the analysis is set here; the scatter rectangle only places the four corner areas
        // that are searched for the legend.
        const QRect scatter = ScoresLayoutOf(plot, canvas.size()).Scatter;
        // For each of the three groups, the 200 by 80 areas at the scatter's four corners are
        // searched for a pixel of its colour, whichever corner the legend took.
        for (int g = 0; g < 3; ++g) {
            int found = 0;
            for (const QRect corner :
                {QRect(scatter.topLeft(), QSize(200, 80)), QRect(scatter.topRight() - QPoint(200, 0), QSize(200, 80)),
                    QRect(scatter.bottomLeft() - QPoint(0, 80), QSize(200, 80)),
                    QRect(scatter.bottomRight() - QPoint(200, 80), QSize(200, 80))})
                for (int y = corner.top(); y < corner.bottom(); ++y)
                    for (int x = corner.left(); x < corner.right(); ++x)
                        found += QColor(canvas.pixel(x, y)) == GroupColor(g) ? 1 : 0;
            QVERIFY2(found > 0, qPrintable(QStringLiteral("group %1").arg(g)));
        }
        // If the legend covered a dot, that dot's centre would show the legend's pixels instead of
        // its group's colour.
        for (int i = 0; i < 12; ++i) // no dot under the legend
            QCOMPARE(QColor(canvas.pixel(w->view()->mapToImage(DotOf(s.ws(), w, i)).toPoint())),
                GroupColor(groups->GroupOf[static_cast<size_t>(i)]));
        // and the scores file has them
        s.ui.saveFiles = {s.path("scores.csv")};
        s.trigger(w->menuAction(QStringLiteral("Save scores ...")));
        std::ifstream in(s.path("scores.csv"));
        std::string header, first;
        std::getline(in, header);
        std::getline(in, first);
        // The header is skipped; in the first row, F01's, the third comma-separated field is its
        // group.
        QCOMPARE(QString::fromStdString(first).section(QLatin1Char(','), 2, 2), QStringLiteral("north"));
    }

    void sliderMovesThePreviewAndTheFullImageFollows()
    {
        Started s;
        TShapeVariationF* w = s.open(true);
        QVERIFY(w->menuAction(QStringLiteral("Save morph GIF ..."))->isEnabled());
        // The reduced frame shows first, and the full image replaces it once it is rendered.
        QCOMPARE(w->morphShown(), TShapeVariationF::TMorphShown::Reduced);
        QTRY_COMPARE(w->morphShown(), TShapeVariationF::TMorphShown::Full);
        const QImage atZero = w->previewCanvas();
        // Moving the slider puts up the reduced frame at once; the full image follows only after
        // the slider rests.
        w->slider()->setValue(25);
        // at once the reduced frame, the full image once the slider rests
        QCOMPARE(w->morphShown(), TShapeVariationF::TMorphShown::Reduced);
        const QImage moved = w->previewCanvas();
        QVERIFY(moved != atZero);
        QTRY_COMPARE(w->morphShown(), TShapeVariationF::TMorphShown::Full);
        QVERIFY(!w->morphPending());
        // The full image must differ from the reduced frame shown just before it.
        QVERIFY(w->previewCanvas() != moved);
        QCOMPARE(w->slider()->minimum(), -30);
        QCOMPARE(w->slider()->maximum(), 30);
        // another component: the reduced frame again, then the full one
        w->setSliderComponent(2);
        QCOMPARE(w->morphShown(), TShapeVariationF::TMorphShown::Reduced);
        QTRY_COMPARE(w->morphShown(), TShapeVariationF::TMorphShown::Full);
    }

    void savesThroughItsDialogs()
    {
        Started s;
        TShapeVariationF* w = s.open(true);
        // the animation's frames come from the options
        auto* o = dynamic_cast<TShapeVariationOptions*>(s.core().editPlotOptions(TPlotOptionsKind::ShapeVariation));
        QVERIFY(o);
        QCOMPARE(o->Frames, 21);
        QCOMPARE(o->EndSds, 2.0);
        // Lowering Frames to 5 must reach the GIF save below, which then writes exactly five
        // images.
        o->Frames = 5;
        // One answer per save dialog, used in the order of the four triggers that follow.
        s.ui.saveFiles = {s.path("variance.csv"), s.path("pc.png"), s.path("morph.gif"), s.path("shapes.vek")};
        s.trigger(w->menuAction(QStringLiteral("Save variance table ...")));
        s.trigger(w->menuAction(QStringLiteral("Save end images ...")));
        s.trigger(w->menuAction(QStringLiteral("Save morph GIF ...")));
        s.trigger(w->menuAction(QStringLiteral("Save shapes ...")));
        QVERIFY(s.ui.errors.empty());
        // The end images take the chosen name "pc.png" and write "pc-minus.png" and "pc-plus.png"
        // beside it.
        for (const char* f : {"variance.csv", "pc-minus.png", "pc-plus.png", "shapes.vek"})
            QVERIFY2(std::filesystem::exists(s.path(f)), f);
        QCOMPARE(QImageReader(QString::fromStdString(s.path("morph.gif"))).imageCount(), 5);
        // the end images again: the question before they are replaced, "No"
        s.ui.saveFiles = {s.path("pc.png")};
        // The replace question is answered "No": exactly one question is asked, and pc-plus.png
        // keeps its write time.
        s.ui.answers = {false};
        const auto before = std::filesystem::last_write_time(s.path("pc-plus.png"));
        s.trigger(w->menuAction(QStringLiteral("Save end images ...")));
        QCOMPARE(s.ui.questions.size(), size_t(1));
        QCOMPARE(std::filesystem::last_write_time(s.path("pc-plus.png")), before);
        // the group images, once there are groups
        s.ui.files = {s.groupsFile()};
        s.trigger(w->menuAction(QStringLiteral("Groups ...")));
        // Group images need groups; this item was off before the groups file was loaded.
        QVERIFY(w->menuAction(QStringLiteral("Save group images ..."))->isEnabled());
        s.ui.saveFiles = {s.path("g.png")};
        s.trigger(w->menuAction(QStringLiteral("Save group images ...")));
        // The chosen name "g.png" gives one file per group; the file of the unnamed group carries
        // "_none_".
        for (const char* f : {"average-north.png", "mean-south.png", "average-_none_.png"})
            QVERIFY2(std::filesystem::exists(s.path(f)), f);
    }

    void optionsAreKeptInTheSettings()
    {
        Started s;
        {
            TIniFile ini(s.settingsPath());
            ini.WriteString("PlotShapeVariationOp", "Frames", "8"); // even: the next odd one
            ini.WriteString("PlotShapeVariationOp", "EndSds", "1.5");
        }
        TStartup again;
        again.settingsFile = s.settingsPath();
        // A second FormCreate on the same core, given the same settings file, reloads the stored
        // options.
        s.core().FormCreate(again);
        auto* o = dynamic_cast<TShapeVariationOptions*>(s.core().editPlotOptions(TPlotOptionsKind::ShapeVariation));
        QVERIFY(o);
        // The stored 8 is read back as 9.
        QCOMPARE(o->Frames, 9);
        QCOMPARE(o->EndSds, 1.5);
        o->EndSds = 2.5;
        // The close query must allow closing; FormClose then writes the options, and EndSds is
        // read back as "2.5".
        QVERIFY(s.core().FormCloseQuery());
        s.core().FormClose();
        QCOMPARE(QString::fromStdString(TIniFile(s.settingsPath()).ReadString("PlotShapeVariationOp", "EndSds", "")),
            QStringLiteral("2.5"));
    }
};

// QTEST_MAIN creates the application and runs the private slots in order.
QTEST_MAIN(ShapeVariationWindowTest)
#include "shapevariation_test.moc"
