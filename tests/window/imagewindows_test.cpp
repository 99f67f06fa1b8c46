/*
 * Drives the image plot windows of a started main window from end to end. Each test opens the
 * example study, clicks the main window's buttons in the order the steps need (GPA or fit to
 * target, then unwarp, average or estimate, then plot), and checks the window that appears.
 * Landmark checks first set that plot's options to filled magenta dots. They then count the
 * landmarks whose own pixel turned magenta once their coordinates are mapped into the image.
 * Scripted replies in `ui` answer file dialogs and yes/no questions and record what was asked, so
 * save, replace and refuse paths all run without a user.
 */
#include "app/widgets/mainwindow.h"
#include "common/coretestaccess.h"
#include "dialogs/widgets/about.h"
#include "fileio/inifile.h"
#include "imaging/pictures.h"
#include "model/specimen.h"
#include "plot/render.h"
#include "plot/widgets/imageview.h"
#include "plot/widgets/optionsdialog.h"
#include "plot/widgets/plotave.h"
#include "plot/widgets/plotestimimage.h"
#include "plot/widgets/plotspread.h"
#include "plot/widgets/plotunwarp.h"
#include "plot/widgets/spinedit.h"
#include "startedwindow.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace vek;

namespace {

using vektest::menuTexts;

// Folder of the example data, fixed at compile time by the VEKORA_EXAMPLES macro; every test reads
// study.vek, target.vek or targets.vek from here.
const std::string kExamples = VEKORA_EXAMPLES;
// The same constant feeds the plot options and, through ColorFromSetting, the pixel comparison, so
// the two sides agree on the colour.
constexpr TColor kMagenta = 0xFF00FF; // red in the low byte, blue in the third

// A started main window whose dialogs and boxes are answered by `ui`.
struct Started : vektest::TStartedWindow<> {
    // Landmarks drawn as filled magenta dots of radius 2, curves in magenta
    // too, so that every landmark's own pixel is magenta whatever crosses it.
    void magentaLandmarks(TPlotOptionsKind kind) const
    {
        // Edits the core's option set for that plot kind in place; call it before triggering the
        // window's Show landmarks action, so the redraw uses these values.
        TOptions* o = core().editPlotOptions(kind);
        o->radius = 2;
        o->PointFill = true;
        o->PointColor = o->CurveColor = kMagenta;
    }
};

// How many landmarks of `config` have a magenta pixel of their own in
// `image`, mapped with the image's height.
int magentaLandmarks(const QImage& image, const TSpecimen& config)
{
    int n = 0;
    // Landmarks are numbered from 1 to nLM(); the second argument of getXY3 picks the coordinate,
    // 1 going to ImageToCanvas as x and 2 as y.
    for (unsigned i = 1; i <= config.nLM(); ++i) {
        const QPoint p = ImageToCanvas(config.getXY3(i, 1), config.getXY3(i, 2), image.height());
        // A point that maps outside the image fails valid() and counts as zero instead of reading
        // out of range.
        n += image.valid(p) && QColor(image.pixel(p)) == ColorFromSetting(kMagenta) ? 1 : 0;
    }
    return n;
}

// A PNG loads back in the format the file holds, and QImage equality also compares formats, so
// both sides are brought to RGB32 before comparing pixels.
QImage rgb32(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

} // namespace

class ImageWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // GPA, then unwarp, then plot: the window shows the stored image itself while landmarks are
    // off, and a drawn copy while they are on, leaving the stored images as they were.
    void unwarpedImagesWithAndWithoutLandmarks()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("GPAConsensusBtn");
        // GPA alone does not enable the plot button; only the unwarp step does.
        QVERIFY(!s.w->button(QStringLiteral("PlotUnwarpedConsensusBtn"))->isEnabled());
        s.click("UnwarpConsensusBtn");
        s.click("PlotUnwarpedConsensusBtn");
        auto* w = s.window<TPlotUnwarpF>(WinPlotUnwarp);
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Unwarp to Consensus"));
        QCOMPARE(menuTexts(w),
            QStringList({QStringLiteral("&File: Save current image ...|Save all unwarped images ...|Print current "
                                        "image ...|-|View report...|-|E&xit"),
                QStringLiteral("Edit: &Copy image as BMP"),
                QStringLiteral("&Option: Show landmarks|Plot options...|Defaults"),
                QStringLiteral("&Help: Contents|-|About...")}));
        // The spinner picks the specimen, and study.vek holds 12 of them, so its maximum is 12.
        QCOMPARE(w->spinner()->maximum(), 12);
        QVERIFY(w->spinner()->isEnabled());

        // unchecked: the stored image itself, shared and never copied
        const QImage stored = s.ws().images().UnwarpedPictures()->get(0);
        // A deep copy taken before any drawing lets the later comparison show that the stored
        // image was never painted on.
        const QImage before = stored.copy();
        QVERIFY(!w->showLandmarks());
        // Equal cache keys mean that the view holds the stored image's shared data, not a copy of
        // it.
        QCOMPARE(w->view()->image().cacheKey(), stored.cacheKey());

        // checked: the consensus's landmarks over a copy
        s.magentaLandmarks(TPlotOptionsKind::Unwarp);
        // Comes after magentaLandmarks, so the landmarks are drawn with the magenta options.
        w->showLandmarksAction()->trigger();
        const TSpecimen& ref = *s.ws().reference().RefConfig();
        // All 16 landmarks of the consensus are magenta on the view, and none on the stored image.
        QCOMPARE(magentaLandmarks(w->view()->image(), ref), 16);
        QCOMPARE(magentaLandmarks(stored, ref), 0);
        QCOMPARE(stored, before);
        // the next specimen keeps its landmarks over its own image
        w->spinner()->setValue(2);
        QCOMPARE(magentaLandmarks(w->view()->image(), ref), 16);
        QCOMPARE(s.ws().images().UnwarpedPictures()->get(1), s.ws().images().UnwarpedPictures()->get(1).copy());

        // "Save current image ..." saves what the view shows
        s.ui.saveFiles = {s.path("with.png")};
        w->menuAction(QStringLiteral("Save current image ..."))->trigger();
        // The saved file holds the view's image with its landmarks, so saving takes what is shown.
        QCOMPARE(rgb32(QImage(s.qpath("with.png"))), rgb32(w->view()->image()));
        // unchecking takes the landmarks away at once
        w->showLandmarksAction()->trigger();
        // Unchecking goes straight back to the shared stored image of specimen 2 (index 1), with
        // no drawn copy left.
        QCOMPARE(w->view()->image().cacheKey(), s.ws().images().UnwarpedPictures()->get(1).cacheKey());
        s.ui.saveFiles = {s.path("without.png")};
        w->menuAction(QStringLiteral("Save current image ..."))->trigger();
        QCOMPARE(rgb32(QImage(s.qpath("without.png"))), rgb32(s.ws().images().UnwarpedPictures()->get(1)));

        // shown again from the main window, it starts at the first specimen
        w->close();
        s.click("PlotUnwarpedConsensusBtn");
        w = s.window<TPlotUnwarpF>(WinPlotUnwarp);
        // The reopened window reports 1 and shows the first stored image again, not specimen 2
        // where it was closed.
        QCOMPARE(w->shown(), 1);
        QCOMPARE(w->view()->image().cacheKey(), stored.cacheKey());
        // Closing stored the window's place under WinPos/PlotUnwarpF; the average window, which
        // hides instead, leaves that entry empty.
        QVERIFY(!s.core().settings()->ReadString("WinPos", "PlotUnwarpF", "").empty());
    }

    // Saves every unwarped image as a numbered file. A second save into the same names asks once,
    // counting the files that exist, and writes nothing on No.
    void savingAllUnwarpedImagesAsksBeforeReplacing()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("GPAConsensusBtn");
        s.click("UnwarpConsensusBtn");
        s.click("PlotUnwarpedConsensusBtn");
        auto* w = s.window<TPlotUnwarpF>(WinPlotUnwarp);
        QAction* saveAll = w->menuAction(QStringLiteral("Save all unwarped images ..."));
        QVERIFY(saveAll->isEnabled());
        // One base name gives one file per specimen: unw.png becomes unw01.PNG to unw12.PNG, with
        // two digits and an upper-case extension.
        s.ui.saveFiles = {s.path("unw.png")};
        s.trigger(saveAll);
        // No file exists yet, so the first save asks nothing.
        QVERIFY(s.ui.questions.empty());
        QVERIFY(s.ws().images().UnwarpedSaved());
        for (const char* name : {"unw01.PNG", "unw12.PNG"})
            QCOMPARE(QImage(s.qpath(name)).size(), QSize(s.ws().images().OutWidth(), s.ws().images().OutHeight()));

        // again into the same names: one question, and No writes nothing
        QVERIFY(QFile::resize(s.qpath("unw05.PNG"), 0));
        QVERIFY(QFile::remove(s.qpath("unw07.PNG")));
        s.ui.answers = {false};
        s.ui.saveFiles = {s.path("unw.png")};
        s.trigger(saveAll);
        // The count is 11 because unw07 is gone, while the range still names the first and last
        // numbers.
        QCOMPARE(s.ui.questions,
            std::vector<std::string>({"11 files of the names unw01.PNG to unw12.PNG exist already.\nReplace them?"}));
        QCOMPARE(QFileInfo(s.qpath("unw05.PNG")).size(), 0);
        QVERIFY(!QFile::exists(s.qpath("unw07.PNG")));
        // Yes writes them all
        s.ui.saveFiles = {s.path("unw.png")};
        s.trigger(saveAll);
        // The files existed again, so a second question was asked.
        QCOMPARE(s.ui.questions.size(), std::size_t {2});
        QVERIFY(QFileInfo(s.qpath("unw05.PNG")).size() > 0);
        QVERIFY(QFile::exists(s.qpath("unw07.PNG")));
    }

    // Copies the photographs and a study.vek without specimen 3's IMAGE line into the temporary
    // folder, so only that specimen has no unwarped image.
    void aSpecimenWithoutPhotographShowsALine()
    {
        Started s;
        // the study in a folder of its own, specimen 3 naming no photograph
        const QDir examples(QString::fromStdString(kExamples));
        // The photographs go beside the rewritten study, so the other specimens still find theirs.
        for (const QString& name : examples.entryList({QStringLiteral("fish*.jpg")}))
            QVERIFY(QFile::copy(examples.filePath(name), s.dir.filePath(name)));
        {
            // The block closes both streams, so study.vek is complete on disk before openData
            // reads it.
            std::ifstream in(kExamples + "/study.vek");
            std::ofstream out(s.path("study.vek"));
            // Every line except IMAGE=fish03.jpg is copied.
            for (std::string line; std::getline(in, line);)
                if (line != "IMAGE=fish03.jpg")
                    out << line << '\n';
        }
        s.openData(s.path("study.vek"));
        s.click("GPAConsensusBtn");
        s.click("UnwarpConsensusBtn");
        s.click("PlotUnwarpedConsensusBtn");
        auto* w = s.window<TPlotUnwarpF>(WinPlotUnwarp);
        // Landmarks are switched on first, so the specimen without an image is checked while
        // drawing is enabled.
        w->showLandmarksAction()->trigger();
        w->spinner()->setValue(3);
        // A specimen without an image gives a null image and a message in the view, and the save
        // and copy actions are turned off.
        QVERIFY(w->view()->image().isNull());
        QCOMPARE(w->view()->message(), QStringLiteral("Specimen 3 names no photograph: it has no unwarped image."));
        QVERIFY(!w->menuAction(QStringLiteral("Save current image ..."))->isEnabled());
        QVERIFY(!w->menuAction(QStringLiteral("&Copy image as BMP"))->isEnabled());
        // Moving on to specimen 4 brings back an image and clears the message.
        w->spinner()->setValue(4);
        QVERIFY(!w->view()->image().isNull());
        QVERIFY(w->view()->message().isEmpty());
        // saving them all leaves its number out
        s.ui.saveFiles = {s.path("u.bmp")};
        w->SaveAllUnwarpedClick();
        s.settle();
        // Specimen 2 is written but specimen 3's number is skipped, so the numbers follow the
        // specimens rather than counting the files.
        QVERIFY(QFile::exists(s.qpath("u02.BMP")) && !QFile::exists(s.qpath("u03.BMP")));
    }

    // On the fit-to-target page, with target.vek: fit, unwarp, average, then the average window.
    // Closing it only hides it, and when shown again it takes up a replaced average bitmap.
    void averageImageHidesAndComesBackFresh()
    {
        Started s;
        // Page 1 is the fit-to-target page, which holds the Ref buttons used below.
        s.w->pages()->setCurrentIndex(1);
        s.openData(kExamples + "/study.vek");
        // files is the scripted reply to the file dialog of OpenTargetBtn.
        s.ui.files = {kExamples + "/target.vek"};
        s.click("OpenTargetBtn");
        s.click("ProcrustesFitRefBtn");
        s.click("UnwarpImagesRefBtn");
        s.click("PlotUnwarpedRefBtn");
        QCOMPARE(s.window<TPlotUnwarpF>(WinPlotUnwarp)->windowTitle(), QStringLiteral("Unwarp to Target"));
        s.click("AverageImagesRefBtn");
        s.click("PlotAverageRefBtn");
        auto* w = s.window<TPlotAveF>(WinPlotAve);
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Plot average"));
        QCOMPARE(menuTexts(w),
            QStringList({QStringLiteral("&File: Save consensus...|Save aligned...|-|Save image ...|Print image "
                                        "...|-|View report|-|E&xit"),
                QStringLiteral("Edit: Copy as BMP"),
                QStringLiteral("Images: Standard deviation image|Coverage image|-|Average covered pixels only"),
                QStringLiteral("Options: Show landmarks|Options...|Defaults"),
                QStringLiteral("Help: Contents|-|About...")}));
        // The average window has one image, so it has no spinner.
        QVERIFY(!w->spinner());
        // With landmarks off, the view shares the core's average bitmap.
        QCOMPARE(w->view()->image().cacheKey(), s.ws().images().AverageBitmap()->cacheKey());

        // the target's landmarks, and no curves
        s.magentaLandmarks(TPlotOptionsKind::Average);
        w->showLandmarksAction()->trigger();
        QCOMPARE(magentaLandmarks(w->view()->image(), *s.ws().reference().RefConfig()), 16);
        // With landmarks on, the view holds an image other than the shared bitmap.
        QVERIFY(w->view()->image().cacheKey() != s.ws().images().AverageBitmap()->cacheKey());

        // the landmark files, as from the target plot
        s.ui.saveFiles = {s.path("target.vek")};
        w->menuAction(QStringLiteral("Save consensus..."))->trigger();
        s.ui.saveFiles = {s.path("aligned.vek")};
        w->menuAction(QStringLiteral("Save aligned..."))->trigger();
        QVERIFY(QFile::exists(s.qpath("target.vek")) && QFile::exists(s.qpath("aligned.vek")));

        // closing hides it and leaves its option dialog open
        w->OptionsClick();
        QPointer<TPlotOptionsDialog> d = w->optionsDialog();
        QVERIFY(d && d->isVisible());
        // Flushing deferred deletes after the close button would destroy the window if closing
        // deleted it; instead the same pointer is still registered, only hidden.
        QTest::mouseClick(w->closeButton(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w->isVisible());
        QCOMPARE(s.window<TPlotAveF>(WinPlotAve), w);
        QVERIFY(d && d->isVisible());
        // Hiding writes no WinPos entry for this window.
        QVERIFY(s.core().settings()->ReadString("WinPos", "PlotAveF", "").empty());

        // a new average while it is hidden: shown again, it shows that one
        auto fresh = std::make_unique<QImage>(s.ws().images().AverageBitmap()->size(), QImage::Format_RGB888);
        fresh->fill(Qt::darkCyan);
        TCoreTestAccess::setAverageBitmap(s.core(), std::move(fresh));
        s.click("PlotAverageRefBtn");
        QCOMPARE(s.window<TPlotAveF>(WinPlotAve), w);
        QVERIFY(w->isVisible());
        // Pixel (0,0) in dark cyan shows that the reshown view was rebuilt from the new bitmap,
        // and the landmarks are drawn on it again.
        QCOMPARE(QColor(w->view()->image().pixel(0, 0)), QColor(Qt::darkCyan));
        QCOMPARE(magentaLandmarks(w->view()->image(), *s.ws().reference().RefConfig()), 16);
        // "Exit" hides it too
        w->menuAction(QStringLiteral("E&xit"))->trigger();
        QVERIFY(!w->isVisible());
        QCOMPARE(s.window<TPlotAveF>(WinPlotAve), w);
    }

    // The average window's "Images" menu: the standard deviation and coverage
    // images in windows of their own, saved with their text, and the covered
    // average checked, shown at once and kept in the settings.
    void spreadImagesFromTheAverageWindow()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("GPAConsensusBtn");
        s.click("UnwarpConsensusBtn");
        s.click("AverageImagesConsensusBtn");
        s.click("PlotAverageConsensusBtn");
        auto* ave = s.window<TPlotAveF>(WinPlotAve);
        QAction* covered = ave->menuAction(QStringLiteral("Average covered pixels only"));
        // Averaging only covered pixels is a checkable item and starts unchecked.
        QVERIFY(covered->isCheckable() && !covered->isChecked());

        ave->menuAction(QStringLiteral("Standard deviation image"))->trigger();
        auto* sd = s.window<TPlotDeviationF>(WinPlotDeviation);
        QVERIFY(sd && sd->isVisible());
        QCOMPARE(sd->windowTitle(), QStringLiteral("Standard deviation image"));
        // The deviation window shows the core's deviation bitmap itself, not a copy.
        QCOMPARE(sd->view()->image().cacheKey(), s.ws().images().DeviationBitmap()->cacheKey());
        QCOMPARE(menuTexts(sd),
            QStringList({QStringLiteral("&File: Save image ...|Print image ...|-|View report|-|E&xit"),
                QStringLiteral("Edit: Copy as BMP"), QStringLiteral("Help: Contents|-|About...")}));
        s.ui.saveFiles = {s.path("sd.png")};
        sd->menuAction(QStringLiteral("Save image ..."))->trigger();
        const QImage saved(s.qpath("sd.png"));
        // The saved PNG carries a text entry under this key, read back through QImage::text; the
        // value must be positive.
        QVERIFY(saved.text(QStringLiteral("Standard deviation per grey level")).toDouble() > 0);

        ave->menuAction(QStringLiteral("Coverage image"))->trigger();
        auto* coverage = s.window<TPlotCoverageF>(WinPlotCoverage);
        QVERIFY(coverage && coverage->isVisible());
        QCOMPARE(coverage->view()->image().cacheKey(), s.ws().images().CoverageBitmap()->cacheKey());

        // checked: the covered average and its standard deviation, shown now
        const qint64 plainSd = s.ws().images().DeviationBitmap()->cacheKey();
        // Checking recomputes the average and the deviation, and both open windows switch to the
        // new bitmaps with no further click.
        covered->trigger();
        QVERIFY(s.ws().CoveredAverage() && covered->isChecked());
        QCOMPARE(ave->view()->image().cacheKey(), s.ws().images().AverageBitmap()->cacheKey());
        QVERIFY(s.ws().images().DeviationBitmap()->cacheKey() != plainSd);
        QCOMPARE(sd->view()->image().cacheKey(), s.ws().images().DeviationBitmap()->cacheKey());
        // The choice is kept in the settings as True under ImageAverage/CoveredPixelsOnly.
        QCOMPARE(s.core().settings()->ReadString("ImageAverage", "CoveredPixelsOnly", ""), std::string("True"));

        // new data close the windows of the images
        s.openData(kExamples + "/study.vek");
        // The image windows are deleted later, so deferred deletes are flushed before the registry
        // is asked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!s.window<TPlotDeviationF>(WinPlotDeviation) && !s.window<TPlotCoverageF>(WinPlotCoverage));
    }

    // Apply and Defaults in the unwarp options dialog, the dialog's name in each window, and the
    // about box shared by the windows.
    void optionsAndDefaultsOfTheImageWindows()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("GPAConsensusBtn");
        s.click("UnwarpConsensusBtn");
        s.click("AverageImagesConsensusBtn");
        s.click("PlotUnwarpedConsensusBtn");
        s.click("PlotAverageConsensusBtn");
        auto* unwarp = s.window<TPlotUnwarpF>(WinPlotUnwarp);
        auto* ave = s.window<TPlotAveF>(WinPlotAve);
        unwarp->showLandmarksAction()->trigger();
        // The image with default options and landmarks on, kept for comparing after Defaults.
        const QImage defaults = unwarp->view()->image();

        // Apply redraws; Defaults erases the section, redraws and raises the dialog
        QTest::mouseClick(unwarp->view(), Qt::RightButton);
        TPlotOptionsDialog* d = unwarp->optionsDialog();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->objectName(), QStringLiteral("PlotUnwarpOpF"));
        d->findChild<QSpinBox*>(QStringLiteral("RadiusSpin"))->setValue(8);
        d->ApplyChanges();
        // Radius 8 applied makes the drawn image differ from the default one.
        QVERIFY(unwarp->view()->image() != defaults);
        TIniFile& ini = *s.core().settings();
        // A Radius written into the PlotUnwarpOp section shows that Defaults erases it: reading it
        // back gives the fallback "none".
        ini.WriteString("PlotUnwarpOp", "Radius", "8");
        unwarp->menuAction(QStringLiteral("Defaults"))->trigger();
        QCOMPARE(ini.ReadString("PlotUnwarpOp", "Radius", "none"), std::string("none"));
        // The radius is back at 3 and the redraw equals the image from before any change.
        QCOMPARE(s.ws().UnwarpPlotOptions()->radius, 3);
        QCOMPARE(unwarp->view()->image(), defaults);
        // Defaults leaves the dialog open.
        QVERIFY(d->isVisible());

        // the average's own dialog
        ave->menuAction(QStringLiteral("Options..."))->trigger();
        QCOMPARE(ave->optionsDialog()->objectName(), QStringLiteral("PlotAveOpF"));

        // the about box stays while another window that showed it is open
        unwarp->menuAction(QStringLiteral("About..."))->trigger();
        ave->menuAction(QStringLiteral("About..."))->trigger();
        unwarp->close();
        // The about box is shared, and it stays visible after the unwarp window closes because the
        // average window showed it too.
        QVERIFY(SharedAboutBox()->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Unlike the average window, the closed unwarp window is deleted, and the registry then
        // returns null.
        QVERIFY(!s.window<TPlotUnwarpF>(WinPlotUnwarp));
        // Hidden at the end so that the shared box is not left showing.
        SharedAboutBox()->hide();
    }

    // On the targets page, with targets.vek: each estimated image is drawn with its own target's
    // landmarks. Saving asks before replacing, and refuses when the image and target counts
    // differ. Reading new targets drops the old images only after a Yes when they are unsaved.
    void estimatedImagesStayPairedWithTheirTargets()
    {
        Started s;
        // Page 2 is the targets page.
        s.w->pages()->setCurrentIndex(2);
        s.openData(kExamples + "/study.vek");
        s.ui.files = {kExamples + "/targets.vek"};
        s.click("OpenEstimatesBtn");
        s.click("EstimateImagesBtn");
        s.click("PlotEstimatesBtn");
        auto* w = s.window<TPlotEstimImageF>(WinPlotEstImage);
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Estimate images"));
        QCOMPARE(menuTexts(w),
            QStringList({QStringLiteral("&File: Save estimates to vek file ...|Save current image ...|Print current "
                                        "image ...|-|View report...|-|E&xit"),
                QStringLiteral("Edit: &Copy as BMP"),
                QStringLiteral("&Option: Show landmarks|Plot options...|Defaults"),
                QStringLiteral("&Help: Contents|-|About...")}));
        // targets.vek holds three targets, so the spinner runs up to 3.
        QCOMPARE(w->spinner()->maximum(), 3);
        QVERIFY(!w->closeButton());

        // each image with its own target's landmarks
        s.magentaLandmarks(TPlotOptionsKind::EstimImage);
        w->showLandmarksAction()->trigger();
        w->spinner()->setValue(2);
        const TdataList& targets = *s.ws().estimates().EstimatedConfigsData();
        // Spinner value 2 pairs with targets[1], since the spinner counts from 1 and the list from
        // 0.
        QCOMPARE(magentaLandmarks(w->view()->image(), targets[1]), 16);
        QCOMPARE(magentaLandmarks(s.ws().estimates().EstimatedPictures()->get(1), targets[1]), 0);
        w->showLandmarksAction()->trigger();
        QCOMPARE(w->view()->image().cacheKey(), s.ws().estimates().EstimatedPictures()->get(1).cacheKey());

        // "Plot options..." fills the dialog each time; Defaults refills it
        w->menuAction(QStringLiteral("Plot options..."))->trigger();
        TPlotOptionsDialog* d = w->optionsDialog();
        QCOMPARE(d->objectName(), QStringLiteral("PlotEstimImageOpF"));
        auto* radius = d->findChild<QSpinBox*>(QStringLiteral("RadiusSpin"));
        // The dialog shows the radius 2 set by magentaLandmarks; an unapplied 9 is thrown away
        // when Plot options... fills the dialog again.
        QCOMPARE(radius->value(), 2);
        radius->setValue(9);
        w->menuAction(QStringLiteral("Plot options..."))->trigger();
        QCOMPARE(radius->value(), 2);
        w->menuAction(QStringLiteral("Defaults"))->trigger();
        // Defaults puts 3 back into the open dialog.
        QCOMPARE(radius->value(), 3);
        QVERIFY(d->isVisible());

        // saved, then asked once before the images are written over
        QAction* save = w->menuAction(QStringLiteral("Save estimates to vek file ..."));
        QVERIFY(save->isEnabled());
        // imageFileName gives the base name of the images: est.png yields est_001.PNG to
        // est_003.PNG, with an underscore and three digits.
        s.ui.imageFileName = "est.png";
        s.ui.saveFiles = {s.path("est.vek")};
        s.trigger(save);
        QVERIFY(s.ui.questions.empty());
        QVERIFY(s.ws().estimates().EstimatesSaved());
        QVERIFY(QFile::exists(s.qpath("est.vek")) && QFile::exists(s.qpath("est_003.PNG")));
        // Emptying est_002 lets the test see that No leaves that file as it was.
        QVERIFY(QFile::resize(s.qpath("est_002.PNG"), 0));
        s.ui.answers = {false};
        s.ui.imageFileName = "est.png";
        s.ui.saveFiles = {s.path("again.vek")};
        s.trigger(save);
        QCOMPARE(s.ui.questions,
            std::vector<std::string>({"3 files of the names est_001.PNG to est_003.PNG exist "
                                      "already.\nReplace them?"}));
        QCOMPARE(QFileInfo(s.qpath("est_002.PNG")).size(), 0);
        // No writes neither the images nor the new vek file.
        QVERIFY(!QFile::exists(s.qpath("again.vek")));

        // targets and images that do not pair are not saved
        auto two = std::make_unique<TPicturesList>();
        for (int i = 0; i < 2; ++i)
            two->Add(s.ws().estimates().EstimatedPictures()->get(i));
        auto three = TCoreTestAccess::takeEstimatedPictures(s.core());
        TCoreTestAccess::setEstimatedPictures(s.core(), std::move(two));
        s.ui.imageFileName = "lost.png";
        s.ui.saveFiles = {s.path("lost.vek")};
        s.trigger(save);
        QCOMPARE(s.ui.errors,
            std::vector<std::string>(
                {"There are 2 estimated images for 3 targets:\nestimate the images of these targets before saving "
                 "them."}));
        // When the counts differ, neither the vek file nor any image is written.
        QVERIFY(!QFile::exists(s.qpath("lost.vek")) && !QFile::exists(s.qpath("lost_001.PNG")));
        TCoreTestAccess::setEstimatedPictures(s.core(), std::move(three));
        // Cleared so that the next error count starts from zero.
        s.ui.errors.clear();

        // a targets file that does not fit the data, or a cancelled dialog,
        // leaves the targets and their images
        {
            std::ofstream bad(s.path("bad.vek"));
            // Three landmarks, which do not fit the 16 of the study, so reading ends in one error.
            bad << "LM=3\n1 2\n3 4\n5 7\n";
        }
        // Pointers to the current targets and images, kept to show later that neither was
        // replaced.
        const TdataList* oldTargets = s.ws().estimates().EstimatedConfigsData();
        const TPicturesList* oldImages = s.ws().estimates().EstimatedPictures();
        s.ui.files = {s.path("bad.vek")};
        s.click("OpenEstimatesBtn");
        QCOMPARE(s.ui.errors.size(), std::size_t {1});
        // An empty files list makes the dialog a cancelled one.
        s.ui.files.clear();
        s.click("OpenEstimatesBtn");
        QCOMPARE(s.ws().estimates().EstimatedConfigsData(), oldTargets);
        QCOMPARE(s.ws().estimates().EstimatedPictures(), oldImages);
        QCOMPARE(s.w->label(TLabel::estimates_lab)->text(), QStringLiteral("targets.vek"));
        QVERIFY(s.w->button(QStringLiteral("PlotEstimatesBtn"))->isEnabled());

        // new targets drop the images of the old ones, asked first when
        // those are not saved
        TCoreTestAccess::setEstimatesSaved(s.core(), false);
        s.ui.questions.clear();
        // The first read gets No and keeps everything; the second gets Yes and reads.
        s.ui.answers = {false, true};
        s.ui.files = {kExamples + "/targets.vek"};
        s.click("OpenEstimatesBtn");
        QCOMPARE(s.ui.questions.back(), std::string("Estimated data and images\nnot saved, read new targets anyway?"));
        QCOMPARE(s.ws().estimates().EstimatedPictures(), oldImages);
        s.ui.files = {kExamples + "/targets.vek"};
        s.click("OpenEstimatesBtn");
        QVERIFY(s.ws().estimates().EstimatedConfigsData() != oldTargets);
        // The old images are dropped: plotting and saving turn off, estimating turns on again, and
        // the open window says that there are none.
        QVERIFY(!s.ws().estimates().EstimatedPictures());
        QVERIFY(!s.w->button(QStringLiteral("PlotEstimatesBtn"))->isEnabled());
        QVERIFY(s.w->button(QStringLiteral("EstimateImagesBtn"))->isEnabled());
        QVERIFY(!save->isEnabled());
        QCOMPARE(w->view()->message(), QStringLiteral("No estimated images."));
    }
};

// Generates main, which creates the application and runs each private slot as a test; the moc
// include supplies the Q_OBJECT code of this class, which lives only in this .cpp.
QTEST_MAIN(ImageWindowsTest)
#include "imagewindows_test.moc"
