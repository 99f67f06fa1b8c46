#pragma once

#include "plot/options.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace vek {

class TIniFile;
class TSpinEdit;

// What a plot window gives its option dialog.
struct TPlotOptionsLink {
    // The window's option set as it is now. "Defaults" replaces the set with
    // a new object, so the dialog asks for it each time and never keeps it.
    // May return null: the dialog then stores nothing.
    std::function<TOptions*()> options;
    // Redraws the window with the applied values. Empty, or doing nothing,
    // once the window is gone: then only the option set changes.
    std::function<void()> redraw;
    // Shows a message in the program's error box; empty: the widget base's
    // error box.
    std::function<void(const std::string&)> errorMessage;
    // Where the dialog's placement goes; none: nowhere.
    TIniFile* settings = nullptr;
    // The decimal character "Max length" is shown and read with, asked each
    // time since the Options menu may change it; empty: a period.
    std::function<char()> decimal;
};

// The line the third group edits: the consensus plot's displacement arrows,
// the curves of the other plots, or nothing (the average image).
enum class TPlotLineGroup { Arrows, Curves, None };
// The background colour button: shown, present but hidden (its pending
// colour goes back unchanged), or absent.
enum class TBackgroundButton { Shown, Hidden, Absent };

// How one member of the family differs from the others.
struct TPlotOptionsMember {
    const char* name; // object name, and the WinPos key when it writes one
    const char* caption;
    int helpContext; // 0: none
    int radiusMin;
    TBackgroundButton background;
    TPlotLineGroup line;
    const char* pointColorButton; // object name of the point colour button
    const char* dismiss; // "Cancel" or "Close"
    bool writesPlacement;
    bool hidesOnClose; // only hidden when closed, else released
    // The shape variation window's group: the ends in standard deviations
    // and the frames of the animation.
    bool variation;
};

const TPlotOptionsMember& PlotOptionsMember(TPlotOptionsKind kind);

// The option dialog of a plot window: edits the window's option set in
// memory. "Apply" stores the controls and redraws the window, "OK" applies
// and closes, "Cancel" (or "Close") closes without storing. The controls are
// filled from the option set each time the dialog is shown.
class TPlotOptionsDialog : public QDialog {
    Q_OBJECT

public:
    // Asks for a colour, starting at `current`; nothing when cancelled.
    using TColorChooser = std::function<std::optional<TColor>(TColor current, QWidget* parent)>;

    TPlotOptionsDialog(const TPlotOptionsMember& member, TPlotOptionsLink link, QWidget* parent = nullptr);

    const TPlotOptionsMember& member() const { return FMember; }

    // Sets every control from the option set (also done on each show).
    void FillControls();
    // Stores the controls in the option set and redraws; false, with the
    // message shown and nothing stored, when "Max length" is not a number.
    bool ApplyChanges();

    // The system's colour dialog unless replaced.
    void setColorChooser(TColorChooser chooser) { FChooseColor = std::move(chooser); }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum TColorSlot { PointSlot, BackgroundSlot, LineSlot, SlotCount };

    void buildControls();
    QPushButton* colorButton(TColorSlot slot, const char* objectName, const char* hint);
    void chooseColor(TColorSlot slot);
    void showPendingColor(TColorSlot slot);
    void widthChanged(int width);
    char decimalChar() const;

    TPlotOptionsMember FMember;
    TPlotOptionsLink FLink;
    TColorChooser FChooseColor;
    TColor FPending[SlotCount] = {};
    QPushButton* FColorButtons[SlotCount] = {};

    TSpinEdit* FXMarg = nullptr;
    TSpinEdit* FYMarg = nullptr;
    TSpinEdit* FRadius = nullptr;
    QCheckBox* FPointFill = nullptr;
    QCheckBox* FLabelPoints = nullptr;
    TSpinEdit* FLabelSize = nullptr;
    QGroupBox* FBackgroundGroup = nullptr;
    TSpinEdit* FWidth = nullptr;
    QComboBox* FStyle = nullptr;
    QLineEdit* FMaxArrow = nullptr;
    QLineEdit* FEndSds = nullptr;
    TSpinEdit* FFrames = nullptr;
};

// One type per window, as the option sets have.
template <TPlotOptionsKind Kind> class TPlotOptionsDialogOf final : public TPlotOptionsDialog {
public:
    explicit TPlotOptionsDialogOf(TPlotOptionsLink link, QWidget* parent = nullptr)
        : TPlotOptionsDialog(PlotOptionsMember(Kind), std::move(link), parent)
    {
    }
};
using TPlotConOpF = TPlotOptionsDialogOf<TPlotOptionsKind::Consensus>;
using TPlotDataOpF = TPlotOptionsDialogOf<TPlotOptionsKind::Specimens>;
using TPlotAveOpF = TPlotOptionsDialogOf<TPlotOptionsKind::Average>;
using TPlotUnwarpOpF = TPlotOptionsDialogOf<TPlotOptionsKind::Unwarp>;
using TPlotEstimatedConfigsOpF = TPlotOptionsDialogOf<TPlotOptionsKind::EstimatedConfigs>;
using TPlotEstimImageOpF = TPlotOptionsDialogOf<TPlotOptionsKind::EstimImage>;
using TShapeVariationOpF = TPlotOptionsDialogOf<TPlotOptionsKind::ShapeVariation>;

} // namespace vek
