/*
 * Builds and runs the plot windows' options dialog from one row of kMembers per kind of window.
 * That row sets the radius minimum, whether the background, line and shape variation groups exist,
 * and how they are laid out. FillControls copies the TOptions obtained through FLink into the
 * controls each time the program shows the dialog. Colour choices wait in FPending until
 * ApplyChanges checks the typed numbers, writes everything back and asks the link to redraw.
 */
#include "plot/widgets/optionsdialog.h"

#include "dialogs/widgets/helpwindow.h"
#include "dialogs/widgets/placement.h"
#include "dialogs/widgets/widgetui.h"
#include "model/numfmt.h"
#include "plot/optionranges.h"
#include "plot/widgets/spinedit.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <iterator>

namespace vek {

namespace {

using enum TBackgroundButton;
using enum TPlotLineGroup;

// clang-format off
const TPlotOptionsMember kMembers[] = {
    // name                      caption                           help radius background line    point colour  dismiss  WinPos hides variation
    {"PlotConOpF",              "PlotConOpF",                      13,  0,     Shown,     Arrows, "Button1",  "Cancel", true,  false, false},
    {"PlotDataOpF",             "Specimen Plot Options",           11,  1,     Hidden,    Curves, "Button1",  "Cancel", false, false, false},
    {"PlotAveOpF",              "Plot average options",            0,   0,     Absent,    None,   "ColorBtn", "Cancel", false, true,  false},
    {"PlotUnwarpOpF",           "PlotUnwarpOpF",                   15,  0,     Hidden,    Curves, "Button1",  "Close",  true,  false, false},
    {"PlotEstimatedConfigsOpF", "Estimated Configs Plot Options",  11,  1,     Hidden,    Curves, "Button1",  "Cancel", true,  false, false},
    {"PlotEstimImageOpF",       "Estimate images options",         15,  0,     Hidden,    Curves, "Button1",  "Close",  true,  false, false},
    {"ShapeVariationOpF",       "Shape variation options",         16,  1,     Shown,     None,   "ColorBtn", "Cancel", true,  false, true},
};
// clang-format on

// Colours of the settings (red in the lowest byte) and of the screen.
QColor ToQColor(TColor c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
// Packs red into the lowest byte, as ToQColor reads it: QColor(255, 128, 0) gives 0x0080ff.
TColor FromQColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

std::optional<TColor> SystemColorDialog(TColor current, QWidget* parent)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(current), parent);
    // QColorDialog returns an invalid colour on cancel, which leaves the choice unmade.
    if (!chosen.isValid())
        return std::nullopt;
    return FromQColor(chosen);
}

// The width, style and colour fields the line group edits.
struct TLineFields {
    int* width;
    TPenStyle* style;
    TColor* color;
};

// Arrows exist only on TOptionsConsen. For other options, and for None, there are no line fields,
// and FillControls and ApplyChanges then leave the line controls alone.
std::optional<TLineFields> LineFields(TPlotLineGroup line, TOptions& o)
{
    switch (line) {
    case Arrows:
        if (auto* c = dynamic_cast<TOptionsConsen*>(&o))
            return TLineFields {&c->ArrowWidth, &c->ArrowStyle, &c->ArrowColor};
        return std::nullopt;
    case Curves:
        return TLineFields {&o.CurveWidth, &o.CurveStyle, &o.CurveColor};
    case None:
        break;
    }
    return std::nullopt;
}

QString Text(const char* s) { return QString::fromLatin1(s); }

} // namespace

// Rows must follow the order of TPlotOptionsKind, since the kind is the index; the static_assert
// checks only their count.
const TPlotOptionsMember& PlotOptionsMember(TPlotOptionsKind kind)
{
    static_assert(std::size(kMembers) == static_cast<std::size_t>(kPlotOptionsKindCount));
    return kMembers[static_cast<int>(kind)];
}

TPlotOptionsDialog::TPlotOptionsDialog(const TPlotOptionsMember& member, TPlotOptionsLink link, QWidget* parent)
    : QDialog(parent), FMember(member), FLink(std::move(link)), FChooseColor(SystemColorDialog)
{
    setObjectName(Text(FMember.name));
    setWindowTitle(Text(FMember.caption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Without hidesOnClose the dialog is deleted when closed; with it, the same dialog is hidden
    // and filled again when next shown.
    if (!FMember.hidesOnClose)
        setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    // A help context of 0 adds no help shortcut; otherwise the platform's help key calls ShowHelp
    // with it.
    if (FMember.helpContext) {
        auto* help = new QAction(this);
        help->setShortcut(QKeySequence::HelpContents);
        connect(help, &QAction::triggered, this, [this] { ShowHelp(FMember.helpContext); });
        addAction(help);
    }
    // Placement is read here and written in done, under the member's name.
    if (FMember.writesPlacement)
        LoadWindowPlacement(*this, FLink.settings, FMember.name);
}

void TPlotOptionsDialog::buildControls()
{
    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(Text(text), this);
        l->setBuddy(buddy);
        return l;
    };
    auto spin = [this](const char* name, int minimum, int maximum, int digits, const char* hint) {
        auto* s = new TSpinEdit(minimum, maximum, digits, this);
        s->setObjectName(Text(name));
        if (hint)
            s->setToolTip(Text(hint));
        return s;
    };

    using namespace OptionRange;

    // Margins.
    FXMarg = spin("XMargSpin", MarginMin, MarginMax, 2, "Change amount of space in X margins");
    FYMarg = spin("YMargSpin", MarginMin, MarginMax, 2, "Change amount of space in Y margins");
    auto* margins = new QGroupBox(QStringLiteral("Margins:"), this);
    auto* marginGrid = new QGridLayout(margins);
    marginGrid->addWidget(label("X", FXMarg), 0, 0);
    marginGrid->addWidget(FXMarg, 0, 1);
    marginGrid->addWidget(label("Y", FYMarg), 1, 0);
    marginGrid->addWidget(FYMarg, 1, 1);
    marginGrid->setColumnStretch(2, 1);
    marginGrid->setRowStretch(2, 1);

    // Points and their labels.
    FRadius = spin("RadiusSpin", FMember.radiusMin, RadiusMax, 2, "Radius of dot at landmark");
    FPointFill = new QCheckBox(QStringLiteral("Fill"), this);
    FPointFill->setObjectName(QStringLiteral("PointFillCheck"));
    FPointFill->setToolTip(QStringLiteral("Show landmarks as solid dots?"));
    FLabelPoints = new QCheckBox(QStringLiteral("Label points"), this);
    FLabelPoints->setObjectName(QStringLiteral("LabelPointsCheck"));
    FLabelPoints->setToolTip(QStringLiteral("Label the landmarks?"));
    FLabelSize = spin("LabelSizeSpin", LabelSizeMin, LabelSizeMax, 2, "Size of labels in points");
    auto* points = new QGroupBox(QStringLiteral("Points:"), this);
    auto* pointGrid = new QGridLayout(points);
    pointGrid->addWidget(label("Radius", FRadius), 0, 0);
    pointGrid->addWidget(FRadius, 0, 1);
    pointGrid->addWidget(colorButton(PointSlot, FMember.pointColorButton, nullptr), 0, 3);
    pointGrid->addWidget(FPointFill, 1, 0, 1, 4);
    pointGrid->addWidget(FLabelPoints, 2, 0, 1, 4);
    pointGrid->addWidget(label("Size", FLabelSize), 3, 0);
    pointGrid->addWidget(FLabelSize, 3, 1);
    pointGrid->setColumnStretch(2, 1);

    // Background; some members keep the button, hidden, so that Apply
    // stores the colour unchanged.
    if (FMember.background != Absent) {
        FBackgroundGroup = new QGroupBox(QStringLiteral("Background:"), this);
        auto* row = new QHBoxLayout(FBackgroundGroup);
        row->addWidget(colorButton(BackgroundSlot, "Button3", "Background color"));
        row->addStretch();
        FBackgroundGroup->setVisible(FMember.background == Shown);
    }

    // Arrows or curves.
    QGroupBox* lineGroup = nullptr;
    if (FMember.line != None) {
        const bool arrows = FMember.line == Arrows;
        FWidth = spin("WidthSpin", arrows ? ArrowWidthMin : CurveWidthMin, arrows ? ArrowWidthMax : CurveWidthMax, 1,
            arrows ? "Width of arrows" : nullptr);
        FStyle = new QComboBox(this);
        FStyle->setObjectName(arrows ? QStringLiteral("ArrowStyleCombo") : QStringLiteral("CurveStyleCombo"));
        FStyle->setToolTip(QStringLiteral("Line style"));
        for (const TPenStyleName& s : PenStyleNames)
            FStyle->addItem(Text(s.name));
        FStyle->setCurrentIndex(-1); // until filled
        // Any width other than 1 forces the first style as soon as the user sets it; ApplyChanges
        // repeats this for the stored value.
        connect(FWidth, &QSpinBox::valueChanged, this, &TPlotOptionsDialog::widthChanged);
        lineGroup = new QGroupBox(arrows ? QStringLiteral("Arrows:") : QStringLiteral("Curves:"), this);
        auto* lineGrid = new QGridLayout(lineGroup);
        lineGrid->addWidget(label("Width", FWidth), 0, 0);
        lineGrid->addWidget(FWidth, 0, 1, Qt::AlignLeft);
        lineGrid->addWidget(colorButton(LineSlot, "Button2", arrows ? "Color of arrow" : nullptr), 0, 3);
        lineGrid->addWidget(label("Style", FStyle), 1, 0);
        lineGrid->addWidget(FStyle, 1, 1);
        if (arrows) {
            FMaxArrow = new QLineEdit(this);
            FMaxArrow->setObjectName(QStringLiteral("MaxArrowEdit"));
            FMaxArrow->setToolTip(QStringLiteral("Maximum length of arrowhead"));
            // Wide enough for nine digit-wide characters plus 12 pixels.
            FMaxArrow->setMaximumWidth(FMaxArrow->fontMetrics().horizontalAdvance(QStringLiteral("000000.00")) + 12);
            lineGrid->addWidget(label("Max length", FMaxArrow), 2, 0);
            lineGrid->addWidget(FMaxArrow, 2, 1, Qt::AlignLeft);
        }
        lineGrid->setColumnStretch(2, 1);
    }

    // The shape variation window's ends and animation.
    QGroupBox* variationGroup = nullptr;
    if (FMember.variation) {
        FEndSds = new QLineEdit(this);
        FEndSds->setObjectName(QStringLiteral("EndSdsEdit"));
        FEndSds->setToolTip(QStringLiteral("Standard deviations at the ends of a component: its images, shapes and "
                                           "animation"));
        FEndSds->setMaximumWidth(FEndSds->fontMetrics().horizontalAdvance(QStringLiteral("000000.00")) + 12);
        FFrames = spin("FramesSpin", TShapeVariationOptions::MinFrames, TShapeVariationOptions::MaxFrames, 3,
            "Frames of the animation along a component (odd: the middle one is the consensus)");
        // Steps of two keep the parity the count starts with.
        FFrames->setSingleStep(2);
        variationGroup = new QGroupBox(QStringLiteral("Shape variation:"), this);
        auto* grid = new QGridLayout(variationGroup);
        grid->addWidget(label("Ends (SD)", FEndSds), 0, 0);
        grid->addWidget(FEndSds, 0, 1, Qt::AlignLeft);
        grid->addWidget(label("Frames", FFrames), 1, 0);
        grid->addWidget(FFrames, 1, 1, Qt::AlignLeft);
        grid->setColumnStretch(2, 1);
    }

    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("Apply"));
    apply->setToolTip(QStringLiteral("Save the changes to the plot"));
    // Only OK is a default button, so Enter in a field applies and closes.
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, [this] { ApplyChanges(); });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setToolTip(QStringLiteral("Save and then close this window"));
    ok->setDefault(true);
    // A failed check returns false, so the dialog stays open with the text to correct.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (ApplyChanges())
            accept();
    });
    // Its caption comes from the member, Cancel or Close.
    auto* cancel = new QPushButton(Text(FMember.dismiss), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setToolTip(QStringLiteral("Close this window"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* groups = new QGridLayout;
    // With a visible background group, margins and background share column 0 in rows 0 and 1.
    // Otherwise margins span both rows and a hidden group sits in row 2. Points span rows 0 and 1
    // of column 1, and the line and variation groups take full rows 3 and 4.
    if (FMember.background == Shown) {
        groups->addWidget(margins, 0, 0);
        groups->addWidget(FBackgroundGroup, 1, 0);
    } else {
        groups->addWidget(margins, 0, 0, 2, 1);
        if (FBackgroundGroup)
            groups->addWidget(FBackgroundGroup, 2, 0); // hidden
    }
    groups->addWidget(points, 0, 1, 2, 1);
    groups->setRowStretch(1, 1);
    if (lineGroup)
        groups->addWidget(lineGroup, 3, 0, 1, 2);
    if (variationGroup)
        groups->addWidget(variationGroup, 4, 0, 1, 2);
    auto* column = new QVBoxLayout(this);
    column->addLayout(groups);
    column->addSpacing(4);
    column->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton* TPlotOptionsDialog::colorButton(TColorSlot slot, const char* objectName, const char* hint)
{
    auto* b = new QPushButton(QStringLiteral("Color"), this);
    b->setObjectName(Text(objectName));
    if (hint)
        b->setToolTip(Text(hint));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, slot] { chooseColor(slot); });
    // The button is registered before its swatch is drawn; FillControls draws every swatch again
    // once the colours are read.
    FColorButtons[slot] = b;
    showPendingColor(slot);
    return b;
}

void TPlotOptionsDialog::chooseColor(TColorSlot slot)
{
    // A cancelled choice leaves the pending colour and its swatch as they were.
    if (const auto chosen = FChooseColor(FPending[slot], this)) {
        FPending[slot] = *chosen;
        showPendingColor(slot);
    }
}

// Each colour button carries a swatch of its pending colour.
void TPlotOptionsDialog::showPendingColor(TColorSlot slot)
{
    QPushButton* b = FColorButtons[slot];
    // A slot with no button, such as the line colour of a member without a line group, is skipped.
    if (!b)
        return;
    const int side = b->fontMetrics().height();
    const qreal ratio = devicePixelRatioF();
    // The pixmap is made in device pixels and marked with the ratio, so a side of 16 at ratio 2
    // gives 32 × 32 pixels drawn as 16 × 16.
    QPixmap swatch(QSize(side, side) * ratio);
    swatch.setDevicePixelRatio(ratio);
    swatch.fill(ToQColor(FPending[slot]));
    QPainter p(&swatch);
    p.setPen(palette().color(QPalette::WindowText));
    // Half-pixel offsets put the one-pixel frame on whole pixels rather than spread across two.
    p.drawRect(QRectF(0.5, 0.5, side - 1, side - 1));
    p.end();
    b->setIcon(QIcon(swatch));
    b->setIconSize(QSize(side, side));
}

// Without a decimal callback, the point is used.
char TPlotOptionsDialog::decimalChar() const { return FLink.decimal ? FLink.decimal() : '.'; }

void TPlotOptionsDialog::widthChanged(int width)
{
    // Only one-pixel lines are drawn with a pattern.
    if (width != 1)
        FStyle->setCurrentIndex(FStyle->findText(Text(PenStyleNames[0].name)));
}

void TPlotOptionsDialog::FillControls()
{
    TOptions* o = FLink.options ? FLink.options() : nullptr;
    // With no options object, the controls keep their present values.
    if (!o)
        return;
    FXMarg->setValue(o->xMargin);
    FYMarg->setValue(o->yMargin);
    FRadius->setValue(o->radius);
    FPointFill->setChecked(o->PointFill);
    FLabelPoints->setChecked(o->LabelPoints);
    FLabelSize->setValue(o->LabelSize);
    FPending[PointSlot] = o->PointColor;
    FPending[BackgroundSlot] = o->BackgroundColor;
    if (const auto line = LineFields(FMember.line, *o)) {
        FWidth->setValue(*line->width);
        FPending[LineSlot] = *line->color;
        // The combo box entry is chosen by the name whose style matches; an unmatched style leaves
        // it unchanged.
        for (const TPenStyleName& s : PenStyleNames)
            if (s.style == *line->style)
                FStyle->setCurrentIndex(FStyle->findText(Text(s.name)));
    }
    // The arrow length and shape variation fields are filled only for options of those types and
    // only when the member built those controls.
    if (auto* c = dynamic_cast<TOptionsConsen*>(o); c && FMaxArrow)
        FMaxArrow->setText(ToQString(FormatFixed(c->MaxArrowProp, 5, 2, decimalChar())));
    if (auto* v = dynamic_cast<TShapeVariationOptions*>(o); v && FEndSds) {
        FEndSds->setText(ToQString(FormatGeneral(v->EndSds, decimalChar())));
        FFrames->setValue(v->Frames);
    }
    for (int slot = 0; slot < SlotCount; ++slot)
        showPendingColor(static_cast<TColorSlot>(slot));
}

bool TPlotOptionsDialog::ApplyChanges()
{
    // "Max length" is checked before anything is stored, so that a typing
    // error never leaves the option set half changed.
    std::optional<double> maxArrow;
    if (FMaxArrow) {
        const QString text = FMaxArrow->text();
        // The text is trimmed before parsing, but the error message quotes it as typed.
        maxArrow = ParseFloat(FromQString(text.trimmed()), decimalChar());
        if (!maxArrow) {
            const std::string message = NotAFloatText(FromQString(text));
            // The link's error handler is used when set; otherwise TWidgetUserInterface reports
            // the message.
            if (FLink.errorMessage)
                FLink.errorMessage(message);
            else
                TWidgetUserInterface().ErrorMessage(message);
            return false;
        }
    }

    // So are the ends and frames of the shape variation window.
    std::optional<double> endSds;
    if (FEndSds) {
        const QString text = FEndSds->text();
        endSds = ParseFloat(FromQString(text.trimmed()), decimalChar());
        std::string message
            = endSds ? TShapeVariationOptions::CheckEndSds(*endSds, decimalChar()) : NotAFloatText(FromQString(text));
        // Frames are checked only once the ends are valid, so one message at a time is shown.
        if (message.empty())
            message = TShapeVariationOptions::CheckFrames(FFrames->takeValue());
        if (!message.empty()) {
            if (FLink.errorMessage)
                FLink.errorMessage(message);
            else
                TWidgetUserInterface().ErrorMessage(message);
            return false;
        }
    }

    TOptions* o = FLink.options ? FLink.options() : nullptr;
    // With no options there is nothing to store, and true still lets OK close the dialog.
    if (!o)
        return true;
    o->xMargin = FXMarg->takeValue();
    o->yMargin = FYMarg->takeValue();
    o->radius = FRadius->takeValue();
    o->PointFill = FPointFill->isChecked();
    o->LabelPoints = FLabelPoints->isChecked();
    o->LabelSize = FLabelSize->takeValue();

    o->PointColor = FPending[PointSlot];
    // An Absent background has no button, so its colour is left as it was.
    if (FMember.background != Absent)
        o->BackgroundColor = FPending[BackgroundSlot];
    const auto line = LineFields(FMember.line, *o);
    if (line) {
        *line->color = FPending[LineSlot];
        *line->width = FWidth->takeValue();
        // With a width other than 1, the style box is first set to the first entry, so the loop
        // below stores that entry's style whatever entry was chosen before.
        if (*line->width != 1)
            widthChanged(*line->width);
        for (const TPenStyleName& s : PenStyleNames)
            if (FStyle->currentText() == Text(s.name))
                *line->style = s.style;
    }

    if (auto* c = dynamic_cast<TOptionsConsen*>(o); c && maxArrow) {
        c->MaxArrowProp = *maxArrow;
        // The field is rewritten from the stored value in the same format FillControls uses.
        FMaxArrow->setText(ToQString(FormatFixed(c->MaxArrowProp, 5, 2, decimalChar())));
    }

    if (auto* v = dynamic_cast<TShapeVariationOptions*>(o); v && endSds) {
        v->EndSds = *endSds;
        v->Frames = FFrames->takeValue();
    }

    // The redraw callback is optional.
    if (FLink.redraw)
        FLink.redraw();
    return true;
}

void TPlotOptionsDialog::showEvent(QShowEvent* event)
{
    // A window coming back from the task bar keeps what the user typed.
    if (!event->spontaneous())
        FillControls();
    QDialog::showEvent(event);
}

// Every way of closing (the buttons, Escape, the close box, the window
// closing its dialog) ends here.
void TPlotOptionsDialog::done(int result)
{
    // Placement is saved only while the dialog is visible, so closing one that is already hidden
    // keeps the last saved placement.
    if (FMember.writesPlacement && isVisible())
        SaveWindowPlacement(*this, FLink.settings, FMember.name);
    QDialog::done(result);
}

} // namespace vek
