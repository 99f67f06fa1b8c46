#pragma once

#include "app/vekoracore.h"
#include "app/widgets/plotwindows.h"
#include "dialogs/widgets/windowregistry.h"

#include <QMainWindow>
#include <array>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace vek {

class TUserInterface;
class TvekLstF;

// The main window: three pages (the modes), the actions, the menu and the
// gauge. A view over TVekoraCore: every click runs one of the core's
// actions, and `updateActions` copies the core's view state onto the widgets
// whenever the core says it changed. It keeps the open plot windows, which
// the core's actions close by flag.
class TVekoraF : public QMainWindow {
    Q_OBJECT

public:
    explicit TVekoraF(TUserInterface& ui, QWidget* parent = nullptr);
    ~TVekoraF() override;

    TVekoraCore& core() { return FCore; }
    QAction* action(TAction a) const { return FActions[static_cast<std::size_t>(a)]; }
    QPushButton* button(const QString& objectName) const;
    QLabel* label(TLabel l) const { return FLabels[static_cast<std::size_t>(l)]; }
    QProgressBar* gauge() const { return FGauge; }
    QTabWidget* pages() const { return FPages; }
    TvekLstF* reportWindow() const { return FReport; }
    TWindowRegistry& windows() { return FWindows; }
    TPlotWindows& plots() { return FPlots; }

    // Start-up with the settings file at this path (empty: in memory only).
    void FormCreate(const TStartup& startup);

public slots:
    void OpenButtonClick();
    void ImageAdjustmentsMenuClick();
    void PageControlChange(int page);
    void ModeChangeMenu(int item);
    void updateActions();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildPages();
    void buildMenu();
    QPushButton* makeButton(const char* objectName, TAction a, const QString& caption = QString());
    // Runs the handler of an action, from its button, menu item or shortcut.
    void execute(TAction a);

    TVekoraCore FCore;
    TWindowRegistry FWindows;
    TPlotWindows FPlots;
    TvekLstF* FReport = nullptr;
    std::array<QAction*, kActionCount> FActions {};
    std::array<QLabel*, kLabelCount> FLabels {};
    std::vector<std::pair<QPushButton*, TAction>> FButtons;
    std::array<QPushButton*, kControlCount> FControls {};
    std::array<QMenu*, kMenuCount> FMenus {};
    QAction* FImageAdjustments = nullptr;
    QAction* FSaveUnwarped = nullptr;
    QAction* FSaveAverage = nullptr;
    QAction* FPrintAverage = nullptr;
    QAction* FSaveEstimates = nullptr;
    QAction* FDecimalPeriod = nullptr;
    QAction* FDecimalComma = nullptr;
    std::array<QAction*, 3> FModes {};
    QTabWidget* FPages = nullptr;
    QProgressBar* FGauge = nullptr;
    bool FClosing = false;
};

} // namespace vek
