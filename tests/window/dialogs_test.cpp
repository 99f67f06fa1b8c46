/*
 * Qt Test suite for the dialog and window helpers: the image-adjustment dialog, fitting an image
 * to a printed page, storing and restoring window placement in a settings file, keeping windows on
 * screen, the default answer of questions, the time-left text of the progress panel, and the
 * registry that tracks plot windows by flag. QTEST_MAIN runs each private slot in turn under one
 * QApplication. Each slot builds its own objects, so no state carries over between them.
 */
#include "app/vekoracore.h"
#include "common/scriptedwindowui.h"
#include "dialogs/widgets/placement.h"
#include "dialogs/widgets/printimage.h"
#include "dialogs/widgets/progresspanel.h"
#include "dialogs/widgets/widgetui.h"
#include "dialogs/widgets/windowregistry.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "imaging/widgets/deltadialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

using namespace vek;

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void imageAdjustmentsTakeFieldsInOrder()
    {
        TScriptedUserInterface ui;
        TVekoraCore core(ui);
        core.FormCreate({});
        // The dialog starts from the core's current deltas. Acceptance goes through the first
        // callback, whose result the dialog acts on, and errors go through the second, which
        // records them in ui.errors.
        TDeltaF dialog(
            core.workspace().DeltaX(), core.workspace().DeltaY(), "1",
            [&core](const std::string& x, const std::string& y, const std::string& s) {
                return core.SetImageAdjustments(x, y, s);
            },
            [&ui](const std::string& text) { ui.ErrorMessage(text); });
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Image adjustments"));
        QCOMPARE(dialog.Xedit()->text(), QStringLiteral("0"));
        QCOMPARE(dialog.Xedit()->toolTip(), QStringLiteral("Positive value moves image right"));
        dialog.show();
        dialog.Xedit()->setText(QStringLiteral("12"));
        dialog.Yedit()->setText(QStringLiteral("down"));
        // X is valid and is applied at once, and then Y fails. This shows the fields are taken one
        // by one, in order, and that acceptance stops at the first bad field.
        dialog.accept();
        QVERIFY(dialog.isVisible()); // stays open at the bad field
        QCOMPARE(core.workspace().DeltaX(), 12);
        QCOMPARE(ui.errors.back(), std::string("'down' is not a valid integer value"));
        dialog.Yedit()->setText(QStringLiteral("-4"));
        dialog.SizeEdit()->setText(QStringLiteral("1.25"));
        dialog.accept();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(core.workspace().DeltaY(), -4);
        QCOMPARE(core.workspace().SizeFactor(), 1.25);
    }

    void printedImagesFillThePageCentred()
    {
        struct Case {
            QSize image;
            QRect page;
            QRect printed;
        };
        // For an 800 x 600 image on a 4000 x 6000 page, the width limits: the scale is 5, giving
        // 4000 x 3000, centred by (6000 - 3000) / 2 = 1500. The tall case is the same turned
        // around. An image with zero width yields a null rectangle.
        const Case cases[] = {
            {{800, 600}, {0, 0, 4000, 6000}, {0, 1500, 4000, 3000}}, // wide image, tall page
            {{600, 800}, {0, 0, 6000, 4000}, {1500, 0, 3000, 4000}}, // tall image, wide page
            {{100, 100}, {10, 20, 300, 300}, {10, 20, 300, 300}}, // same shape: the whole page
            {{0, 10}, {0, 0, 100, 100}, {}}, // nothing to print
        };
        for (const Case& c : cases)
            QCOMPARE(FittedImageRect(c.image, c.page), c.printed);
    }

    void placementsAndTheSpecimenPlotPosition()
    {
        TIniFile ini;
        QWidget w;
        w.resize(300, 200);
        w.move(40, 50);
        SaveWindowPlacement(w, &ini, "PlotConF");
        TWindowPlacement wp {};
        QVERIFY(ReadWindowPlacement(ini, "PlotConF", wp));
        QCOMPARE(wp[1], 1);
        // The difference between these two stored fields equals the widget's width of 300.
        QCOMPARE(wp[8] - wp[6], 300);
        // With no settings file, saving returns without touching anything.
        SaveWindowPlacement(w, nullptr, "PlotConF"); // no settings file: nothing happens

        QWidget v;
        v.resize(320, 240);
        LoadWindowPlacement(v, &ini, "PlotConF");
        // Loading replaces the widget's own size with the stored 300 x 200.
        QCOMPARE(v.size(), QSize(300, 200));

        QWidget p;
        p.resize(400, 300);
        PlaceFormFromSettings(p, ini, "PlotSpecimens"); // nothing stored: as designed
        QCOMPARE(p.size(), QSize(400, 300));
        ini.WriteString("PlotSpecimens", "Left", "120");
        ini.WriteString("PlotSpecimens", "Top", "80");
        ini.WriteString("PlotSpecimens", "Height", "0");
        ini.WriteString("PlotSpecimens", "Width", "500");
        PlaceFormFromSettings(p, ini, "PlotSpecimens");
        QCOMPARE(p.pos(), QPoint(120, 80));
        // Left, Top and Width apply as stored, while a Height of 0 leaves the current height in
        // place.
        QCOMPARE(p.size(), QSize(500, 300)); // Height=0 keeps the designed height
    }

    // A window larger than the screen, or off it, comes back within the
    // screen's available area, frame included (a report window at scale 2).
    void windowsFitTheScreen()
    {
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget w;
        // The window starts near the bottom-right of the available area, twice as wide as that
        // area and 300 pixels taller.
        w.setGeometry(avail.right() - 50, avail.bottom() - 40, avail.width() * 2, avail.height() + 300);
        w.show();
        // Waits until the window is exposed so that frameGeometry includes the frame the window
        // system adds.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        FitToScreen(w);
        QVERIFY2(avail.contains(w.frameGeometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(w.frameGeometry().x())
                           .arg(w.frameGeometry().y())
                           .arg(w.frameGeometry().width())
                           .arg(w.frameGeometry().height())));
        // a window that fits stays where it is
        w.setGeometry(avail.left() + 30, avail.top() + 40, 200, 100);
        FitToScreen(w);
        QCOMPARE(w.geometry(), QRect(avail.left() + 30, avail.top() + 40, 200, 100));
    }

    // Enter pressed by habit on a question answers "No": nothing is lost.
    void questionsDefaultToNo()
    {
        TWidgetUserInterface ui;
        bool noIsDefault = false;
        // A zero timer fires once the question's modal loop is running. It records whether No is
        // the default button and then presses Return on the box.
        QTimer::singleShot(0, [&noIsDefault] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
                    QTest::keyClick(box, Qt::Key_Return);
                }
        });
        // Return triggers the default button, so a No default makes WarningYesNo return false.
        QVERIFY(!ui.WarningYesNo("Consensus\nnot saved, change mode anyway?"));
        QVERIFY(noIsDefault);
    }

    void timeLeftOnceItCanBeEstimated()
    {
        struct Case {
            qint64 ms;
            int from, now;
            const char* text;
        };
        // Each case trace scales the elapsed time to the share still to do. For example, 4000 ms
        // for 10 percent gives 36 s, shown as 40 s; 20000 ms for the 10 percent from 50 to 60
        // leaves 40 percent, which is 80 s.
        const Case cases[] = {
            {2000, 0, 50, ""}, // too early to tell
            {10000, 0, 2, ""}, // too little done
            {5000, 0, 100, ""}, // done
            {10000, 0, 50, "about 10 s left"},
            {4000, 0, 10, "about 40 s left"}, // 36 s, in steps of 5 s
            {30000, 0, 25, "about 1 min 30 s left"},
            {60000, 0, 50, "about 1 min left"},
            {20000, 50, 60, "about 1 min 20 s left"}, // the gauge started again at 50
            {3600000, 0, 25, "about 3 h 00 min left"},
        };
        for (const Case& c : cases)
            QCOMPARE(TProgressPanel::TimeLeftText(c.ms, c.from, c.now), QString::fromLatin1(c.text));
    }

    void registryClosesAndForgetsWindowsByFlag()
    {
        // stand-ins for the plot windows
        TWindowRegistry registry;
        // QPointer becomes null when its widget is deleted, which is how the test detects that a
        // window has been freed.
        QPointer<QWidget> data = new QWidget, con = new QWidget, ave = new QWidget;
        for (QWidget* w : {data.data(), con.data(), ave.data()})
            w->show();
        registry.add(WinPlotData, data);
        registry.add(WinPlotCon, con);
        registry.add(WinPlotAve, ave);
        QCOMPARE(registry.window(WinPlotCon), con.data());
        QCOMPARE(registry.window(WinPlotUnwarp), nullptr);

        // Flags combine with |. WinPlotUnwarp has no registered window and is passed over.
        registry.close(WinPlotCon | WinPlotAve | WinPlotUnwarp);
        QVERIFY(!con->isVisible() && !ave->isVisible());
        QCOMPARE(registry.window(WinPlotCon), nullptr);
        QCOMPARE(registry.window(WinPlotAve), nullptr);
        QCOMPARE(registry.window(WinPlotData), data.data());
        QVERIFY(data->isVisible());
        // The closed windows are freed only once deferred deletions are processed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(con.isNull() && ave.isNull()); // freed
        QVERIFY(!data.isNull());

        // a second window for a flag replaces the first, which closes
        QPointer<QWidget> data2 = new QWidget;
        registry.add(WinPlotData, data2);
        // Registering the window that is already held for a flag closes nothing.
        registry.add(WinPlotData, data2); // the same one again: nothing closes
        QCOMPARE(registry.window(WinPlotData), data2.data());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(data.isNull());
        QVERIFY(!data2.isNull());

        // a window freed elsewhere is forgotten
        delete data2.data();
        QCOMPARE(registry.window(WinPlotData), nullptr);
        registry.close(WinPlotData);
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
