#include "app/widgets/mainwindow.h"
#include "dialogs/widgets/about.h"
#include "dialogs/widgets/helpwindow.h"
#include "fileio/inifile.h"
#include "model/specimen.h"
#include "plot/render.h"
#include "plot/widgets/imageview.h"
#include "plot/widgets/optionsdialog.h"
#include "plot/widgets/plotcon.h"
#include "plot/widgets/plotdata.h"
#include "plot/widgets/plotestimatedconfigs.h"
#include "plot/widgets/spinedit.h"
#include "report/widgets/reportwindow.h"
#include "startedwindow.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <fstream>
#include <functional>
#include <thread>

using namespace vek;

namespace {

using vektest::menuTexts;

const std::string kExamples = VEKORA_EXAMPLES;

// A started main window whose dialogs and boxes are answered by `ui`.
struct Started : vektest::TStartedWindow<> {
    // Every message the windows were to show, once control is back in the
    // event loop.
    const std::vector<std::string>& errors()
    {
        QCoreApplication::processEvents();
        return ui.errors;
    }
};

QString hintOf(TPlotWindow* w, const char* text) { return w->menuAction(QLatin1String(text))->toolTip(); }

bool sameColor(QRgb pixel, TColor color) { return QColor(pixel) == ColorFromSetting(color); }

} // namespace

class PlotWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void consensusPlotOpensWithItsMenus()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        QVERIFY(!s.w->button(QStringLiteral("PlotConsenBtn"))->isEnabled());
        s.click("GPAConsensusBtn");
        s.click("PlotConsenBtn");
        auto* w = s.window<TPlotConF>(WinPlotCon);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Consensus"));
        QCOMPARE(menuTexts(w),
            QStringList({QStringLiteral("&File: Save consensus...|Save aligned...|-|Save image ...|Print image "
                                        "...|-|View report|-|E&xit"),
                QStringLiteral("Edit: Copy as BMP"),
                QStringLiteral("Options: Options...|Defaults|-|Vectors|Points|-|Deformation grid|Grid "
                               "magnification ..."),
                QStringLiteral("Help: Contents|-|About...")}));
        QVERIFY(!w->points() && !w->vectors());
        // the canvas is the view's, and follows it
        QCOMPARE(w->view()->image().size(), w->view()->size());
        w->resize(w->width() + 40, w->height() + 30);
        QCOMPARE(w->view()->image().size(), w->view()->size());
        // the close button stays 95 pixels left of the panel's right edge
        QCOMPARE(w->closeButton()->x(), w->controlPanel()->width() - 95);
        QCOMPARE(w->controlPanel()->height(), 35);
        // the main action shows the same window again
        s.click("PlotConsenBtn");
        QCOMPARE(s.window<TPlotConF>(WinPlotCon), w);
        // "Copy as BMP": what the view shows
        w->menuAction(QStringLiteral("Copy as BMP"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), w->view()->image().size());
        // F1: the page of the consensus plot
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_F1);
        QVERIFY(HelpWindow());
        QCOMPARE(HelpWindow()->browser()->source().fragment(), QStringLiteral("consensus"));
        // the about box goes with the last window that showed it
        w->menuAction(QStringLiteral("About..."))->trigger();
        QVERIFY(SharedAboutBox()->isVisible());
        w->close();
        QVERIFY(!SharedAboutBox()->isVisible());
    }

    void vectorsDrawOneArrowPerSpecimenAndLandmark()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("GPAConsensusBtn");
        s.click("PlotConsenBtn");
        auto* w = s.window<TPlotConF>(WinPlotCon);
        // solid arrows and no dots, so that every arrow's tip shows
        auto* o = dynamic_cast<TOptionsConsen*>(s.core().editPlotOptions(TPlotOptionsKind::Consensus));
        o->radius = 0;
        o->ArrowStyle = TPenStyle::Solid;
        const TWorkspace& ws = s.core().workspace();
        // the canvas pixel of each aligned specimen's landmarks
        auto tips = [&](const QImage& canvas) {
            const TRefBounds& b = ws.reference().RefBounds();
            const TPlotScale scale = SetPlotScale(
                *o, b.XMin, b.YMin, b.XMax, b.YMax, canvas.width(), canvas.height(), ws.DeltaX(), ws.DeltaY());
            std::vector<QPoint> points;
            for (const auto& sp : *ws.reference().AlignedData())
                for (unsigned i = 1; i <= sp->nLM(); ++i)
                    points.push_back(DataToCanvas(scale, sp->getXY3(i, 1), sp->getXY3(i, 2)));
            return points;
        };
        auto count = [&](TColor color) {
            const QImage canvas = w->view()->image();
            int n = 0;
            for (const QPoint& p : tips(canvas))
                n += sameColor(canvas.pixel(p), color) ? 1 : 0;
            return n;
        };
        const int expected = 12 * 16;
        w->menuAction(QStringLiteral("Vectors"))->trigger();
        QVERIFY(w->vectors());
        QCOMPARE(count(o->ArrowColor), expected);
        w->menuAction(QStringLiteral("Vectors"))->trigger();
        QCOMPARE(count(o->ArrowColor), 0);
        // "Points": a dot at each specimen's landmark, filled while the
        // reference's are rings
        o->radius = 2;
        w->menuAction(QStringLiteral("Points"))->trigger();
        QCOMPARE(count(o->PointColor), expected);
        w->menuAction(QStringLiteral("Points"))->trigger();
        QVERIFY(count(o->PointColor) < expected / 4);
    }

    void optionsDialogDefaultsAndRightClick()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("GPAConsensusBtn");
        s.click("PlotConsenBtn");
        auto* w = s.window<TPlotConF>(WinPlotCon);
        const QImage before = w->view()->image();

        // right-click opens the dialog; Apply redraws with what it holds
        QTest::mouseClick(w->view(), Qt::RightButton);
        TPlotOptionsDialog* d = w->optionsDialog();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->objectName(), QStringLiteral("PlotConOpF"));
        d->findChild<QSpinBox*>(QStringLiteral("RadiusSpin"))->setValue(9);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Apply")), Qt::LeftButton);
        QCOMPARE(s.core().workspace().ConsensusPlotOptions()->radius, 9);
        QVERIFY(w->view()->image() != before);

        // Defaults: the section leaves the file, a fresh set replaces the old
        TIniFile& ini = *s.core().settings();
        ini.WriteString("PlotConsensusOp", "Radius", "9");
        const TOptions* old = s.core().workspace().ConsensusPlotOptions();
        w->menuAction(QStringLiteral("Defaults"))->trigger();
        QCOMPARE(ini.ReadString("PlotConsensusOp", "Radius", "none"), std::string("none"));
        QVERIFY(s.core().workspace().ConsensusPlotOptions() != old);
        QCOMPARE(s.core().workspace().ConsensusPlotOptions()->radius, 3);
        QCOMPARE(w->view()->image(), before);
        QVERIFY(w->optionsDialog()->isVisible()); // brought to the front
        // the dialog stores into the new set, never into the freed one
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
        QCOMPARE(s.core().workspace().ConsensusPlotOptions()->radius, 9);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w->optionsDialog());
    }

    void landmarkFilesSavedFromTheConsensusPlot()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("GPAConsensusBtn");
        s.click("PlotConsenBtn");
        auto* w = s.window<TPlotConF>(WinPlotCon);
        s.ui.saveFiles = {s.path("cons.vek")};
        w->menuAction(QStringLiteral("Save consensus..."))->trigger();
        s.ui.saveFiles = {s.path("aligned.qmx")};
        w->menuAction(QStringLiteral("Save aligned..."))->trigger();
        QVERIFY(QFile::exists(QString::fromStdString(s.path("cons.vek"))));
        QVERIFY(QFile::exists(QString::fromStdString(s.path("aligned.qmx"))));
        QVERIFY(s.core().workspace().reference().AlignedSaved());
        s.ui.saveFiles = {s.path("aligned.txt")};
        w->menuAction(QStringLiteral("Save aligned..."))->trigger();
        QCOMPARE(s.errors(), std::vector<std::string>({"Unsupported file type"}));
        QVERIFY(!QFile::exists(QString::fromStdString(s.path("aligned.txt"))));
        // the plot image through the save-image dialog
        s.ui.saveFiles = {s.path("plot.png")};
        w->menuAction(QStringLiteral("Save image ..."))->trigger();
        QCOMPARE(QImage(QString::fromStdString(s.path("plot.png"))).size(), w->view()->image().size());
    }

    void targetPlotSurvivesANewTarget()
    {
        Started s;
        s.w->pages()->setCurrentIndex(1);
        s.openData(kExamples + "/study.vek");
        s.ui.files = {kExamples + "/target.vek"};
        s.click("OpenTargetBtn");
        s.click("PlotConsensusRefBtn");
        auto* w = s.window<TPlotConF>(WinPlotCon);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Target"));
        // nothing aligned yet: nothing to save
        QVERIFY(!w->menuAction(QStringLiteral("Save aligned..."))->isEnabled());
        QVERIFY(w->menuAction(QStringLiteral("Save consensus..."))->isEnabled());
        s.click("ProcrustesFitRefBtn");
        QVERIFY(w->menuAction(QStringLiteral("Save aligned..."))->isEnabled());
        w->menuAction(QStringLiteral("Vectors"))->trigger();
        const QImage fitted = w->view()->image();

        // a new target replaces the reference and drops the aligned specimens
        // under the open plot, which draws the new target alone
        s.ui.files = {kExamples + "/targets.vek"};
        s.click("OpenTargetBtn");
        QCOMPARE(s.window<TPlotConF>(WinPlotCon), w);
        QVERIFY(!s.core().workspace().reference().AlignedData());
        QVERIFY(w->view()->image() != fitted);
        QVERIFY(!w->menuAction(QStringLiteral("Save aligned..."))->isEnabled());
        // and a cancelled one leaves no reference: an empty plot
        s.ui.files.clear();
        s.click("OpenTargetBtn");
        QVERIFY(!s.core().workspace().reference().RefConfig());
        const QImage empty = w->view()->image();
        QImage white(empty.size(), empty.format());
        white.fill(Qt::white);
        QCOMPARE(empty, white);
    }

    // A step runs on the worker thread: the open plot goes on painting the
    // workspace as it is committed, as it is resized, and a stop asked for
    // from another thread ends the step with nothing changed.
    void aPlotPaintsWhileAStepRunsAndTheStepStops()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("GPAConsensusBtn");
        s.click("PlotConsenBtn");
        auto* w = s.window<TPlotConF>(WinPlotCon);
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QImage before = w->view()->image();
        std::vector<std::string> texts;
        s.ui.onProgressText = [&](const std::string& text) { texts.push_back(text); };
        QTest::mouseClick(s.w->button(QStringLiteral("UnwarpConsensusBtn")), Qt::LeftButton);
        QVERIFY(s.core().busy());
        // the window paints while the photographs are unwarped
        QTRY_VERIFY(!texts.empty() && texts.back().rfind("Unwarping ", 0) == 0);
        w->resize(w->width() + 40, w->height() + 30);
        QTRY_COMPARE(w->view()->image().size(), w->view()->size());
        QVERIFY(w->view()->image() != before);
        QVERIFY(s.core().busy());
        std::thread([&s] { s.core().requestStop(); }).join();
        QVERIFY(vektest::WaitForStep(s.core()));
        s.ui.onProgressText = nullptr;
        QVERIFY(!s.core().workspace().images().UnwarpedPictures());
        QVERIFY(s.core().workspace().reference().AlignedSaved());
        QVERIFY(s.w->button(QStringLiteral("UnwarpConsensusBtn"))->isEnabled());
        QVERIFY(s.w->reportWindow()->document()->toPlainText().contains(
            QStringLiteral("*** stopped by the user; nothing was changed.")));
        // and runs again to its end, the plot following the workspace
        s.click("UnwarpConsensusBtn");
        QVERIFY(s.core().workspace().images().UnwarpedPictures());
        QCOMPARE(w->view()->image().size(), w->view()->size());
    }

    void specimenPlotShowsEachPhotograph()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("PlotDataConsensusBtn");
        auto* w = s.window<TPlotDataF>(WinPlotData);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Plot specimens"));
        QCOMPARE(menuTexts(w),
            QStringList({QStringLiteral("&File: Save image ...|&Print image ...|-|&View report|-|E&xit"),
                QStringLiteral("&Edit: &Copy as BMP"),
                QStringLiteral("&Option: Plot options|Defaults|-|Deformation grid|Grid magnification ..."),
                QStringLiteral("&Help: &Contents|-|&About")}));
        QCOMPARE(hintOf(w, "Defaults"), QStringLiteral("Restore options to default"));
        QCOMPARE(hintOf(w, "&Copy as BMP"), QStringLiteral("Copy plot to clipboard"));
        QCOMPARE(w->spinner()->maximum(), 12);
        QVERIFY(QString::fromStdString(w->photoPath()).endsWith(QStringLiteral("fish01.jpg")));
        QCOMPARE(w->view()->image().size(), QSize(800, 600));
        // the first landmark (165.53, 343.47) in the image's pixel grid
        const TOptions& o = *s.core().workspace().SpecimenPlotOptions();
        const QImage first = w->view()->image();
        QVERIFY(sameColor(first.pixel(166 + o.radius, 600 - 343), o.PointColor));

        w->spinner()->setValue(2);
        QVERIFY(QString::fromStdString(w->photoPath()).endsWith(QStringLiteral("fish02.jpg")));
        QVERIFY(w->view()->image() != first);
        // what did not change is not drawn again
        const qint64 key = w->view()->image().cacheKey();
        s.core().DecimalMenuPeriodClick();
        QCOMPARE(w->view()->image().cacheKey(), key);
        QVERIFY(s.errors().empty());

        // the GPA leaves the window open on its specimen
        s.click("GPAConsensusBtn");
        QCOMPARE(s.window<TPlotDataF>(WinPlotData), w);
        QCOMPARE(w->shown(), 2);
    }

    void anUnreadablePhotographIsReportedOnce()
    {
        Started s;
        // a study folder of its own, the first photograph cut short: its
        // header reads, its pixels do not
        const QDir examples(QString::fromStdString(kExamples));
        for (const QString& name : examples.entryList({QStringLiteral("fish*.jpg"), QStringLiteral("study.vek")}))
            QVERIFY(QFile::copy(examples.filePath(name), s.dir.filePath(name)));
        QVERIFY(QFile::resize(s.dir.filePath(QStringLiteral("fish01.jpg")), 20000));
        s.openData(s.path("study.vek"));
        s.click("PlotDataConsensusBtn");
        auto* w = s.window<TPlotDataF>(WinPlotData);
        s.core().DecimalMenuPeriodClick(); // the windows hear of a change
        w->redraw();
        QCOMPARE(s.errors().size(), std::size_t {1});
        QVERIFY(QString::fromStdString(s.ui.errors[0]).startsWith(QStringLiteral("Cannot read image")));
        // the specimen is drawn on a plain frame
        QVERIFY(!w->view()->image().isNull());
        QVERIFY(w->view()->image().width() < 800);
    }

    void spinnerHoldsAnyNumberOfSpecimens()
    {
        Started s;
        std::ofstream out(s.path("many.vek"));
        for (int k = 0; k < 1200; ++k)
            out << "LM=3\n" << 10 + k % 7 << " 20\n30 " << 40 + k % 5 << "\n50 10\n";
        out.close();
        s.openData(s.path("many.vek"));
        s.click("PlotDataConsensusBtn");
        auto* w = s.window<TPlotDataF>(WinPlotData);
        QCOMPARE(w->spinner()->maximum(), 1200);
        w->spinner()->selectAll();
        QTest::keyClicks(w->spinner(), QStringLiteral("1150"));
        w->spinner()->takeValue();
        QCOMPARE(w->shown(), 1150);
        QVERIFY(s.errors().empty());
    }

    void estimatedConfigurationsPlot()
    {
        Started s;
        s.w->pages()->setCurrentIndex(2);
        s.openData(kExamples + "/study.vek");
        s.ui.files = {kExamples + "/targets.vek"};
        s.click("OpenEstimatesBtn");
        s.click("PlotTargetsEstimatesBtn");
        auto* w = s.window<TPlotEstimatedConfigsF>(WinPlotEstConfigs);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Plot estimated configurations"));
        QCOMPARE(menuTexts(w).first(),
            QStringLiteral("&File: Save estimated configs. ...|Save current image ...|&Print current "
                           "image...|-|&View report|-|E&xit"));
        TOptions* o = s.core().editPlotOptions(TPlotOptionsKind::EstimatedConfigs);
        QCOMPARE(o->xMargin, 20);
        QCOMPARE(w->spinner()->maximum(), 3);
        QVERIFY(w->spinner()->isEnabled());
        const QSize framed = w->view()->image().size();
        w->spinner()->setValue(3);
        QCOMPARE(w->view()->image().size(), framed); // one frame for every target

        // VEK and QMX; another type is refused
        for (const char* name : {"targets.vek", "targets.QMX", "targets.txt"}) {
            s.ui.saveFiles = {s.path(name)};
            w->menuAction(QStringLiteral("Save estimated configs. ..."))->trigger();
        }
        QVERIFY(QFile::exists(QString::fromStdString(s.path("targets.vek"))));
        QVERIFY(QFile::exists(QString::fromStdString(s.path("targets.QMX"))));
        QVERIFY(!QFile::exists(QString::fromStdString(s.path("targets.txt"))));
        QCOMPARE(s.errors(), std::vector<std::string>({"Unsupported file type"}));
        std::ifstream written(s.path("targets.vek"));
        std::string first;
        std::getline(written, first);
        QVERIFY(QString::fromStdString(first).contains(QStringLiteral("Estimated target-1")));

        // Apply recomputes the frame; Defaults closes the dialog
        w->OptionsClick();
        QPointer<TPlotOptionsDialog> d = w->optionsDialog();
        d->findChild<QSpinBox*>(QStringLiteral("XMargSpin"))->setValue(40);
        d->ApplyChanges();
        QCOMPARE(w->view()->image().width(), framed.width() + 40);
        w->DefaultsClick();
        QCOMPARE(s.core().editPlotOptions(TPlotOptionsKind::EstimatedConfigs)->xMargin, 10);
        QCOMPARE(w->view()->image().width(), framed.width() - 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(d.isNull());
    }

    void windowsCloseWithWhatTheyShow()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("GPAConsensusBtn");
        s.click("PlotConsenBtn");
        s.click("PlotDataConsensusBtn");
        QPointer<QWidget> con = s.w->windows().window(WinPlotCon);
        QPointer<QWidget> data = s.w->windows().window(WinPlotData);
        // a new data file closes the consensus plot; the specimen plot stays
        s.openData(kExamples + "/study.vek");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(con.isNull());
        QVERIFY(!data.isNull());
        // its close button closes it and keeps its placement
        QTest::mouseClick(qobject_cast<TPlotWindow*>(data.data())->closeButton(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(data.isNull());
        QVERIFY(!s.w->windows().window(WinPlotData));
        QVERIFY(!s.core().settings()->ReadString("WinPos", "PlotDataF", "").empty());
        // closing the program closes every plot window first
        s.click("PlotDataConsensusBtn");
        data = s.w->windows().window(WinPlotData);
        QVERIFY(s.w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(data.isNull());
    }
};

QTEST_MAIN(PlotWindowsTest)
#include "plotwindows_test.moc"
