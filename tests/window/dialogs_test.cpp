#include "app/userinterface.h"
#include "app/vekoracore.h"
#include "dialogs/widgets/placement.h"
#include "dialogs/widgets/printimage.h"
#include "dialogs/widgets/windowregistry.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "imaging/widgets/deltadialog.h"

#include <QLineEdit>
#include <QPointer>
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
        TDeltaF dialog(
            core.workspace().DeltaX, core.workspace().DeltaY, "1",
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
        dialog.accept();
        QVERIFY(dialog.isVisible()); // stays open at the bad field
        QCOMPARE(core.workspace().DeltaX, 12);
        QCOMPARE(ui.errors.back(), std::string("'down' is not a valid integer value"));
        dialog.Yedit()->setText(QStringLiteral("-4"));
        dialog.SizeEdit()->setText(QStringLiteral("1.25"));
        dialog.accept();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(core.workspace().DeltaY, -4);
        QCOMPARE(core.workspace().SizeFactor, 1.25);
    }

    void printedImagesFillThePageCentred()
    {
        struct Case {
            QSize image;
            QRect page;
            QRect printed;
        };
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
        QCOMPARE(wp[8] - wp[6], 300);
        SaveWindowPlacement(w, nullptr, "PlotConF"); // no settings file: nothing happens

        QWidget v;
        v.resize(320, 240);
        LoadWindowPlacement(v, &ini, "PlotConF");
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
        QCOMPARE(p.size(), QSize(500, 300)); // Height=0 keeps the designed height
    }

    void registryClosesAndForgetsWindowsByFlag()
    {
        // stand-ins for the plot windows
        TWindowRegistry registry;
        QPointer<QWidget> data = new QWidget, con = new QWidget, ave = new QWidget;
        for (QWidget* w : {data.data(), con.data(), ave.data()})
            w->show();
        registry.add(WinPlotData, data);
        registry.add(WinPlotCon, con);
        registry.add(WinPlotAve, ave);
        QCOMPARE(registry.window(WinPlotCon), con.data());
        QCOMPARE(registry.window(WinPlotUnwarp), nullptr);

        registry.close(WinPlotCon | WinPlotAve | WinPlotUnwarp);
        QVERIFY(!con->isVisible() && !ave->isVisible());
        QCOMPARE(registry.window(WinPlotCon), nullptr);
        QCOMPARE(registry.window(WinPlotAve), nullptr);
        QCOMPARE(registry.window(WinPlotData), data.data());
        QVERIFY(data->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(con.isNull() && ave.isNull()); // freed
        QVERIFY(!data.isNull());

        // a second window for a flag replaces the first, which closes
        QPointer<QWidget> data2 = new QWidget;
        registry.add(WinPlotData, data2);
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
