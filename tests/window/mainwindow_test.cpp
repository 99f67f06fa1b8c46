/*
 * Tests the main window by itself: its start state, loading data from buttons, the recent list and
 * drops, page and mode changes, the decimal setting, its place on screen, and how it acts while a
 * step runs on the worker thread. The local Started builds the window with scripted `ui` replies
 * and a settings file in a temporary folder. It also chains the core's report procedure so that
 * each line also lands in `report`. Long steps start through TCoreTestAccess::run with LongStep;
 * TFinished records the outcome signalled at the end, and WaitForStep waits until the core is no
 * longer busy.
 */
#include "app/widgets/mainwindow.h"
#include "common/coretestaccess.h"
#include "common/scriptedwindowui.h"
#include "dialogs/widgets/elidedlabel.h"
#include "dialogs/widgets/helpwindow.h"
#include "dialogs/widgets/progresspanel.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/progress.h"
#include "report/reportlines.h"
#include "report/widgets/reportwindow.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vek;

namespace {

// A user interface that moves the window's gauge and its text, as the
// program's does.
struct TPanelUi : TScriptedUserInterface {
    // Null until the test sets it after building the window; every override checks it, so progress
    // calls made before then only reach the base class, if at all.
    TProgressPanel* panel = nullptr;
    void ShowProgress(bool visible) override
    {
        if (panel)
            panel->setRunning(visible);
    }
    void SetProgress(int percent) override
    {
        if (panel)
            panel->setPercent(percent);
    }
    void SetProgressText(const std::string& text) override
    {
        // The base class still records the text before the panel shows it.
        TScriptedUserInterface::SetProgressText(text);
        if (panel)
            panel->setText(QString::fromStdString(text));
    }
};

// A step of 40 specimens on the worker thread that shows how far it is and
// ends when asked to stop, as the image steps do; `done` counts the
// specimens it finished. Each takes 20 ms: the window has time to look.
void LongStep(TProgress& progress, std::atomic<int>& done)
{
    // The percent is i*100/40, so specimen 2 gives 5 and specimen 40 gives 100; the text reads
    // "Unwarping i of 40".
    for (int i = 1; i <= 40; ++i) {
        progress.setText("Unwarping " + std::to_string(i) + " of 40");
        progress.setPercent(i * 100 / 40);
        // The 20 ms pause leaves the GUI thread time to paint and to react to Stop, Esc or close.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // done is set only after checkStop, so the specimen during which a stop was asked is not
        // counted, and a stopped run stays below 40.
        progress.checkStop();
        done = i;
    }
}

// The outcome of the next action that ends.
struct TFinished {
    // Empty until actionFinished is emitted.
    std::optional<TOutcome> outcome;
    explicit TFinished(TVekoraCore& core)
    {
        // The lambda captures this, so the TFinished must outlive the step it watches; the core is
        // the context object, so the connection ends with the core.
        QObject::connect(&core, &TVekoraCore::actionFinished, &core, [this](TOutcome o) { outcome = o; });
    }
};

// Two specimens of three landmarks, without photographs.
void WriteSmallData(const QString& path)
{
    QFile f(path);
    // On failure QVERIFY returns from this void function before anything is written.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Each LM=3 block is one specimen of three x y lines; there is no IMAGE line, so no
    // photographs.
    f.write("LM=3\n0 0\n10 0\n0 10\nLM=3\n0 0\n11 0\n0 9\n");
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // A started main window whose dialogs and boxes are answered by `ui`.
    struct Started {
        // Each test gets its own settings file in a fresh temporary folder, which is removed with
        // it.
        QTemporaryDir dir;
        TScriptedUserInterface ui;
        // Declared after dir and ui, so the window is destroyed before the interface it was built
        // with.
        std::unique_ptr<TVekoraF> w;
        QStringList report;
        Started()
        {
            w = std::make_unique<TVekoraF>(ui);
            TStartup s;
            s.settingsFile = dir.path().toStdString() + "/Vekora.ini";
            w->FormCreate(s);
            // the lines still reach the report window, and this list too
            auto toWindow = w->core().reportProc();
            w->core().setReportProc([this, toWindow](const std::string& l) {
                toWindow(l);
                report << QString::fromStdString(l);
            });
        }
        QPushButton* button(const char* name) const { return w->button(QLatin1String(name)); }
        // Clicks a button and waits for the step it starts.
        void click(const char* name) const
        {
            // Buttons start steps on the worker thread, so the click waits until the core is idle
            // before the caller checks the results.
            QTest::mouseClick(button(name), Qt::LeftButton);
            QVERIFY(WaitForStep(w->core()));
        }
    };

    // The core of a window, for the steps it runs on the worker thread.
    static bool WaitForStep(TVekoraCore& core)
    {
        // Polls busy() while processing events for up to 120 s; on timeout it returns false and
        // fails the caller's QVERIFY.
        return QTest::qWaitFor([&core] { return !core.busy(); }, 120000);
    }

    // Returns the first QAction anywhere under the widget whose text matches exactly, ampersands
    // included, or null when none does.
    static QAction* menuItem(QWidget* w, const QString& text)
    {
        for (QAction* a : w->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }

private slots:
    void startState()
    {
        Started s;
        QCOMPARE(s.w->windowTitle(), QStringLiteral("Vekora ver. 2.06"));
        const char* const captions[] = {"Data ...", "Target config. ...", "Estimates ...", "GPA", "Fit to Target",
            "Unwarp", "Average", "Estimate images", "Data", "Consensus", "Target", "Targets", "Unwarped images",
            "Average image", "Estimated images"};
        // The indices 0 to kActionCount-1 follow the captions array, and only the first action,
        // Data ..., starts enabled.
        for (int i = 0; i < kActionCount; ++i) {
            QAction* a = s.w->action(static_cast<TAction>(i));
            QCOMPARE(a->text(), QLatin1String(captions[i]));
            QCOMPARE(a->isEnabled(), i == 0);
        }
        QCOMPARE(s.w->pages()->count(), 3);
        QCOMPARE(s.w->pages()->tabText(2), QStringLiteral("Targets"));
        QVERIFY(s.button("OpenButton")->isEnabled());
        QVERIFY(!s.button("GPAConsensusBtn")->isEnabled());
        QCOMPARE(s.button("EstimateImagesBtn")->text(), QStringLiteral("Estimate targets"));
        QCOMPARE(s.button("OpenEstimatesBtn")->text(), QStringLiteral("Targets ..."));
        QCOMPARE(s.w->label(TLabel::estimates_lab)->text(), QStringLiteral("<-select multiple targets"));
        QVERIFY(s.w->gauge()->isHidden());
        QVERIFY(menuItem(s.w.get(), QStringLiteral("Image adjustments ..."))->isEnabled());
        // Every push button has a tool tip; the object name identifies one that lacks it.
        for (const QPushButton* b : s.w->findChildren<QPushButton*>())
            QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
    }

    void dataButtonLoadsTheFile()
    {
        Started s;
        s.ui.files = {std::string(VEKORA_EXAMPLES) + "/study.vek"};
        s.click("OpenButton");
        // The first recorded error, if any, becomes the failure message.
        QVERIFY2(s.ui.errors.empty(), s.ui.errors.empty() ? "" : s.ui.errors[0].c_str());
        QCOMPARE(s.w->label(TLabel::Data_lab)->text(), QStringLiteral("study.vek"));
        QVERIFY(s.button("GPAConsensusBtn")->isEnabled());
        QVERIFY(s.w->core().view().actionEnabled(TAction::PlotData));
        QVERIFY(s.button("PlotDataConsensusBtn")->isEnabled());
        QVERIFY(!s.button("PlotConsenBtn")->isEnabled());
        QVERIFY(!s.button("PlotUnwarpedConsensusBtn")->isEnabled()); // the image windows come later
        QVERIFY(!s.button("UnwarpConsensusBtn")->isEnabled());
        QVERIFY(s.report.contains(QStringLiteral("There are 12 specimens")));
        // the report window has them, after its three header lines
        const QStringList shown = s.w->reportWindow()->document()->toPlainText().split(QLatin1Char('\n'));
        QVERIFY(shown.size() > 6);
        QCOMPARE(shown.at(0), QStringLiteral("Vekora (C) 2021 the Vekora authors"));
        QCOMPARE(shown.at(3),
            QStringLiteral("Load data file: ") + QLatin1String(VEKORA_EXAMPLES) + QStringLiteral("/study.vek"));
        QVERIFY(shown.contains(QStringLiteral("There are 12 specimens")));

        // "Save TXT file ..." writes what the command-line front end writes
        std::vector<std::string> header;
        for (int i = 0; i < 3; ++i)
            header.push_back(shown.at(i).toStdString());
        TReportLog log(header);
        for (const QString& l : s.report)
            log.add(l.toStdString());
        const QString path = s.dir.path() + QStringLiteral("/report.txt");
        QCOMPARE(s.w->reportWindow()->saveText(path), QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().toStdString(), log.plainText());
    }

    void consensusRunFromTheButtons()
    {
        Started s;
        s.ui.files = {std::string(VEKORA_EXAMPLES) + "/study.vek"};
        s.click("OpenButton");
        // the consensus plot saves the landmark files, not the main window
        QVERIFY(!menuItem(s.w.get(), QStringLiteral("Save consensus...")));
        QVERIFY(!menuItem(s.w.get(), QStringLiteral("Save aligned...")));
        s.click("GPAConsensusBtn");
        QVERIFY(!s.button("GPAConsensusBtn")->isEnabled());
        QVERIFY(s.button("UnwarpConsensusBtn")->isEnabled());
        QVERIFY(s.button("PlotConsenBtn")->isEnabled());
        // Image adjustments turn off once GPA has run.
        QVERIFY(!menuItem(s.w.get(), QStringLiteral("Image adjustments ..."))->isEnabled());
        s.click("UnwarpConsensusBtn");
        QVERIFY(s.button("AverageImagesConsensusBtn")->isEnabled());
        QVERIFY(s.button("PlotUnwarpedConsensusBtn")->isEnabled());
        s.click("AverageImagesConsensusBtn");
        QVERIFY2(s.ui.errors.empty(), s.ui.errors.empty() ? "" : s.ui.errors[0].c_str());
        QVERIFY(s.button("PlotAverageConsensusBtn")->isEnabled());
        QVERIFY(s.w->gauge()->isHidden());
        QVERIFY(s.report.contains(QStringLiteral("@H..... Image averaging .....")));

        // the images are saved from their windows: the main window's File
        // menu holds the data, the recent data files, the report and the exit
        QStringList file;
        // The File menu is the menu bar's first action; separators are written as "-" for the
        // comparison.
        for (QAction* a : s.w->menuBar()->actions().first()->menu()->actions())
            file << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(file,
            QStringList({QStringLiteral("Data ..."), QStringLiteral("Recent data files"), QStringLiteral("-"),
                QStringLiteral("View report"), QStringLiteral("-"), QStringLiteral("E&xit")}));
    }

    // While a step runs on the worker, the window paints and answers, and
    // nothing that would start another action or discard data can be used.
    void nothingElseStartsWhileAStepRuns()
    {
        Started s;
        s.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.w.get()));
        std::atomic<int> done {0};
        TFinished finished(s.w->core());
        // run starts the lambda on the worker and returns Running at once.
        QCOMPARE(TCoreTestAccess::run(s.w->core(), [&](TProgress& p) { LongStep(p, done); }), TOutcome::Running);
        // At least two specimens done and fewer than 40 means the checks below run in the middle
        // of the step.
        QTRY_VERIFY(done >= 2);
        QVERIFY(done < 40);
        // The tabs, the comma item, the unwarp-to-target mode item and both data openers must all
        // be off while the step runs.
        const bool anythingEnabled = s.w->pages()->tabBar()->isEnabled()
            || menuItem(s.w.get(), QStringLiteral(","))->isEnabled()
            || menuItem(s.w.get(), QStringLiteral("Unwarp to target"))->isEnabled()
            || s.w->action(TAction::OpenData)->isEnabled() || s.button("OpenButton")->isEnabled();
        QVERIFY(!anythingEnabled);
        // a page change or a decimal change asked for now does nothing
        QCOMPARE(s.w->core().PageControlChange(TMode::Target), TOutcome::Failed);
        QCOMPARE(s.w->core().DecimalMenuCommaClick(), TOutcome::Failed);
        QVERIFY(WaitForStep(s.w->core()));
        // Left alone, the step ends as Done with all 40 specimens counted.
        QCOMPARE(finished.outcome, std::optional<TOutcome>(TOutcome::Done));
        QCOMPARE(done.load(), 40);
        QCOMPARE(s.w->core().workspace().Mode(), TMode::Consensus);
        QCOMPARE(s.w->core().decimalChar(), '.');
        QVERIFY(s.w->pages()->tabBar()->isEnabled());
        QVERIFY(s.w->action(TAction::OpenData)->isEnabled());
    }

    void viewReportShowsTheReportWindow()
    {
        Started s;
        QVERIFY(!s.w->reportWindow()->isVisible());
        QAction* view = menuItem(s.w.get(), QStringLiteral("View report"));
        // the hint shows as the item's tool tip: the window has no status bar
        QCOMPARE(view->toolTip(), QStringLiteral("View listing"));
        for (const QMenu* menu : s.w->menuBar()->findChildren<QMenu*>())
            QVERIFY(menu->toolTipsVisible());
        view->trigger();
        QVERIFY(s.w->reportWindow()->isVisible());
        QCOMPARE(s.w->reportWindow()->windowTitle(), QStringLiteral("Report listing"));
    }

    void helpKeyOpensTheMainWindowPage()
    {
        Started s;
        s.w->show();
        QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
        QTest::keyClick(s.w.get(), Qt::Key_F1);
        QVERIFY(HelpWindow() && HelpWindow()->isVisible());
        // F1 opens the help window at the main window's page in the resources.
        QCOMPARE(HelpWindow()->browser()->source().toString(), QStringLiteral("qrc:/help/mainwindow.html"));
        HelpWindow()->close();
    }

    void pagesAndModesMenu()
    {
        Started s;
        // Setting the tab index runs the page change, which reports three lines: a blank, the mode
        // heading and a blank.
        s.w->pages()->setCurrentIndex(1); // as a user picks the page
        QCOMPARE(s.report,
            (QStringList {
                QStringLiteral(" "), QStringLiteral("@H..... Fit to target mode ....."), QStringLiteral(" ")}));
        QVERIFY(!s.button("OpenTargetBtn")->isEnabled()); // until there are data to fit
        QCOMPARE(s.w->label(TLabel::target_lab)->text(), QStringLiteral("<- select target config."));

        s.report.clear();
        // Choosing the mode from the menu moves to page 2, reports four lines beginning with the
        // mode line, and checks the item.
        menuItem(s.w.get(), QStringLiteral("Uwarp to targets"))->trigger();
        QCOMPARE(s.w->pages()->currentIndex(), 2);
        QCOMPARE(s.report.first(), QStringLiteral("Mode = unwarp to target configurations"));
        QCOMPARE(s.report.size(), 4); // the page change runs once
        QVERIFY(menuItem(s.w.get(), QStringLiteral("Uwarp to targets"))->isChecked());
    }

    void decimalMenuFollowsTheSettings()
    {
        QTemporaryDir dir;
        {
            // A settings file written before FormCreate sets the decimal char to a comma, and the
            // menu starts with "," checked.
            QFile f(dir.path() + QStringLiteral("/Vekora.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Config]\nDecimalChar=,\n");
        }
        TScriptedUserInterface ui;
        TVekoraF w(ui);
        TStartup st;
        st.settingsFile = dir.path().toStdString() + "/Vekora.ini";
        w.FormCreate(st);
        QVERIFY(menuItem(&w, QStringLiteral(","))->isChecked());
        // Choosing "." changes the core's char, and closing the window writes it back to the file.
        menuItem(&w, QStringLiteral("."))->trigger();
        QCOMPARE(w.core().decimalChar(), '.');
        QVERIFY(w.close());
        QFile f(dir.path() + QStringLiteral("/Vekora.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("DecimalChar=."));
    }

    void actionsCloseThePlotWindowsTheyMakeStale()
    {
        Started s;
        // Plain widgets are registered under three window kinds; the QPointers show when they are
        // deleted.
        QPointer<QWidget> data = new QWidget, con = new QWidget, est = new QWidget;
        s.w->windows().add(WinPlotData, data);
        s.w->windows().add(WinPlotCon, con);
        s.w->windows().add(WinPlotEstImage, est);
        // a new data file closes every window but the data plot
        s.ui.files = {std::string(VEKORA_EXAMPLES) + "/study.vek"};
        s.click("OpenButton");
        // The data plot is kept while the consensus and estimate windows are dropped from the
        // registry.
        QCOMPARE(s.w->windows().window(WinPlotData), data.data());
        QCOMPARE(s.w->windows().window(WinPlotCon), nullptr);
        QCOMPARE(s.w->windows().window(WinPlotEstImage), nullptr);
        // a page change closes them all
        s.w->pages()->setCurrentIndex(1);
        QCOMPARE(s.w->windows().window(WinPlotData), nullptr);
        // Closing deletes them later, so after flushing deferred deletes all three pointers are
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(data.isNull() && con.isNull() && est.isNull());
    }

    // The data dialog cancelled changes nothing; a page change that would
    // lose results asks first, and "No" keeps the page and the results.
    void noResultLostByOneClick()
    {
        Started s;
        s.ui.files = {std::string(VEKORA_EXAMPLES) + "/study.vek"};
        s.click("OpenButton");
        s.click("GPAConsensusBtn");
        const TWorkspace& ws = s.w->core().workspace();
        const TSpecimen* consensus = ws.reference().RefConfig();
        QVERIFY(consensus);

        // With no file left in the scripted list, the dialog is cancelled and nothing changes.
        s.click("OpenButton"); // cancelled
        QCOMPARE(s.w->label(TLabel::Data_lab)->text(), QStringLiteral("study.vek"));
        QCOMPARE(ws.reference().RefConfig(), consensus);
        QVERIFY(s.button("UnwarpConsensusBtn")->isEnabled());
        QVERIFY(s.ui.questions.empty());

        // The change-mode question is answered No.
        s.ui.answers = {false};
        s.w->pages()->setCurrentIndex(1); // as a user picks the page
        QCOMPARE(s.ui.questions, std::vector<std::string> {"Consensus\nnot saved, change mode anyway?"});
        QCOMPARE(s.w->pages()->currentIndex(), 0);
        QCOMPARE(ws.reference().RefConfig(), consensus);
        QVERIFY(s.button("UnwarpConsensusBtn")->isEnabled());

        // "Yes" discards; what has lost its inputs cannot be used
        s.ui.answers = {true};
        s.w->pages()->setCurrentIndex(1);
        QCOMPARE(s.w->pages()->currentIndex(), 1);
        QVERIFY(!s.button("OpenTargetBtn")->isEnabled()); // no data to fit to a target
        s.w->pages()->setCurrentIndex(0);
        // Still two questions: going back to page 0 asked nothing, since no unsaved consensus was
        // left.
        QCOMPARE(s.ui.questions.size(), size_t(2)); // nothing was left to ask about
        for (const char* b : {"GPAConsensusBtn", "UnwarpConsensusBtn", "AverageImagesConsensusBtn"})
            QVERIFY2(!s.button(b)->isEnabled(), b);
        QVERIFY(!s.w->action(TAction::GPA)->isEnabled());
        QVERIFY(!s.w->action(TAction::UnwarpImages)->isEnabled());
    }

    void stopFromTheButtonOrEsc_data()
    {
        // Each row runs the test once, stopping with the button or with Esc.
        QTest::addColumn<bool>("esc");
        QTest::newRow("button") << false;
        QTest::newRow("Esc") << true;
    }

    void stopFromTheButtonOrEsc()
    {
        QFETCH(bool, esc);
        QTemporaryDir dir;
        TPanelUi ui;
        TVekoraF w(ui);
        // The panel is handed to the ui before FormCreate, so progress reaches it from the start.
        ui.panel = w.progressPanel();
        TStartup st;
        st.settingsFile = dir.path().toStdString() + "/Vekora.ini";
        w.FormCreate(st);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QPushButton* stop = w.progressPanel()->stopButton();
        std::atomic<int> done {0};
        TFinished finished(w.core());
        QCOMPARE(TCoreTestAccess::run(w.core(), [&](TProgress& p) { LongStep(p, done); }), TOutcome::Running);
        QTRY_VERIFY(done >= 2);
        // The panel shows the text LongStep sets, with whatever specimen number it has reached.
        const QString shown = w.progressPanel()->textLabel()->text();
        QVERIFY2(shown.startsWith(QStringLiteral("Unwarping ")) && shown.endsWith(QStringLiteral(" of 40")),
            qPrintable(shown));
        QVERIFY(stop->isVisible() && stop->isEnabled() && w.gauge()->isVisible());
        // Esc goes to the window; the other row clicks the stop button.
        if (esc)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            QTest::mouseClick(stop, Qt::LeftButton);
        QVERIFY(WaitForStep(w.core()));
        QCOMPARE(finished.outcome, std::optional<TOutcome>(TOutcome::Stopped));
        QVERIFY(done < 40); // it ended at the next point of return
        QVERIFY(!w.progressPanel()->isVisible());
        QVERIFY(w.action(TAction::OpenData)->isEnabled());
        // A stopped step reports that nothing was changed.
        QVERIFY(w.reportWindow()->document()->toPlainText().contains(
            QStringLiteral("*** stopped by the user; nothing was changed.")));
    }

    // Closing while a step runs asks; "Yes" stops the step and the window
    // closes once it has ended, "No" lets it run on.
    void closingDuringAStep_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("stop and quit") << true;
        QTest::newRow("go on") << false;
    }

    void closingDuringAStep()
    {
        QFETCH(bool, quit);
        QTemporaryDir dir;
        TPanelUi ui;
        TVekoraF w(ui);
        ui.panel = w.progressPanel();
        TStartup st;
        st.settingsFile = dir.path().toStdString() + "/Vekora.ini";
        w.FormCreate(st);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        std::atomic<int> done {0};
        TFinished finished(w.core());
        // The one answer replies to the close question: true stops the step and quits, false lets
        // the step run on.
        ui.answers = {quit};
        QCOMPARE(TCoreTestAccess::run(w.core(), [&](TProgress& p) { LongStep(p, done); }), TOutcome::Running);
        QTRY_VERIFY(done >= 2);
        // close() returns false at once even after Yes; the window closes only once the step has
        // ended.
        QVERIFY(!w.close());
        QCOMPARE(ui.questions, std::vector<std::string> {"A step is running.\nStop it and quit?"});
        QVERIFY(WaitForStep(w.core()));
        QCOMPARE(finished.outcome, std::optional<TOutcome>(quit ? TOutcome::Stopped : TOutcome::Done));
        if (quit) {
            // Waits until the window has closed after the stopped step.
            QTRY_VERIFY(!w.isVisible());
        } else {
            QCOMPARE(done.load(), 40);
            // A short wait shows that the window does not close late.
            QTest::qWait(20);
            QVERIFY(w.isVisible());
        }
    }

    void recentFilesAndADroppedFile()
    {
        Started s;
        const QString a = s.dir.filePath(QStringLiteral("a.vek")), b = s.dir.filePath(QStringLiteral("b.vek")),
                      c = s.dir.filePath(QStringLiteral("c.vek"));
        for (const QString& f : {a, b, c})
            WriteSmallData(f);
        // Opening a, then b, puts both on the recent list.
        for (const QString& f : {a, b}) {
            s.ui.files = {f.toStdString()};
            s.click("OpenButton");
        }
        // The menu is filled on aboutToShow, so the lambda emits it before reading each item's
        // path from data().
        auto recent = [&s] {
            emit s.w->recentFilesMenu()->aboutToShow();
            QStringList paths;
            for (QAction* item : s.w->recentFilesMenu()->actions())
                paths << item->data().toString();
            return paths;
        };
        // The newest file comes first.
        QCOMPARE(recent(), (QStringList {b, a}));

        // a file that is gone is taken off the list, with a message
        QFile::remove(a);
        // Item 1 is a.vek, whose file was just removed.
        s.w->recentFilesMenu()->actions().at(1)->trigger();
        QVERIFY(WaitForStep(s.w->core()));
        QCOMPARE(s.ui.errors.size(), size_t(1));
        QVERIFY(s.ui.errors[0].find("no longer exists") != std::string::npos);
        QCOMPARE(recent(), QStringList {b});

        // a landmark file dropped on the window loads as "Data ..." would
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(c)});
        // The event starts ignored, so only the window's handler can accept it.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
        enter.ignore();
        QCoreApplication::sendEvent(s.w.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(s.w.get(), &drop);
        // The drop loads the file as a step, so the label is polled until it changes.
        QTRY_COMPARE(s.w->label(TLabel::Data_lab)->text(), QStringLiteral("c.vek"));
        QCOMPARE(recent(), (QStringList {c, b}));
        QCOMPARE(s.ui.errors.size(), size_t(1));

        // anything but one landmark file is refused
        mime.setUrls({QUrl::fromLocalFile(s.dir.filePath(QStringLiteral("notes.txt")))});
        // DroppedDataFile gives a path only for a single landmark file; notes.txt and a pair give
        // an empty string, while a .qmx path is returned as it stands.
        QVERIFY(TVekoraF::DroppedDataFile(&mime).isEmpty());
        mime.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)});
        QVERIFY(TVekoraF::DroppedDataFile(&mime).isEmpty());
        mime.setUrls({QUrl::fromLocalFile(s.dir.filePath(QStringLiteral("d.qmx")))});
        QCOMPARE(TVekoraF::DroppedDataFile(&mime), s.dir.filePath(QStringLiteral("d.qmx")));
    }

    // A long file name neither widens the window nor hides its buttons: it
    // shows its start and end, and the tool tip has the whole path. The
    // window resizes and comes back where the user left it.
    void resizesElidesAndKeepsItsPlace()
    {
        QTemporaryDir dir;
        const std::string settings = dir.path().toStdString() + "/Vekora.ini";
        // A name of over 170 characters, far wider than the label can show.
        const QString name = QStringLiteral("specimens_of_a_very_long_study_") + QString(120, QLatin1Char('x'))
            + QStringLiteral("_photographed_in_2021.vek");
        const QString path = dir.filePath(name);
        WriteSmallData(path);
        QRect kept;
        {
            TScriptedUserInterface ui;
            TVekoraF w(ui);
            TStartup st;
            st.settingsFile = settings;
            w.FormCreate(st);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            const QSize before = w.size();
            ui.files = {path.toStdString()};
            w.OpenButtonClick();
            QVERIFY(WaitForStep(w.core()));
            // Loading the long name leaves the window's size unchanged.
            QCOMPARE(w.size(), before);
            auto* lab = qobject_cast<TElidedLabel*>(w.label(TLabel::Data_lab));
            QVERIFY(lab);
            QCOMPARE(lab->text(), name);
            QCOMPARE(lab->toolTip(), path);
            const QString shown = lab->shownText();
            // The elided text is shorter than the name and keeps both its start and its end.
            QVERIFY2(shown.size() < name.size() && shown.startsWith(QStringLiteral("spec"))
                    && shown.endsWith(QStringLiteral("2021.vek")),
                qPrintable(shown));

            // The minimum width stays at or below 640, so the 660-wide geometry below can be set.
            QVERIFY(w.minimumSizeHint().width() <= 640);
            w.setGeometry(60, 70, 660, 430);
            kept = w.geometry();
            // Closing writes the geometry to the settings file.
            QVERIFY(w.close());
        }
        TScriptedUserInterface ui;
        TVekoraF w(ui);
        TStartup st;
        st.settingsFile = settings;
        w.FormCreate(st);
        // A new window reading the same settings file comes back with the same geometry.
        QCOMPARE(w.geometry(), kept);
    }

    void closingAsksAboutUnsavedResults()
    {
        Started s;
        s.w->show();
        // Marks the aligned data unsaved, so that closing asks first.
        TCoreTestAccess::setAlignedSaved(s.w->core(), false);
        s.ui.answers = {false};
        // No keeps the window open.
        QVERIFY(!s.w->close());
        QVERIFY(s.w->isVisible());
        QCOMPARE(s.ui.questions.size(), size_t(1));
        // With No and then Yes scripted, the close succeeds, and the last question asked is about
        // the unsaved aligned data.
        s.ui.answers = {false, true};
        QVERIFY(s.w->close());
        QCOMPARE(s.ui.questions.back(), std::string("Aligned data\nnot saved, quit anyway?"));
    }
};

// Generates main, which runs each private slot as a test; the moc include supplies the Q_OBJECT
// code of this class, which lives only in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
