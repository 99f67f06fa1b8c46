// The study-check window and the deformation grids of the plot windows,
// offscreen, with the example study.

#include "app/widgets/mainwindow.h"
#include "app/widgets/studycheckwindow.h"
#include "common/scriptedwindowui.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "plot/widgets/imageview.h"
#include "plot/widgets/plotcon.h"
#include "plot/widgets/plotdata.h"
#include "plot/widgets/spinedit.h"
#include "startedwindow.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace vek;

namespace {

// The example directory comes from the VEKORA_EXAMPLES macro; paths are built by appending a file
// name.
const std::string kExamples = VEKORA_EXAMPLES;

using Started = vektest::TStartedWindow<>;

// Pixels of exactly this colour.
int countColor(const QImage& image, QColor color)
{
    // Compares the full QRgb, alpha included, so only opaque pixels of exactly this colour count;
    // the grids' grey and yellow are measured this way.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == color.rgb() ? 1 : 0;
    return n;
}

} // namespace

// Each slot starts its own main window and temporary directory.
class StudyCheckWindowTest : public QObject {
    Q_OBJECT

private slots:
    void tableSortsAndOpensTheSpecimenPlot()
    {
        Started s;
        // The check needs data: its item stays off until a study is open.
        QVERIFY(!s.w->checkStudyAction()->isEnabled());
        s.openData(kExamples + "/study.vek");
        QVERIFY(s.w->checkStudyAction()->isEnabled());
        s.trigger(s.w->checkStudyAction());
        TStudyCheckF* c = s.w->studyCheckWindow();
        QVERIFY(c && c->isVisible());
        // checked on a working copy: the workspace has no consensus yet
        QVERIFY(!s.core().workspace().reference().RefConfig());
        QTableWidget* t = c->table();
        QCOMPARE(t->rowCount(), 12);
        QCOMPARE(t->columnCount(), TStudyCheckF::kColumns);
        // The ID cell is compared with its trailing space, as the window writes it.
        QCOMPARE(t->item(0, TStudyCheckF::ColID)->text(), QStringLiteral("F01 "));
        QCOMPARE(t->item(0, TStudyCheckF::ColSize)->text(), QStringLiteral("800 x 600"));
        QVERIFY(c->summary()->text().startsWith(QStringLiteral("12 specimens, 0 flagged")));
        // the outliers of the check, and they alone, are marked
        for (int r = 0; r < 12; ++r)
            QCOMPARE(t->item(r, TStudyCheckF::ColOutlier)->text() == QStringLiteral("outlier"),
                c->check().Rows[size_t(r)].Outlier);

        // sorted by distance, the farthest specimen first: numbers, not texts
        t->sortItems(TStudyCheckF::ColDistance, Qt::DescendingOrder);
        const auto& rows = c->check().Rows;
        // The farthest specimen must be in row 0 after the descending sort; if distances were
        // sorted as text, "9.5" would come before "12.0".
        const auto farthest = std::max_element(
            rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Distance < b.Distance; });
        QCOMPARE(c->specimenAt(0), farthest->Number);
        t->sortItems(TStudyCheckF::ColNumber, Qt::DescendingOrder);
        // Sorted by number, descending, the rows read 12, 11, 10, so row 2 holds specimen 10.
        QCOMPARE(c->specimenAt(0), 12);
        QCOMPARE(c->specimenAt(2), 10);

        // a double click on a row plots its specimen
        const QRect cell = t->visualItemRect(t->item(2, TStudyCheckF::ColID));
        // (the click first: the view takes a double click on the row it pressed)
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cell.center());
        auto* plot = s.window<TPlotDataF>(WinPlotData);
        QVERIFY(plot && plot->isVisible());
        // The double click on row 2 opens the plot on specimen 10 and on its photograph,
        // fish10.jpg.
        QCOMPARE(plot->shown(), 10);
        QVERIFY(QString::fromStdString(plot->photoPath()).endsWith(QStringLiteral("fish10.jpg")));

        // after GPA the open window checks against the workspace's consensus
        s.click("GPAConsensusBtn");
        // With the window open, GPA runs the check again; QTRY waits for the twelve rows.
        QTRY_COMPARE(c->check().Rows.size(), size_t(12));
        // other data replace the table; no data empty it
        s.core().ModeChangeMenu(TMode::Target);
        QCOMPARE(t->rowCount(), 0);
        QVERIFY(!s.w->checkStudyAction()->isEnabled());
    }

    // A second data file loaded while the window shows: its table, whatever
    // address the new data take.
    void aSecondFileGivesANewTable()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.trigger(s.w->checkStudyAction());
        TStudyCheckF* c = s.w->studyCheckWindow();
        QCOMPARE(c->table()->rowCount(), 12);
        // the same study, its first seven specimens
        QFile in(QString::fromStdString(kExamples + "/study.vek"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray text = in.readAll();
        // cut starts at -1, so the first search begins at 0; after eight passes it points at the
        // eighth "LM=", and everything before it holds seven specimens.
        int cut = -1;
        for (int k = 0; k < 8; ++k) // the eighth specimen's start
            cut = text.indexOf("LM=", cut + 1);
        const QString seven = s.dir.filePath(QStringLiteral("seven.vek"));
        QFile out(seven);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.left(cut));
        out.close();
        for (int k = 1; k <= 7; ++k) {
            // The numbers take two digits, so 7 gives "fish07.jpg"; the photographs are copied
            // beside the new file so that its specimens find them.
            const QString name = QStringLiteral("fish%1.jpg").arg(k, 2, 10, QLatin1Char('0'));
            QFile::copy(QString::fromStdString(kExamples + "/") + name, s.dir.filePath(name));
        }
        s.openData(seven.toStdString());
        // The table follows the new data as events are processed; QTRY waits for the seven rows.
        QTRY_COMPARE(c->table()->rowCount(), 7);
        QVERIFY(c->summary()->text().startsWith(QStringLiteral("7 specimens")));
        // and the first again
        s.openData(kExamples + "/study.vek");
        QTRY_COMPARE(c->table()->rowCount(), 12);
    }

    void flaggedSpecimensAreMarked()
    {
        Started s;
        // specimen 3 names no photograph while the others do
        QFile in(QString::fromStdString(kExamples + "/study.vek"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Removing this one line leaves specimen 3 with no photograph.
        QByteArray text = in.readAll().replace("IMAGE=fish03.jpg\n", "");
        QFile out(s.dir.filePath(QStringLiteral("study.vek")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        // All twelve photographs are copied beside the changed study, so specimen 3 is the only
        // one without a photograph.
        for (int k = 1; k <= 12; ++k) {
            const QString name = QStringLiteral("fish%1.jpg").arg(k, 2, 10, QLatin1Char('0'));
            QFile::copy(QString::fromStdString(kExamples + "/") + name, s.dir.filePath(name));
        }
        s.openData(s.dir.filePath(QStringLiteral("study.vek")).toStdString());
        s.trigger(s.w->checkStudyAction());
        QTableWidget* t = s.w->studyCheckWindow()->table();
        // Specimen 3 is in row 2; its flag and reason show, and its flag cell's background differs
        // from row 1's.
        QCOMPARE(t->item(2, TStudyCheckF::ColFlags)->text(), QStringLiteral("photograph missing"));
        QVERIFY(t->item(2, TStudyCheckF::ColReasons)->text().contains(QStringLiteral("names no photograph")));
        QVERIFY(t->item(2, TStudyCheckF::ColFlags)->background() != t->item(1, TStudyCheckF::ColFlags)->background());
        QVERIFY(s.w->studyCheckWindow()->summary()->text().startsWith(QStringLiteral("12 specimens, 1 flagged")));
    }

    void consensusPlotDrawsTheGridUnderItsLandmarks()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("GPAConsensusBtn");
        s.click("PlotConsenBtn");
        auto* w = s.window<TPlotConF>(WinPlotCon);
        QVERIFY(w);
        QAction* item = w->menuAction(QStringLiteral("Deformation grid"));
        // The grid is a checkable item that is off when the window opens; while it is off, no
        // pixel has the grid's grey.
        QVERIFY(item && item->isCheckable() && !item->isChecked());
        QVERIFY(!w->gridSpinner()->isVisible());
        const QColor grey(150, 150, 150);
        QCOMPARE(countColor(w->view()->image(), grey), 0);
        item->trigger();
        QVERIFY(w->grid().Ready());
        QVERIFY(w->gridSpinner()->isVisible());
        // The spinner appears with the grid and goes up to 12.
        QCOMPARE(w->gridSpinner()->maximum(), 12);
        const QImage first = w->view()->image();
        QVERIFY(countColor(first, grey) > 500);
        const auto lines1 = w->grid().Lines();
        // Choosing 7 in the spinner must change both the grid's lines and the image.
        w->gridSpinner()->setValue(7);
        QVERIFY(w->grid().Lines() != lines1);
        QVERIFY(w->view()->image() != first);
        // a magnification of 3 moves the grid lines three times as far
        const auto lines7 = w->grid().Lines();
        // The zero-delay timer runs only once events are processed, which happens inside the input
        // dialog that the next trigger opens; it sets 3 and accepts.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->setDoubleValue(3);
            d->accept();
        });
        w->menuAction(QStringLiteral("Grid magnification ..."))->trigger();
        QCOMPARE(w->gridSettings().Magnification, 3.0);
        // Magnification 3 must move the lines away from those drawn just before.
        QVERIFY(w->grid().Lines() != lines7);
        // kept in the settings, and a new window starts with them
        TIniFile ini(s.settingsPath());
        QVERIFY(IniReadBool(ini, "DeformationGrid", "Consensus", false));
        QCOMPARE(IniReadFloat(ini, "DeformationGrid", "ConsensusMagnification", 1, '.'), 3.0);
        // A window opened after this one has closed starts with the grid on at magnification 3.
        w->close();
        s.click("PlotConsenBtn");
        auto* again = s.window<TPlotConF>(WinPlotCon);
        QVERIFY(again->gridShown());
        QVERIFY(again->grid().Ready());
        QCOMPARE(again->gridSettings().Magnification, 3.0);
    }

    void targetPlotGridGoesToTheTarget()
    {
        Started s;
        // The main window's second page is shown before the target steps are clicked.
        s.w->pages()->setCurrentIndex(1);
        s.openData(kExamples + "/study.vek");
        s.ui.files = {kExamples + "/target.vek"};
        s.click("OpenTargetBtn");
        s.click("ProcrustesFitRefBtn");
        s.click("PlotConsensusRefBtn");
        auto* w = s.window<TPlotConF>(WinPlotCon);
        QVERIFY(w);
        w->menuAction(QStringLiteral("Deformation grid"))->trigger();
        QVERIFY(w->grid().Ready());
        // The target plot shows its grid with no spinner.
        QVERIFY(!w->gridSpinner()->isVisible());
        QVERIFY(countColor(w->view()->image(), QColor(150, 150, 150)) > 500);
    }

    void specimenPlotGridFromTheConsensus()
    {
        Started s;
        s.openData(kExamples + "/study.vek");
        s.click("PlotDataConsensusBtn");
        auto* w = s.window<TPlotDataF>(WinPlotData);
        QAction* item = w->menuAction(QStringLiteral("Deformation grid"));
        // no consensus yet: nothing to draw the grid from
        QVERIFY(!item->isEnabled());
        s.click("GPAConsensusBtn");
        // GPA turns the item on without reopening the window.
        QVERIFY(item->isEnabled());
        const QColor yellow(255, 220, 0);
        const int before = countColor(w->view()->image(), yellow);
        item->trigger();
        QVERIFY(w->grid().Ready());
        // The grid adds more than 500 yellow pixels to those the photograph already had. The
        // bounds checked next allow 400 pixels beyond an 800 by 600 photograph on each side, -400
        // to 1200 across and -400 to 1000 down.
        QVERIFY(countColor(w->view()->image(), yellow) > before + 500);
        // the grid lies over the specimen's photograph: inside its frame
        for (const auto& line : w->grid().Lines())
            for (const auto& p : line)
                QVERIFY(p[0] > -400 && p[0] < 1200 && p[1] > -400 && p[1] < 1000);
        // Triggering the item again turns the grid off and brings the yellow count back to what it
        // was before.
        item->trigger();
        QVERIFY(!w->grid().Ready());
        QCOMPARE(countColor(w->view()->image(), yellow), before);
    }
};

// QTEST_MAIN creates the application and runs the private slots in order.
QTEST_MAIN(StudyCheckWindowTest)
#include "studycheck_test.moc"
