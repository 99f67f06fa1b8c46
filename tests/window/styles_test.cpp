/*
 * Checks the window styles and the About box. The list of styles is checked for order and names,
 * and each theme's colour pairs for contrast. The stored style must be applied as the main window
 * starts, and the style chooser's Preview, OK and Cancel must end in the right stored name. The
 * progress gauge and tool tips must take each theme's palette, and the About box, both the main
 * window's own and the shared one, must close only with its last owner. Most slots start a main
 * window through Started on a settings file in a temporary directory, which may be written before
 * the window reads it. The style is application-wide, so each case applies or checks it itself.
 */
#include "app/widgets/mainwindow.h"
#include "common/scriptedwindowui.h"
#include "dialogs/widgets/about.h"
#include "dialogs/widgets/stylesdialog.h"
#include "dialogs/widgets/themes.h"
#include "fileio/inifile.h"
#include "report/widgets/reportwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <cmath>

using namespace vek;

namespace {

// A main window started on a settings file that may hold entries already.
struct Started {
    // Each Started owns a fresh temporary directory, so settings never pass from one case to the
    // next.
    QTemporaryDir dir;
    TScriptedUserInterface ui;
    std::unique_ptr<TVekoraF> w;
    std::string iniPath;
    // A non-empty text is written unchanged as the settings file before the window reads it; an
    // empty one leaves no file at all.
    explicit Started(const std::string& before = {})
    {
        iniPath = dir.path().toStdString() + "/Vekora.ini";
        if (!before.empty()) {
            QFile f(QString::fromStdString(iniPath));
            // A failed write aborts the whole run, since the case would otherwise start on the
            // wrong settings.
            if (!f.open(QIODevice::WriteOnly) || f.write(before.data(), qint64(before.size())) < 0)
                qFatal("cannot write the settings file");
        }
        w = std::make_unique<TVekoraF>(ui);
        TStartup s;
        s.settingsFile = iniPath;
        w->FormCreate(s);
    }
    // Reads the stored style name, or "(none)" when the file holds none.
    std::string stored() const { return TIniFile(iniPath).ReadString("Style", "Name", "(none)"); }
    QAction* menuItem(const QString& text) const
    {
        // Searches every action under the menu bar by exact text, ampersands included.
        for (QAction* a : w->menuBar()->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        // A missing item aborts the run; qFatal does not return.
        qFatal("no menu item %s", qPrintable(text));
    }
};

// The contrast ratio of two colours, 1 to 21, as accessibility guides count it.
double Contrast(QRgb a, QRgb b)
{
    // Each channel is taken from 0 to 255 into linear light before weighting, so white has a
    // luminance of 1 and black of 0.
    auto luminance = [](QRgb c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    // Adding 0.05 to both keeps black from dividing by zero: black on white gives 1.05 / 0.05 =
    // 21, and a colour on itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The Window colour of the palette StylePalette gives for a style; the tests compare the
// application's palette against it.
QColor WindowColour(const QString& style) { return StylePalette(style).value().color(QPalette::Window); }

} // namespace

class StylesTest : public QObject {
    Q_OBJECT

private slots:
    void everyThemeIsOfferedAndReadable()
    {
        // The list must be sorted without regard to case, hold Fusion exactly once and Windows,
        // and include every theme's name.
        const QStringList styles = AvailableStyles();
        QStringList sorted = styles;
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(styles, sorted);
        QVERIFY(styles.contains(QStringLiteral("Fusion")));
        QVERIFY(styles.contains(QStringLiteral("Windows")));
        QCOMPARE(styles.count(QStringLiteral("Fusion")), 1);
        bool dark = false;
        for (const TTheme& t : Themes()) {
            const QString name = QLatin1String(t.name);
            QVERIFY2(styles.contains(name), t.name);
            const TThemeColours& c = t.colours;
            // Each row pairs a foreground with its background and the least contrast it needs: 7
            // for main text, 4.5 for selection and links, and 3 for disabled text and the gauge.
            const struct {
                QRgb fore, back;
                double least;
                const char* what;
            } pairs[] = {
                {c.windowText, c.window, 7, "window text"},
                {c.text, c.base, 7, "field text"},
                {c.buttonText, c.button, 7, "button text"},
                {c.toolTipText, c.toolTipBase, 7, "tool tip"},
                {c.highlightedText, c.highlight, 4.5, "selection"},
                {c.link, c.base, 4.5, "link"},
                {c.disabledText, c.window, 3, "disabled text on the window"},
                {c.disabledText, c.button, 3, "disabled button text"},
                {c.gauge, c.base, 3, "gauge bar on its groove"},
            };
            for (const auto& p : pairs)
                QVERIFY2(Contrast(p.fore, p.back) >= p.least,
                    qPrintable(name + QStringLiteral(": ") + QLatin1String(p.what) + QStringLiteral(" contrast ")
                        + QString::number(Contrast(p.fore, p.back), 'f', 2)));
            // Disabled text stays apart from enabled text.
            QVERIFY2(Contrast(c.windowText, c.disabledText) >= 2, t.name);
            // ThemePalette must use the disabled text colour for disabled button text and keep the
            // highlight in inactive windows.
            const QPalette p = ThemePalette(c);
            QCOMPARE(p.color(QPalette::Disabled, QPalette::ButtonText).rgb(), c.disabledText);
            QCOMPARE(p.color(QPalette::Inactive, QPalette::Highlight).rgb(), c.highlight);
            // A window colour with a gray level under 80 counts as dark, and at least one theme
            // must be dark.
            dark = dark || qGray(c.window) < 80;
        }
        QVERIFY(dark);
        QVERIFY(styles.contains(QLatin1String(kDefaultStyle)));
        // An unknown name is refused.
        QVERIFY(!ApplyStyle(QStringLiteral("No such style")));
    }

    // The stored style is applied as the main window starts; a name that
    // names no style here gives the default.
    void theStoredStyleIsAppliedAtStart()
    {
        // A stored name matches without regard to case, as "windows" shows; an unknown or absent
        // name gives Iceberg Classico.
        const struct {
            const char* stored;
            const char* applied;
        } cases[] = {
            {"Iceberg Notturno", "Iceberg Notturno"},
            {"windows", "Windows"},
            {"No such style", "Iceberg Classico"},
            {nullptr, "Iceberg Classico"},
        };
        for (const auto& c : cases) {
            // Another style is applied first, so a start that applied nothing would fail the
            // comparisons.
            ApplyStyle(QStringLiteral("Sabbia Calda")); // something else first
            Started s(c.stored ? "[Style]\nName=" + std::string(c.stored) + "\n" : std::string());
            QCOMPARE(ActiveStyleName(), QLatin1String(c.applied));
            QCOMPARE(QApplication::palette().color(QPalette::Window), WindowColour(QLatin1String(c.applied)));
            // Of the styles compared here, only Windows runs on Qt's windows style; the others run
            // on fusion.
            QCOMPARE(QApplication::style()->name().toLower(),
                QString::fromLatin1(qstrcmp(c.applied, "Windows") == 0 ? "windows" : "fusion"));
            // Nothing is written before the style chooser closes.
            QCOMPARE(s.stored(), std::string(c.stored ? c.stored : "(none)"));
        }
    }

    // Through "Windows style ...": Preview, OK and Cancel, and the name
    // stored after the dialog closes, whatever its outcome.
    void styleChooserPreviewOkCancel()
    {
        // Each case gives the style previewed, if any, the one chosen last, OK or Cancel, and the
        // style that must remain; Cancel returns to Iceberg Classico, the style at start, whatever
        // was previewed.
        const struct {
            const char* preview; // nothing: no preview
            const char* chosen;
            bool ok;
            const char* stored;
        } cases[] = {
            {"Iceberg Notturno", "Iceberg Notturno", false, "Iceberg Classico"},
            {"Iceberg Notturno", "Sabbia Calda", true, "Sabbia Calda"},
            {nullptr, "Windows", true, "Windows"},
            {"Windows", "Sabbia Calda", false, "Iceberg Classico"},
        };
        for (const auto& c : cases) {
            Started s;
            QAction* item = s.menuItem(QStringLiteral("Windows style ..."));
            QVERIFY(item->isEnabled());
            // The window is shown so that its being disabled during the preview can be checked.
            s.w->show();
            bool checked = false;
            // The dialog is modal, so the checks run from a zero-delay timer inside its event
            // loop; a failed QVERIFY there only leaves the lambda, and checked shows that the
            // dialog was found.
            QTimer::singleShot(0, this, [&] {
                auto* d = qobject_cast<TAvailableStylesF*>(QApplication::activeModalWidget());
                QVERIFY(d);
                checked = true;
                QCOMPARE(d->windowTitle(), QStringLiteral("Window styles"));
                QCOMPARE(d->CurrentStyleEdit()->text(), QStringLiteral("Iceberg Classico"));
                QVERIFY(d->CurrentStyleEdit()->isReadOnly());
                QCOMPARE(d->AvailableStylesCombo()->currentText(), QStringLiteral("Iceberg Classico"));
                QCOMPARE(d->AvailableStylesCombo()->count(), int(AvailableStyles().size()));
                QCOMPARE(d->PreviewBtn()->toolTip(), QStringLiteral("Preview style"));
                QCOMPARE(d->CancelBitBtn()->toolTip(), QStringLiteral("Restore original style"));
                QVERIFY(d->isEnabled());
                if (c.preview) {
                    d->AvailableStylesCombo()->setCurrentText(QLatin1String(c.preview));
                    d->PreviewBtn()->click();
                    QCOMPARE(ActiveStyleName(), QLatin1String(c.preview));
                    QCOMPARE(QApplication::palette().color(QPalette::Window), WindowColour(QLatin1String(c.preview)));
                    // While a preview shows, the main window is disabled and the dialog stays
                    // usable; the current style field keeps the style the dialog opened with.
                    QVERIFY(!s.w->isEnabled());
                    QVERIFY(d->isEnabled());
                    QCOMPARE(d->CurrentStyleEdit()->text(), QStringLiteral("Iceberg Classico"));
                }
                d->AvailableStylesCombo()->setCurrentText(QLatin1String(c.chosen));
                (c.ok ? d->OKBitBtn() : d->CancelBitBtn())->click();
            });
            item->trigger();
            QVERIFY(checked);
            // Once the dialog closes, no modal dialog remains and the main window is enabled
            // again.
            QVERIFY(!QApplication::activeModalWidget());
            QVERIFY(s.w->isEnabled());
            QCOMPARE(ActiveStyleName(), QLatin1String(c.stored));
            QCOMPARE(QApplication::palette().color(QPalette::Window), WindowColour(QLatin1String(c.stored)));
            // The outcome is stored in the settings file and in the workspace alike, and the gauge
            // keeps GaugeColour.
            QCOMPARE(s.stored(), std::string(c.stored));
            QCOMPARE(s.w->core().workspace().StyleName(), std::string(c.stored));
            QCOMPARE(s.w->gauge()->palette().color(QPalette::Highlight), GaugeColour());
        }
    }

    void theGaugeFollowsTheStyle()
    {
        Started s;
        for (const TTheme& t : Themes()) {
            QVERIFY(ApplyStyle(QLatin1String(t.name)));
            QCoreApplication::processEvents(); // the windows take a new palette as events come
            // The gauge's highlight and base and the tool tip palette take each theme's colours.
            QCOMPARE(s.w->gauge()->palette().color(QPalette::Highlight).rgb(), t.colours.gauge);
            // the rest of the gauge follows the style
            QCOMPARE(s.w->gauge()->palette().color(QPalette::Base).rgb(), t.colours.base);
            QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase).rgb(), t.colours.toolTipBase);
        }
    }

    // The settings file held other "Prog" values before the start: the box
    // shows the running program's, written at start-up.
    void aboutBoxShowsTheRunningProgram()
    {
        // Values of another program sit in the settings file before the start.
        Started s("[Prog]\nProgName=Old\nProgVersion=1.0\nCopyYear=1999\nBits=16 bits\n");
        QAction* item = s.menuItem(QStringLiteral("About..."));
        QVERIFY(item->isEnabled());
        item->trigger();
        auto* box = s.w->findChild<TAboutF*>();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QCOMPARE(box->windowTitle(), QStringLiteral("About"));
        QCOMPARE(box->label("ProductName")->text(), QStringLiteral("Vekora"));
        QVERIFY(box->label("ProductName")->font().bold());
        QVERIFY(box->label("ProductName")->font().pointSizeF() > 1.5 * box->font().pointSizeF());
        // Version 2.06, 64 bits and 2021 replace the stored 1.0, 16 bits and 1999.
        QCOMPARE(box->label("Version")->text(), QStringLiteral("Version: 2.06"));
        QCOMPARE(box->label("WordSize")->text(), QStringLiteral("64 bits"));
        QCOMPARE(box->label("Copyright")->text(), QStringLiteral("Copyright \u00a9 2021"));
        QCOMPARE(box->MyVersion(), QStringLiteral("2.06"));
        QCOMPARE(box->copyyear(), QStringLiteral("2021"));
        QCOMPARE(box->bits(), QStringLiteral("64 bits"));
        QVERIFY(!box->label("Author")->text().isEmpty());
        QVERIFY(!box->label("Institution")->text().isEmpty());
        QCOMPARE(box->label("ProgramIcon")->size(), QSize(150, 150));
        QVERIFY(!box->label("ProgramIcon")->pixmap().isNull());
        // Equal minimum and maximum sizes mean the box cannot be resized.
        QCOMPARE(box->minimumSize(), box->maximumSize()); // fixed size
        box->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        QVERIFY(!box->isVisible());
        // Triggering the item again reuses the same box and creates no second one.
        item->trigger(); // the same box again
        QCOMPARE(s.w->findChildren<TAboutF*>().size(), 1);
        QVERIFY(box->isVisible());

        // The box reads the settings file, not the program's constants.
        TIniFile ini;
        ini.WriteString("Prog", "ProgVersion", "3.1");
        ini.WriteString("Prog", "Bits", "32 bits");
        // Only Version and Bits are set in this settings object, and they replace 2.06 and 64
        // bits.
        const TAboutF other(&ini);
        QCOMPARE(other.label("Version")->text(), QStringLiteral("Version: 3.1"));
        QCOMPARE(other.bits(), QStringLiteral("32 bits"));
    }

    // A window closes the shared box only when it showed it and no other
    // window that showed it is still open.
    void theSharedAboutBoxGoesWithItsLastOwner()
    {
        Started s;
        QWidget a, b;
        const TIniFile* ini = s.w->core().settings();
        TAboutF* box = ShowSharedAboutBox(ini, &a);
        QCOMPARE(box->label("Version")->text(), QStringLiteral("Version: 2.06"));
        // A second owner is handed the same box.
        QCOMPARE(ShowSharedAboutBox(ini, &b), box);
        CloseSharedAboutBox(&a);
        QVERIFY(box->isVisible()); // b still shows it
        CloseSharedAboutBox(&b);
        QVERIFY(!box->isVisible());

        ShowSharedAboutBox(ini, &a);
        CloseSharedAboutBox(&b); // b never showed it
        QVERIFY(box->isVisible());
        CloseSharedAboutBox(&a);
        QVERIFY(!box->isVisible());

        ShowSharedAboutBox(ini, &a);
        box->findChild<QPushButton*>(QStringLiteral("OKButton"))->click(); // ends a's showing
        QVERIFY(!box->isVisible());
        ShowSharedAboutBox(ini, &b);
        // a's showing has already ended, so closing a leaves b's showing.
        CloseSharedAboutBox(&a);
        QVERIFY(box->isVisible());
        {
            QWidget gone;
            // This owner is destroyed at the end of the block without closing the box, and it then
            // no longer keeps the box open.
            ShowSharedAboutBox(ini, &gone);
        }
        CloseSharedAboutBox(&b); // the other owner is gone
        QVERIFY(!box->isVisible());

        // The report window shows the shared box; the main window its own.
        QAction* reportAbout = nullptr;
        // The report window's item carries an ampersand, "&About...", unlike the main window's.
        for (QAction* action : s.w->reportWindow()->findChildren<QAction*>())
            if (action->text() == QStringLiteral("&About..."))
                reportAbout = action;
        QVERIFY(reportAbout && reportAbout->isEnabled());
        reportAbout->trigger();
        QVERIFY(box->isVisible());
        s.menuItem(QStringLiteral("About..."))->trigger();
        auto* own = s.w->findChild<TAboutF*>();
        // The main window's box is its own child and is not the shared one.
        QVERIFY(own && own != box && own->isVisible());
        // The test deletes the shared box itself; SharedAboutBox hands back the pointer.
        delete SharedAboutBox();
    }
};

// QTEST_MAIN creates the application and runs the private slots in order.
QTEST_MAIN(StylesTest)
#include "styles_test.moc"
