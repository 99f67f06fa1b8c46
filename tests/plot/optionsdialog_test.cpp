#include "dialogs/widgets/helpwindow.h"
#include "fileio/inifile.h"
#include "plot/options.h"
#include "plot/widgets/optionsdialog.h"
#include "plot/widgets/spinedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

using namespace vek;

namespace {

// A plot window as far as its option dialog sees it: the option set (which
// "Defaults" replaces), the redraws, the error box, the settings file and the
// decimal character.
struct TWindowStub {
    // The set is made at once, so options is never null while a dialog holds the link.
    explicit TWindowStub(TPlotOptionsKind k) : kind(k) { resetOptions(); }

    // Each call reads a new set of the kind's class from the settings file and replaces the old
    // one; a dialog reaches the new set only because the link's getter reads options each time it
    // is called.
    void resetOptions()
    {
        if (kind == TPlotOptionsKind::Consensus)
            options = std::make_unique<TOptionsConsen>(ini, "PlotConsensusOp", decimal);
        else if (kind == TPlotOptionsKind::ShapeVariation)
            options = std::make_unique<TShapeVariationOptions>(ini, "PlotShapeVariationOp", decimal);
        else
            options = std::make_unique<TOptions>(ini, "PlotSpecimensOp", decimal);
    }

    TPlotOptionsLink link()
    {
        // Callbacks in link order: the current set, a redraw, the error sink, the settings file
        // and the decimal character. All capture this, so the stub must outlive every dialog
        // opened on it, and a decimal changed before Open is the one the dialog gets.
        return {[this] { return options.get(); }, [this] { ++redraws; },
            [this](const std::string& text) { errors.push_back(text); }, &ini, [this] { return decimal; }};
    }

    // The set as the settings file would hold it.
    std::string saved() const
    {
        // A fresh file, so the text holds only this set and two calls can be compared as strings.
        TIniFile out;
        options->Save(out, decimal);
        return out.text();
    }

    // Throws std::bad_cast unless the stub was made for the consensus kind.
    TOptionsConsen& consen() { return dynamic_cast<TOptionsConsen&>(*options); }

    TPlotOptionsKind kind;
    char decimal = '.';
    TIniFile ini;
    // Owns the set; resetOptions replaces it, so any pointer to the old set dangles afterwards.
    std::unique_ptr<TOptions> options;
    // Counts redraw calls; a link with no redraw callback leaves it unchanged.
    int redraws = 0;
    std::vector<std::string> errors;
};

// Each dialog is released on close (most members): owned by Qt, watched here.
QPointer<TPlotOptionsDialog> Open(TWindowStub& w)
{
    // The dialog has no parent; the returned QPointer becomes null once the dialog deletes itself.
    auto* d = new TPlotOptionsDialog(PlotOptionsMember(w.kind), w.link());
    d->show();
    return d;
}

template <class T> T* Child(QWidget* d, const char* name)
{
    // Looks the control up by object name anywhere below the dialog; a missing one is logged
    // before its null is used.
    T* c = d->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qWarning("no control %s", name);
    return c;
}

// Types into a field as a user does: select everything, type over it.
void Type(QWidget* field, const QString& text)
{
    QWidget* target = field;
    // Spin boxes take keys in their inner line edit, so the keys go there.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        target = spin->findChild<QLineEdit*>();
    target->setFocus();
    // Ctrl+A and Delete clear the old text first, so an empty text leaves the field empty.
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    QTest::keyClicks(target, text);
}

void Click(QWidget* d, const char* button) { QTest::mouseClick(Child<QPushButton>(d, button), Qt::LeftButton); }

void Release(QPointer<TPlotOptionsDialog>& d)
{
    // Pending deferred deletions run first. If the dialog deleted itself the pointer is now null
    // and the delete does nothing; otherwise the dialog still alive, such as a hidden one, is
    // deleted here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete d.data();
}

// The colour dialog's stand-in: records where it opened and answers from a
// script (no answer: cancelled).
struct TScriptedColors {
    TPlotOptionsDialog::TColorChooser chooser()
    {
        return [this](TColor current, QWidget*) -> std::optional<TColor> {
            // Each opening is recorded with the colour it started from, which shows whether a
            // pending choice or the stored colour was offered.
            openedAt.push_back(current);
            // With the script used up, the chooser reports a cancel.
            if (answers.empty())
                return std::nullopt;
            // Answers are used in order, front first; an empty optional in the script is also a
            // cancel.
            const auto a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }
    std::vector<std::optional<TColor>> answers;
    std::vector<TColor> openedAt;
};

} // namespace

class OptionsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void membersDiffer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("help");
        QTest::addColumn<int>("radiusMin");
        QTest::addColumn<QString>("background"); // shown, hidden, none
        QTest::addColumn<QString>("lineGroup"); // group title, empty: none
        QTest::addColumn<QString>("dismiss");
        QTest::addColumn<bool>("placement");
        QTest::addColumn<bool>("hides");
        using K = TPlotOptionsKind;
        // One line per member keeps the table readable; the values follow the order of the columns
        // added above.
        const auto row
            = [](const char* tag, K kind, const char* name, const char* caption, int help, int radiusMin,
                  const char* background, const char* lineGroup, const char* dismiss, bool placement, bool hides) {
                  QTest::newRow(tag) << int(kind) << QString::fromLatin1(name) << QString::fromLatin1(caption) << help
                                     << radiusMin << QString::fromLatin1(background) << QString::fromLatin1(lineGroup)
                                     << QString::fromLatin1(dismiss) << placement << hides;
              };
        // clang-format off
        row("consensus",         K::Consensus,        "PlotConOpF",              "PlotConOpF",                     13, 0, "shown",  "Arrows:", "Cancel", true,  false);
        row("specimens",         K::Specimens,        "PlotDataOpF",             "Specimen Plot Options",          11, 1, "hidden", "Curves:", "Cancel", false, false);
        // The average member alone has no help topic and no background button, and it hides rather
        // than deleting itself on close.
        row("average",           K::Average,          "PlotAveOpF",              "Plot average options",           0,  0, "none",   "",        "Cancel", false, true);
        row("unwarped",          K::Unwarp,           "PlotUnwarpOpF",           "PlotUnwarpOpF",                  15, 0, "hidden", "Curves:", "Close",  true,  false);
        row("estimated configs", K::EstimatedConfigs, "PlotEstimatedConfigsOpF", "Estimated Configs Plot Options", 11, 1, "hidden", "Curves:", "Cancel", true,  false);
        row("estimated images",  K::EstimImage,       "PlotEstimImageOpF",       "Estimate images options",        15, 0, "hidden", "Curves:", "Close",  true,  false);
        // Shape variation has no line group either, so the checks below expect ColorBtn for it, as
        // for average.
        row("shape variation",   K::ShapeVariation,   "ShapeVariationOpF",       "Shape variation options",        16, 1, "shown",  "",        "Cancel", true,  false);
        // clang-format on
    }

    // What each member shows, how it closes, and that Apply leaves the
    // colours it offers no button for as they were.
    void membersDiffer()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, help);
        QFETCH(int, radiusMin);
        QFETCH(QString, background);
        QFETCH(QString, lineGroup);
        QFETCH(QString, dismiss);
        QFETCH(bool, placement);
        QFETCH(bool, hides);

        // Distinct colours are planted so that Apply writing any colour without a pending choice
        // would show.
        TWindowStub w(static_cast<TPlotOptionsKind>(kind));
        w.options->BackgroundColor = 0x123456;
        w.options->CurveColor = 0x654321;
        QPointer<TPlotOptionsDialog> d = Open(w);
        QCOMPARE(d->objectName(), name);
        QCOMPARE(d->windowTitle(), caption);
        // Every member is modeless.
        QCOMPARE(d->isModal(), false);

        auto* radius = Child<TSpinEdit>(d, "RadiusSpin");
        // Radius starts at 0 on some members and at 1 on others, up to 99 on all.
        QCOMPARE(radius->minimum(), radiusMin);
        QCOMPARE(radius->maximum(), 99);
        for (const char* margin : {"XMargSpin", "YMargSpin"})
            QCOMPARE(Child<TSpinEdit>(d, margin)->maximum(), 99);
        QCOMPARE(Child<TSpinEdit>(d, "LabelSizeSpin")->minimum(), 3);
        QCOMPARE(Child<TSpinEdit>(d, "LabelSizeSpin")->maximum(), 72);
        QCOMPARE(Child<QCheckBox>(d, "PointFillCheck")->toolTip(), QStringLiteral("Show landmarks as solid dots?"));

        // An empty line group marks average and shape variation, which have one ColorBtn in place
        // of Button1 and no width or arrow controls.
        const bool average = lineGroup.isEmpty();
        QVERIFY(d->findChild<QPushButton*>(average ? QStringLiteral("ColorBtn") : QStringLiteral("Button1")));
        QVERIFY(!d->findChild<QPushButton*>(average ? QStringLiteral("Button1") : QStringLiteral("ColorBtn")));

        auto* back = d->findChild<QPushButton*>(QStringLiteral("Button3"));
        QCOMPARE(back != nullptr, background != QStringLiteral("none"));
        // isVisibleTo judges the button within the dialog, so the check does not depend on the
        // screen.
        if (back)
            QCOMPARE(back->isVisibleTo(d), background == QStringLiteral("shown"));

        auto* width = d->findChild<TSpinEdit*>(QStringLiteral("WidthSpin"));
        QCOMPARE(width != nullptr, !average);
        QCOMPARE(d->findChild<QPushButton*>(QStringLiteral("Button2")) != nullptr, !average);
        // Only the consensus member draws arrows: its width may be 0 where curve widths start at
        // 1, and only it has the Max length field.
        const bool arrows = lineGroup == QStringLiteral("Arrows:");
        QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("MaxArrowEdit")) != nullptr, arrows);
        if (width) {
            QCOMPARE(width->minimum(), arrows ? 0 : 1);
            QCOMPARE(width->maximum(), 9);
            QCOMPARE(width->toolTip(), arrows ? QStringLiteral("Width of arrows") : QString());
            auto* style = Child<QComboBox>(d, arrows ? "ArrowStyleCombo" : "CurveStyleCombo");
            QCOMPARE(style->toolTip(), QStringLiteral("Line style"));
            QCOMPARE(style->count(), 5);
            QCOMPARE(style->itemText(4), QStringLiteral("DashDotDot"));
            QCOMPARE(qobject_cast<QGroupBox*>(width->parentWidget())->title(), lineGroup);
            // Dot is the curve style the settings file falls back to when it holds none.
            if (!arrows)
                QCOMPARE(style->currentText(), QStringLiteral("Dot")); // the default curve style
        }
        QCOMPARE(Child<QPushButton>(d, "CancelButton")->text(), dismiss);
        QCOMPARE(Child<QPushButton>(d, "Apply")->toolTip(), QStringLiteral("Save the changes to the plot"));

        // Apply with no colour chosen must leave both planted colours as they were, and redraws
        // once.
        Click(d, "Apply");
        QCOMPARE(w.options->BackgroundColor, 0x123456);
        QCOMPARE(w.options->CurveColor, 0x654321);
        QCOMPARE(w.redraws, 1);

        // F1 opens the dialog's help topic; the average dialog has none.
        d->activateWindow();
        // F1 reaches the dialog only once it is the active window.
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTest::keyClick(d, Qt::Key_F1);
        // The help window may not exist at all, hence the check before asking whether it is
        // visible.
        QCOMPARE(HelpWindow() && HelpWindow()->isVisible(), help != 0);
        if (help) {
            QCOMPARE(HelpWindow()->browser()->source(), HelpUrl(help));
            QVERIFY(HelpUrl(help) != HelpUrl(kHelpContents));
            HelpWindow()->close();
            // Closing it and flushing deletions keeps the next row from finding it already open.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        Click(d, "CancelButton");
        // Runs the deletion that Cancel scheduled, so d is null afterwards unless the member only
        // hides.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Whether closing stored the dialog's position under WinPos, keyed by its object name,
        // depends on the member.
        QCOMPARE(w.ini.ValueExists("WinPos", name.toStdString()), placement);
        QCOMPARE(!d.isNull(), hides);
        if (hides) {
            QVERIFY(!d->isVisible());
            // The hidden average dialog is still alive, so the test deletes it.
            delete d.data();
        }
    }

    // The shape variation dialog's ends and frames: stored on Apply when
    // both are fit, else refused with the message and nothing stored.
    void shapeVariationEndsAndFrames()
    {
        TWindowStub w(TPlotOptionsKind::ShapeVariation);
        auto& o = dynamic_cast<TShapeVariationOptions&>(*w.options);
        QPointer<TPlotOptionsDialog> d = Open(w);
        auto* ends = Child<QLineEdit>(d, "EndSdsEdit");
        auto* frames = Child<TSpinEdit>(d, "FramesSpin");
        // Defaults: ends at 2 standard deviations, 21 frames.
        QCOMPARE(ends->text(), QStringLiteral("2"));
        QCOMPARE(frames->value(), 21);
        struct Case {
            const char* ends;
            const char* frames;
            const char* error; // empty: stored
        };
        // Cases run in order on one dialog. The first is stored, so every refused one must leave
        // 1.5; the last has valid ends of 1 but an even frame count of 20, and still nothing is
        // stored.
        const Case cases[] = {
            {"1.5", "31", ""},
            {"5", "21", "The ends must lie from 0.1 to 3 standard deviations."},
            {"x", "21", "'x' is not a valid floating point value"},
            {"1", "20", "The number of frames must be odd, from 3 to 199."},
        };
        for (const Case& c : cases) {
            // Each case starts with an empty error list and notes EndSds, which a refused Apply
            // must not move.
            w.errors.clear();
            const double endsBefore = o.EndSds;
            Type(ends, QString::fromLatin1(c.ends));
            Type(frames, QString::fromLatin1(c.frames));
            Click(d, "Apply");
            if (*c.error) {
                // A refusal reports exactly one message.
                QCOMPARE(w.errors, std::vector<std::string>({c.error}));
                QCOMPARE(o.EndSds, endsBefore);
            } else {
                QVERIFY(w.errors.empty());
                QCOMPARE(o.EndSds, 1.5);
                QCOMPARE(o.Frames, 31);
            }
        }
        // what the settings file keeps, and reads back
        o.Save(w.ini, '.');
        const TShapeVariationOptions back(w.ini, "PlotShapeVariationOp", '.');
        QCOMPARE(back.EndSds, 1.5);
        QCOMPARE(back.Frames, 31);
        Release(d);
    }

    // The consensus dialog: width and style, label size, "Max length".
    void consensusApplyRules()
    {
        TWindowStub w(TPlotOptionsKind::Consensus);
        QPointer<TPlotOptionsDialog> d = Open(w);
        auto* width = Child<TSpinEdit>(d, "WidthSpin");
        auto* style = Child<QComboBox>(d, "ArrowStyleCombo");
        auto* maxArrow = Child<QLineEdit>(d, "MaxArrowEdit");
        // Consensus defaults: arrow width 1, Dash, Max length 30 with two decimals and the least
        // margin of 10.
        QCOMPARE(width->value(), 1);
        QCOMPARE(style->currentText(), QStringLiteral("Dash"));
        QCOMPARE(maxArrow->text(), QStringLiteral("30.00"));
        QCOMPARE(Child<TSpinEdit>(d, "XMargSpin")->value(), 10);

        // A width other than 1 switches to "Solid" at once, and Apply keeps
        // it so even when a pattern was chosen afterwards.
        Type(width, QStringLiteral("3"));
        // The style switches while the width is typed, before any Apply.
        QCOMPARE(style->currentText(), QStringLiteral("Solid"));
        style->setCurrentIndex(style->findText(QStringLiteral("Dash")));
        Click(d, "Apply");
        QCOMPARE(w.consen().ArrowWidth, 3);
        // Apply forces Solid for width 3 although Dash was picked afterwards, and sets the list
        // back to Solid.
        QCOMPARE(w.consen().ArrowStyle, TPenStyle::Solid);
        QCOMPARE(style->currentText(), QStringLiteral("Solid"));

        // Width 0 (no arrows) is solid too.
        style->setCurrentIndex(style->findText(QStringLiteral("Dot")));
        Type(width, QStringLiteral("0"));
        QCOMPARE(style->currentText(), QStringLiteral("Solid"));
        Click(d, "Apply");
        QCOMPARE(w.consen().ArrowWidth, 0);
        QCOMPARE(w.consen().ArrowStyle, TPenStyle::Solid);

        // A label size below the range is taken as its least value.
        Type(Child<TSpinEdit>(d, "LabelSizeSpin"), QStringLiteral("0"));
        // The spin box shows 0 as typed until Apply brings it into range.
        QCOMPARE(Child<TSpinEdit>(d, "LabelSizeSpin")->text(), QStringLiteral("0"));
        Type(maxArrow, QStringLiteral("12.5"));
        Click(d, "Apply");
        QCOMPARE(w.options->LabelSize, 3);
        // Apply stored 3 and wrote it back into the field; Max length is shown again with two
        // decimals.
        QCOMPARE(Child<TSpinEdit>(d, "LabelSizeSpin")->text(), QStringLiteral("3"));
        QCOMPARE(w.consen().MaxArrowProp, 12.5);
        QCOMPARE(maxArrow->text(), QStringLiteral("12.50"));
        // One redraw for each of the three Apply clicks so far.
        QCOMPARE(w.redraws, 3);
        QVERIFY(w.errors.empty());

        // "Defaults" replaces the window's option set: the dialog, not
        // refilled, applies to the new set; refilled, it shows the defaults.
        w.resetOptions();
        // The new set holds the default label size of 10.
        QCOMPARE(w.options->LabelSize, 10);
        Click(d, "Apply");
        // The dialog still shows 3, and Apply writes it into the new set because the set is
        // fetched through the link.
        QCOMPARE(w.options->LabelSize, 3);
        QCOMPARE(w.redraws, 4);
        w.resetOptions();
        // Refilling reads the new set, so the fields show its defaults again.
        d->FillControls();
        QCOMPARE(maxArrow->text(), QStringLiteral("30.00"));
        QCOMPARE(style->currentText(), QStringLiteral("Dash"));

        // Without its window only the set changes.
        TPlotOptionsLink gone = w.link();
        // With no redraw callback, OK still stores the radius, but no redraw is counted.
        gone.redraw = nullptr;
        auto* orphan = new TPlotConOpF(gone);
        orphan->show();
        Type(Child<TSpinEdit>(orphan, "RadiusSpin"), QStringLiteral("7"));
        Click(orphan, "OKButton");
        QCOMPARE(w.options->radius, 7);
        QCOMPARE(w.redraws, 4);
        // OK scheduled the orphan's deletion; flushing it leaves no dialog behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Release(d);
    }

    // "Max length" is read with the program's decimal character; text that
    // is not a number is refused before anything is stored.
    void maxLengthAndTheDecimalCharacter_data()
    {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored"); // 0: refused
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("period")            << "." << "12.5"   << 12.5 << "12.50";
        QTest::newRow("comma")             << "," << "12,5"   << 12.5 << "12,50";
        // Blanks around the number are accepted.
        QTest::newRow("blanks around")     << "." << " 7.25 " << 7.25 << " 7.25";
        // With a comma as the decimal character, a period is refused.
        QTest::newRow("period when comma") << "," << "12.5"   << 0.0  << "";
        QTest::newRow("word")              << "." << "long"   << 0.0  << "";
        QTest::newRow("empty")             << "." << ""       << 0.0  << "";
        // clang-format on
    }

    void maxLengthAndTheDecimalCharacter()
    {
        QFETCH(QString, decimal);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        TWindowStub w(TPlotOptionsKind::Consensus);
        // The decimal character is set before Open, so the link hands the dialog the new one.
        w.decimal = decimal.at(0).toLatin1();
        QPointer<TPlotOptionsDialog> d = Open(w);
        // Max length is formatted with that character, as 30.00 or 30,00.
        QCOMPARE(Child<QLineEdit>(d, "MaxArrowEdit")->text(), QStringLiteral("30") + decimal + QStringLiteral("00"));
        // A snapshot of the set as saved, to prove later that a refused OK stored nothing.
        const std::string before = w.saved();
        // Changes in every group, none of which may be stored when refused.
        Type(Child<TSpinEdit>(d, "XMargSpin"), QStringLiteral("42"));
        Child<QCheckBox>(d, "LabelPointsCheck")->setChecked(true);
        Type(Child<TSpinEdit>(d, "WidthSpin"), QStringLiteral("4"));
        TScriptedColors colors;
        colors.answers = {0x0000ff};
        d->setColorChooser(colors.chooser());
        // Button3 opens the background chooser, which confirms blue.
        Click(d, "Button3");
        Type(Child<QLineEdit>(d, "MaxArrowEdit"), typed);
        Click(d, "OKButton");
        if (stored) {
            QVERIFY(w.errors.empty());
            // Every change is stored together with Max length, with a single redraw.
            QCOMPARE(w.consen().MaxArrowProp, stored);
            QCOMPARE(w.options->xMargin, 42);
            QCOMPARE(w.options->BackgroundColor, 0x0000ff);
            QCOMPARE(w.redraws, 1);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(d.isNull()); // OK closed it
            w.errors.clear();
            // A new dialog shows the stored value as the row lists it, in the chosen decimal
            // character.
            d = Open(w);
            QCOMPARE(Child<QLineEdit>(d, "MaxArrowEdit")->text(), shown);
        } else {
            // The saved text equals the snapshot, so none of the margin, check box, width or
            // colour changes got in.
            QCOMPARE(w.saved(), before);
            QCOMPARE(w.redraws, 0);
            QCOMPARE(w.errors,
                std::vector<std::string> {"'" + typed.toStdString() + "' is not a valid floating point value"});
            QVERIFY(d->isVisible()); // OK stays open to let the text be mended
        }
        Release(d);
    }

    // Curves: width 1 keeps the chosen pattern; a typed 0 is taken as 1.
    void curveWidthAndStyle()
    {
        struct Case {
            const char* width;
            const char* style;
            int storedWidth;
            TPenStyle storedStyle;
        };
        // Width 1, a typed 0 and an empty field all end as 1 and keep the chosen pattern; only
        // width 2 forces Solid.
        const Case cases[] = {
            {"1", "DashDot", 1, TPenStyle::DashDot},
            {"0", "Dot", 1, TPenStyle::Dot},
            {"", "Dash", 1, TPenStyle::Dash}, // not a number: the minimum
            {"2", "Dash", 2, TPenStyle::Solid},
        };
        for (const Case& c : cases) {
            // Each case gets a new stub and dialog, starting from width 1.
            TWindowStub w(TPlotOptionsKind::Specimens);
            w.options->CurveWidth = 1;
            QPointer<TPlotOptionsDialog> d = Open(w);
            auto* style = Child<QComboBox>(d, "CurveStyleCombo");
            style->setCurrentIndex(style->findText(QString::fromLatin1(c.style)));
            Type(Child<TSpinEdit>(d, "WidthSpin"), QString::fromLatin1(c.width));
            Click(d, "Apply");
            QCOMPARE(w.options->CurveWidth, c.storedWidth);
            QCOMPARE(w.options->CurveStyle, c.storedStyle);
            Release(d);
        }
    }

    // A style the list does not hold leaves the list as it was, and Apply
    // then keeps the stored style.
    void unknownStyleIsKept()
    {
        TWindowStub w(TPlotOptionsKind::Unwarp);
        // 7 lies beyond the five listed styles.
        w.options->CurveStyle = static_cast<TPenStyle>(7);
        QPointer<TPlotOptionsDialog> d = Open(w);
        // No entry matches, so the list shows no text.
        QCOMPARE(Child<QComboBox>(d, "CurveStyleCombo")->currentText(), QString());
        Click(d, "Apply");
        // Apply does not replace the unmatched style with anything from the list.
        QCOMPARE(static_cast<int>(w.options->CurveStyle), 7);
        Release(d);
    }

    // Colours wait in the dialog until Apply or OK.
    void pendingColours()
    {
        TWindowStub w(TPlotOptionsKind::Consensus);
        w.options->PointColor = 0x000080;
        QPointer<TPlotOptionsDialog> d = Open(w);
        TScriptedColors colors;
        d->setColorChooser(colors.chooser());
        // Answers in order: green for the point button, a cancel for it again, then red for
        // Button2.
        colors.answers = {0x00ff00, std::nullopt, 0xff0000};
        Click(d, "Button1"); // confirmed: pending
        Click(d, "Button1"); // cancelled: still the confirmed one
        Click(d, "Button2");
        // The second opening starts from the pending green, not the stored colour; the third
        // starts from the arrow colour the set was read with.
        QCOMPARE(colors.openedAt, (std::vector<TColor> {0x000080, 0x00ff00, 32768}));
        // Nothing is stored before Apply.
        QCOMPARE(w.options->PointColor, 0x000080);
        Click(d, "Apply");
        QCOMPARE(w.options->PointColor, 0x00ff00);
        QCOMPARE(w.consen().ArrowColor, 0xff0000);
        d->close(); // as the close box and the window do
        // Closing through close() stores the placement too.
        QVERIFY(w.ini.ValueExists("WinPos", "PlotConOpF"));
        Release(d);

        // Cancel drops the choice; the average dialog, only hidden, shows the
        // stored colour again when it comes back.
        TWindowStub a(TPlotOptionsKind::Average);
        QPointer<TPlotOptionsDialog> ave = Open(a);
        ave->setColorChooser(colors.chooser());
        // Resetting the object keeps its address, so the chooser set above, which captured it,
        // uses the new script.
        colors = {};
        colors.answers = {0x00ffff};
        Click(ave, "ColorBtn");
        Click(ave, "CancelButton");
        // Cancel dropped the cyan choice; the stored colour is still 0.
        QCOMPARE(a.options->PointColor, 0);
        QVERIFY(!ave->isVisible());
        ave->show();
        Click(ave, "ColorBtn");
        // On its return the dialog offers the stored 0 again, not the dropped cyan; with the
        // script used up, this second choice is a cancel.
        QCOMPARE(colors.openedAt, (std::vector<TColor> {0, 0}));
        Click(ave, "OKButton");
        // OK with no pending choice leaves the stored colour.
        QCOMPARE(a.options->PointColor, 0);
        Release(ave);
    }
};

// QTEST_MAIN makes the QApplication these widgets need and runs each private slot, data-driven
// ones once per row.
QTEST_MAIN(OptionsDialogTest)
#include "optionsdialog_test.moc"
