#include "app/reportlines.h"
#include "app/userinterface.h"
#include "app/widgets/mainwindow.h"
#include "common/coretestaccess.h"
#include "dialogs/widgets/helpwindow.h"
#include "model/numfmt.h"
#include "report/widgets/reportwindow.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

using namespace vek;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // A started main window whose dialogs and boxes are answered by `ui`.
    struct Started {
        QTemporaryDir dir;
        TScriptedUserInterface ui;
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
    };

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
    }

    void dataButtonLoadsTheFile()
    {
        Started s;
        s.ui.files = {std::string(VEKORA_EXAMPLES) + "/study.vek"};
        QTest::mouseClick(s.button("OpenButton"), Qt::LeftButton);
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
        s.w->core().setImageThreads(1);
        s.ui.files = {std::string(VEKORA_EXAMPLES) + "/study.vek"};
        QTest::mouseClick(s.button("OpenButton"), Qt::LeftButton);
        // the consensus plot saves the landmark files, not the main window
        QVERIFY(!menuItem(s.w.get(), QStringLiteral("Save consensus...")));
        QVERIFY(!menuItem(s.w.get(), QStringLiteral("Save aligned...")));
        QTest::mouseClick(s.button("GPAConsensusBtn"), Qt::LeftButton);
        QVERIFY(!s.button("GPAConsensusBtn")->isEnabled());
        QVERIFY(s.button("UnwarpConsensusBtn")->isEnabled());
        QVERIFY(s.button("PlotConsenBtn")->isEnabled());
        QVERIFY(!menuItem(s.w.get(), QStringLiteral("Image adjustments ..."))->isEnabled());
        QTest::mouseClick(s.button("UnwarpConsensusBtn"), Qt::LeftButton);
        QVERIFY(s.button("AverageImagesConsensusBtn")->isEnabled());
        QVERIFY(menuItem(s.w.get(), QStringLiteral("Save all unwarped images ..."))->isEnabled());
        QTest::mouseClick(s.button("AverageImagesConsensusBtn"), Qt::LeftButton);
        QVERIFY2(s.ui.errors.empty(), s.ui.errors.empty() ? "" : s.ui.errors[0].c_str());
        QVERIFY(menuItem(s.w.get(), QStringLiteral("Save image ..."))->isEnabled());
        QVERIFY(s.w->gauge()->isHidden());
        QVERIFY(s.report.contains(QStringLiteral("@H..... Image averaging .....")));

        // the average image through the save-image dialog
        s.ui.saveFiles = {s.dir.path().toStdString() + "/average.png"};
        menuItem(s.w.get(), QStringLiteral("Save image ..."))->trigger();
        QImage saved(s.dir.path() + QStringLiteral("/average.png"));
        QCOMPARE(saved.size(), QSize(s.w->core().workspace().OutWidth, s.w->core().workspace().OutHeight));
    }

    void nothingElseStartsWhileAStepRuns()
    {
        // A user interface that looks at the window whenever the running
        // step lets window messages through.
        struct Watching : TScriptedUserInterface {
            std::function<void()> look;
            void ProcessMessages() override
            {
                if (look)
                    look();
            }
        } ui;
        QTemporaryDir dir;
        TVekoraF w(ui);
        TStartup st;
        st.settingsFile = dir.path().toStdString() + "/Vekora.ini";
        w.FormCreate(st);
        // Loading lets messages through once per specimen, whatever the
        // speed of the machine.
        int looks = 0;
        bool anythingEnabled = false;
        ui.look = [&] {
            ++looks;
            anythingEnabled = anythingEnabled || w.pages()->tabBar()->isEnabled()
                || menuItem(&w, QStringLiteral(","))->isEnabled()
                || menuItem(&w, QStringLiteral("Unwarp to target"))->isEnabled()
                || w.action(TAction::OpenData)->isEnabled() || w.button(QStringLiteral("OpenButton"))->isEnabled();
            // a page change or a decimal change asked for now does nothing
            w.core().PageControlChange(TMode::Target);
            w.core().DecimalMenuCommaClick();
        };
        ui.files = {std::string(VEKORA_EXAMPLES) + "/study.vek"};
        w.OpenButtonClick();
        ui.look = nullptr;
        QCOMPARE(looks, 12);
        QVERIFY(!anythingEnabled);
        QCOMPARE(w.core().workspace().Mode, TMode::Consensus);
        QCOMPARE(DecimalSeparator(), '.');
        QVERIFY(w.core().workspace().Data != nullptr);
        QVERIFY(w.pages()->tabBar()->isEnabled());
        QVERIFY(w.action(TAction::GPA)->isEnabled());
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
        QCOMPARE(HelpWindow()->browser()->source().toString(), QStringLiteral("qrc:/help/mainwindow.html"));
        HelpWindow()->close();
    }

    void pagesAndModesMenu()
    {
        Started s;
        s.w->pages()->setCurrentIndex(1); // as a user picks the page
        QCOMPARE(s.report,
            (QStringList {
                QStringLiteral(" "), QStringLiteral("@H..... Fit to target mode ....."), QStringLiteral(" ")}));
        QVERIFY(s.button("OpenTargetBtn")->isEnabled());
        QCOMPARE(s.w->label(TLabel::target_lab)->text(), QStringLiteral("<- select target config."));

        s.report.clear();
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
        menuItem(&w, QStringLiteral("."))->trigger();
        QCOMPARE(DecimalSeparator(), '.');
        QVERIFY(w.close());
        QFile f(dir.path() + QStringLiteral("/Vekora.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("DecimalChar=."));
    }

    void actionsCloseThePlotWindowsTheyMakeStale()
    {
        Started s;
        QPointer<QWidget> data = new QWidget, con = new QWidget, est = new QWidget;
        s.w->windows().add(WinPlotData, data);
        s.w->windows().add(WinPlotCon, con);
        s.w->windows().add(WinPlotEstImage, est);
        // a new data file closes every window but the data plot
        s.ui.files = {std::string(VEKORA_EXAMPLES) + "/study.vek"};
        QTest::mouseClick(s.button("OpenButton"), Qt::LeftButton);
        QCOMPARE(s.w->windows().window(WinPlotData), data.data());
        QCOMPARE(s.w->windows().window(WinPlotCon), nullptr);
        QCOMPARE(s.w->windows().window(WinPlotEstImage), nullptr);
        // a page change closes them all
        s.w->pages()->setCurrentIndex(1);
        QCOMPARE(s.w->windows().window(WinPlotData), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(data.isNull() && con.isNull() && est.isNull());
    }

    void closingAsksAboutUnsavedResults()
    {
        Started s;
        s.w->show();
        TCoreTestAccess::workspace(s.w->core()).AlignedSaved = false;
        s.ui.answers = {false};
        QVERIFY(!s.w->close());
        QVERIFY(s.w->isVisible());
        QCOMPARE(s.ui.questions.size(), size_t(1));
        s.ui.answers = {false, true};
        QVERIFY(s.w->close());
        QCOMPARE(s.ui.questions.back(), std::string("Aligned data\nnot saved, quit anyway?"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
