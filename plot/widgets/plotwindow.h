#pragma once

#include "app/viewstate.h"
#include "app/windowflags.h"
#include "plot/options.h"
#include "plot/widgets/optionsdialog.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vek {

class TImageView;
class TSpinEdit;
class TUserActions;
class TVekoraCore;

// What a plot or image window is, apart from what it draws.
struct TPlotWindowSpec {
    const char* name; // object name, and the key of its placement in "WinPos"
    const char* caption; // until the window sets another
    int helpContext; // F1
    TPlotOptionsKind options; // its option set and option dialog
    TWindowFlag flag; // its place in the main window's registry
    bool spinner = false; // "Specimen:" and a number spinner in the control panel
    bool closeButton = false; // the close button in the control panel
    // Closing only hides the window: it writes no placement and stays.
    bool hidesOnClose = false;
};

// What the main window gives every plot window.
struct TPlotWindowEnv {
    TVekoraCore& core;
    // The questions of the window's saves, then the core's action.
    TUserActions& actions;
    // "View report": shows the report window.
    std::function<void()> showReport;
};

// The commands every plot window has; Own runs the item's own function.
enum class TPlotCommand {
    Separator,
    SaveImage,
    PrintImage,
    ViewReport,
    Exit,
    CopyImage,
    Options,
    Defaults,
    HelpContents,
    About,
    Own,
};

// One item of a window's menu table.
struct TPlotMenuItem {
    const char* text; // ignored for a separator
    const char* hint; // tool tip and status tip; none: no tip
    TPlotCommand command;
    std::function<void()> own = {}; // for TPlotCommand::Own
    const char* objectName = nullptr;
    bool checkable = false;
};
struct TPlotMenu {
    const char* title;
    std::vector<TPlotMenuItem> items;
};
// A separator of a menu table.
inline TPlotMenuItem PlotMenuSeparator() { return {"-", nullptr, TPlotCommand::Separator}; }

// What a window draws: an image, or an empty view with a line of text (or
// none), or nothing new (the view keeps what it shows).
struct TPlotCanvas {
    QImage image;
    QString message;
};

// The base of every plot and image window: the image view above a bottom
// control panel 35 pixels high (its close button 95 pixels left of the
// right edge, an optional "Specimen:" spinner at the left), menus built from
// a table, the commands every window shares (save, print and copy what the
// view shows, the report, the help with F1, the shared about box), the
// window's option dialog (made on first use, shown again, closed with the
// window; "Defaults"), its placement, and its place in the main window's
// registry.
//
// A window keeps no pointer into the workspace: `paint` reads what it draws
// from TVekoraCore::workspace() each time, and the window paints again
// whenever the core's state changes. The workspace holds committed results
// only (a running step works on its own copies and commits at its end), so
// a window may paint while a step runs, as it is resized or scrolled.
class TPlotWindow : public QMainWindow {
    Q_OBJECT

public:
    TPlotWindow(const TPlotWindowSpec& spec, TPlotWindowEnv env, QWidget* parent = nullptr);
    ~TPlotWindow() override;

    const TPlotWindowSpec& spec() const { return FSpec; }
    TImageView* view() const { return FView; }
    // The spinner, from 1; null when the window has none.
    TSpinEdit* spinner() const { return FSpinner; }
    QPushButton* closeButton() const { return FCloseButton; }
    QWidget* controlPanel() const { return FPanel; }
    // The option dialog while it exists.
    TPlotOptionsDialog* optionsDialog() const { return FOptionsDialog; }
    // The item of the menus with this text (or object name), or null.
    QAction* menuAction(const QString& textOrName) const;

    // Paints again from the workspace as it is now.
    void redraw();

    // The shared commands.
    void SaveImageClick();
    void PrintImageClick();
    void CopyImageClick();
    void ViewReportClick();
    void OptionsClick();
    void DefaultsClick();
    void HelpContentsClick();
    void AboutClick();
    // Closes the option dialog, if there is one.
    void closeOptionsDialog();

protected:
    // The canvas for the workspace as it is now; nothing keeps what the
    // view shows.
    virtual std::optional<TPlotCanvas> paint() = 0;
    // The commands of the window's own menus follow the view state.
    virtual void updateCommands() { }
    // After the option set changed (Apply, Defaults): by default, paints again.
    virtual void optionsChanged() { redraw(); }
    // What "Defaults" does with an open option dialog.
    enum class TDefaultsDialog { Raise, Close, Refill };
    virtual TDefaultsDialog defaultsDialog() const { return TDefaultsDialog::Raise; }
    // True when the canvas is the view's size: the window paints again when
    // the view is resized.
    virtual bool followsViewSize() const { return false; }

    TVekoraCore& core() const { return FEnv.core; }
    TUserActions& actions() const { return FEnv.actions; }
    // The window's own option set as it is now (Defaults replaces it); null
    // before start-up and after quit.
    TOptions* options() const;
    // The caption by the workspace's mode; Targets mode keeps the window's own.
    void setCaptionByMode(const char* consensus, const char* target);
    // A widget of the window's own between the view and the control panel.
    void addBelowView(QWidget* widget, int stretch = 0);
    // Builds the menu bar from a table.
    void buildMenus(const std::vector<TPlotMenu>& menus);
    // A message in the program's error box, once control is back in the
    // event loop (a paint never waits for the user).
    void showErrorLater(const std::string& text);

    void closeEvent(QCloseEvent* event) override;
    // The first show places the window where it was last closed.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the core's state: the commands' states, then (with `repaint`,
    // or when a paint waits) a paint.
    void followState(bool repaint);
    void updateSharedCommands();
    void placePanel();
    void runCommand(TPlotCommand command);

    TPlotWindowSpec FSpec;
    TPlotWindowEnv FEnv;
    TImageView* FView = nullptr;
    QWidget* FPanel = nullptr;
    QVBoxLayout* FColumn = nullptr;
    QLabel* FSpinnerLabel = nullptr;
    TSpinEdit* FSpinner = nullptr;
    QPushButton* FCloseButton = nullptr;
    QPointer<TPlotOptionsDialog> FOptionsDialog;
    std::vector<std::pair<QAction*, TPlotCommand>> FCommands;
    bool FPlaced = false;
};

} // namespace vek
