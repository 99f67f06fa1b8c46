#pragma once

#include "app/vekoracore.h"
#include "app/widgets/plotwindows.h"
#include "dialogs/widgets/useractions.h"
#include "dialogs/widgets/windowregistry.h"

#include <QMainWindow>
#include <array>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace vek {

class TProgressPanel;
class TStudyCheckF;
class TWindowUi;
class TvekLstF;

// The main window: three pages (the modes), the actions, the menu and the
// gauge with the Stop button. A view over TVekoraCore, whose long steps run
// on a worker thread while the window goes on painting: every click asks
// what its action needs (TUserActions) and starts the core's action, and
// `updateActions` copies the core's view state onto the widgets whenever the
// core says it changed. It keeps the open plot windows, which the core's
// actions close by flag, and the list of recent data files. A landmark file
// dropped on it loads as "Data ..." would.
class TVekoraF : public QMainWindow {
    Q_OBJECT

public:
    explicit TVekoraF(TWindowUi& ui, QWidget* parent = nullptr);
    ~TVekoraF() override;

    TVekoraCore& core() { return FCore; }
    TUserActions& userActions() { return FUserActions; }
    QAction* action(TAction a) const { return FActions[static_cast<std::size_t>(a)]; }
    QPushButton* button(const QString& objectName) const;
    QLabel* label(TLabel l) const { return FLabels[static_cast<std::size_t>(l)]; }
    QProgressBar* gauge() const;
    // The gauge with what runs, the time left and the Stop button.
    TProgressPanel* progressPanel() const { return FProgress; }
    QMenu* recentFilesMenu() const { return FRecentMenu; }
    QTabWidget* pages() const { return FPages; }
    TvekLstF* reportWindow() const { return FReport; }
    TWindowRegistry& windows() { return FWindows; }
    TPlotWindows& plots() { return FPlots; }
    // "Check study ..." and its window, made on first use.
    QAction* checkStudyAction() const { return FCheckStudy; }
    TStudyCheckF* studyCheckWindow() const { return FStudyCheck; }
    // "Shape variation ...".
    QAction* shapeVariationAction() const { return FShapeVariation; }

    // Start-up with the settings file at this path (empty: in memory only).
    void FormCreate(const TStartup& startup);

public slots:
    void OpenButtonClick();
    // A recent file or a file dropped: loaded as "Data ..." loads the file
    // chosen; a recent file that is gone is taken off the list.
    void OpenRecentFile(const QString& path);
    void OpenDroppedFile(const QString& path);
    void ImageAdjustmentsMenuClick();
    void CheckStudyClick();
    void PageControlChange(int page);
    void ModeChangeMenu(int item);
    void updateActions();

    // The one landmark file (.vek, .qmx) a drag brings, or nothing.
    static QString DroppedDataFile(const QMimeData* mime);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void openDataFile(const QString& path);
    // A data file loaded (now, or when the step that loads it ends): it heads
    // the recent files.
    void rememberDataFile(TOutcome outcome);
    void actionFinished(TOutcome outcome);
    void fillRecentFilesMenu();
    void buildActions();
    void buildPages();
    void buildMenu();
    QPushButton* makeButton(const char* objectName, TAction a, const QString& caption = QString());
    // Runs the handler of an action, from its button, menu item or shortcut.
    void execute(TAction a);

    TWindowUi& FUi;
    TVekoraCore FCore;
    TUserActions FUserActions;
    TWindowRegistry FWindows;
    TPlotWindows FPlots;
    TvekLstF* FReport = nullptr;
    std::array<QAction*, kActionCount> FActions {};
    std::array<QLabel*, kLabelCount> FLabels {};
    std::vector<std::pair<QPushButton*, TAction>> FButtons;
    std::array<QPushButton*, kControlCount> FControls {};
    std::array<QMenu*, kMenuCount> FMenus {};
    QAction* FImageAdjustments = nullptr;
    QAction* FCheckStudy = nullptr;
    QAction* FShapeVariation = nullptr;
    TStudyCheckF* FStudyCheck = nullptr;
    QAction* FDecimalPeriod = nullptr;
    QAction* FDecimalComma = nullptr;
    std::array<QAction*, 3> FModes {};
    QTabWidget* FPages = nullptr;
    TProgressPanel* FProgress = nullptr;
    QMenu* FRecentMenu = nullptr;
    bool FClosing = false;
    // The data file being loaded on the worker goes to the recent files
    // once the load is done.
    bool FRememberLoad = false;
    // The user chose to quit while a step ran: the window closes once it has ended.
    bool FQuitAfterStep = false;
    bool FPlaced = false; // a placement of the settings was applied
    bool FShown = false;
};

} // namespace vek
