/*
 * The main window builds its actions, three pages of buttons and labels, the menus and a progress
 * panel. updateActions copies the core's view state onto all of them and runs on every
 * stateChanged signal. User input reaches execute, which sends each action to the user-actions
 * object (which asks the questions first) or straight to the core, and opens plot windows for the
 * Plot actions. A load that returns Running sets FRememberLoad, and the file joins the recent
 * files when actionFinished reports Done. Closing during a step asks to stop it, then closes once
 * updateActions sees the core idle.
 */
#include "app/widgets/mainwindow.h"

#include "app/recentfiles.h"
#include "app/widgets/studycheckwindow.h"
#include "dialogs/widgets/about.h"
#include "dialogs/widgets/elidedlabel.h"
#include "dialogs/widgets/helpwindow.h"
#include "dialogs/widgets/placement.h"
#include "dialogs/widgets/progresspanel.h"
#include "dialogs/widgets/stylesdialog.h"
#include "dialogs/widgets/themes.h"
#include "dialogs/widgets/widgetui.h"
#include "fileio/inifile.h"
#include "imaging/widgets/deltadialog.h"
#include "model/numfmt.h"
#include "report/widgets/reportwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace vek {

namespace {
const std::string kPlacementKey = "VekoraF"; // its placement in "WinPos"
} // namespace

// The core runs long steps on a worker thread, so its actions may return Running before they end.
// The plot windows get a callback that brings the report window forward when it exists.
TVekoraF::TVekoraF(TWindowUi& ui, QWidget* parent)
    : QMainWindow(parent), FUi(ui), FCore(ui, TStepThread::Worker), FUserActions(FCore, ui),
      FPlots(FCore, FUserActions, FWindows, this, [this] {
          if (FReport) {
              FReport->show();
              FReport->raise();
              FReport->activateWindow();
          }
      })
{
    setObjectName(QStringLiteral("VekoraF"));
    // The actions come first: makeButton and the menus take their texts and QAction objects from
    // FActions.
    buildActions();
    buildPages();
    buildMenu();
    connect(&FCore, &TVekoraCore::stateChanged, this, &TVekoraF::updateActions);
    connect(&FCore, &TVekoraCore::closeWindowsRequested, this, [this](unsigned windows) { FWindows.close(windows); });
    connect(&FCore, &TVekoraCore::actionFinished, this, &TVekoraF::actionFinished);
    setAcceptDrops(true);
    // Called before FormCreate: no settings and no report exist yet, so this gives the initial,
    // settings-free state.
    updateActions();
}

TVekoraF::~TVekoraF() = default;

void TVekoraF::FormCreate(const TStartup& startup)
{
    FCore.FormCreate(startup);
    // The report collects lines from the start; "View report" shows it.
    FReport = new TvekLstF(FUi, FCore.settings(), this);
    FReport->Setup(kProgName, kProgVersion, kCopyYear, 1);
    FReport->Initialize();
    // Report lines go to the report window's add; the core calls this sink on its own thread only.
    FCore.setReportProc([report = FReport](const std::string& line) { report->add(line); });
    ApplyStoredStyle(FCore.workspace().StyleName());
    // FPlaced records whether a stored placement was applied; showEvent centres the window only
    // when it was not.
    FPlaced = LoadWindowPlacement(*this, FCore.settings(), kPlacementKey);
    updateActions();
}

QProgressBar* TVekoraF::gauge() const { return FProgress->gauge(); }

void TVekoraF::showEvent(QShowEvent* event)
{
    // FShown limits the centring and fitting to the first show, so a later hide and show keeps the
    // user's position.
    if (!FShown) {
        FShown = true;
        // Centred on the screen the first time, where the user put it after.
        if (const QScreen* screen = this->screen(); screen && !FPlaced)
            move(screen->availableGeometry().center() - rect().center());
        FitToScreen(*this);
    }
    QMainWindow::showEvent(event);
}

void TVekoraF::buildActions()
{
    for (int i = 0; i < kActionCount; ++i) {
        // Each action starts disabled until updateActions sets it from the view state.
        auto* a = new QAction(QString::fromLatin1(ActionCaptions[static_cast<std::size_t>(i)]), this);
        a->setEnabled(false);
        FActions[static_cast<std::size_t>(i)] = a;
    }
    for (int i = 0; i < kActionCount; ++i) {
        const auto a = static_cast<TAction>(i);
        // Each action's own enumerator is captured, so one handler serves all fifteen.
        connect(FActions[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, a] { execute(a); });
    }
}

void TVekoraF::execute(TAction a)
{
    // what runs, beside the gauge, until the step says more
    FProgress->setActivity(action(a)->text());
    // Done is the default, so the Plot actions, which run no step, clear the activity text below.
    TOutcome outcome = TOutcome::Done;
    switch (a) {
    case TAction::OpenData:
        outcome = FUserActions.OpenData();
        // Decides now or later whether the loaded file joins the recent files, depending on
        // whether the load is still running.
        rememberDataFile(outcome);
        break;
    case TAction::GPA:
        outcome = FCore.GPAActionExecute();
        break;
    case TAction::OpenTarget:
        outcome = FUserActions.OpenTarget();
        break;
    case TAction::ProcrustesFitTarget:
        outcome = FCore.ProcrustesFitTargetActionExecute();
        break;
    case TAction::UnwarpImages:
        outcome = FUserActions.Unwarp();
        break;
    case TAction::AverageImages:
        outcome = FUserActions.Average();
        break;
    case TAction::OpenEstimates:
        outcome = FUserActions.OpenTargets();
        break;
    case TAction::EstimateImages:
        outcome = FUserActions.Estimate();
        break;
    // Every Plot action only opens or raises a window; nothing is run through the core.
    default:
        FPlots.open(a);
        break;
    }
    // Running means the step goes on in the worker thread; its text stays until actionFinished
    // clears it.
    if (outcome != TOutcome::Running)
        FProgress->setActivity(QString());
}

void TVekoraF::actionFinished(TOutcome outcome)
{
    FProgress->setActivity(QString());
    // std::exchange reads and clears the flag in one step, so a later action never adds the file
    // again. Only a Done load is added; a stopped or failed one is not.
    if (std::exchange(FRememberLoad, false) && outcome == TOutcome::Done && FCore.settings())
        AddRecentFile(*FCore.settings(), FCore.workspace().data().DataFileName());
}

QPushButton* TVekoraF::makeButton(const char* objectName, TAction a, const QString& caption)
{
    auto* b = new QPushButton(caption.isEmpty() ? action(a)->text() : caption);
    b->setObjectName(QLatin1String(objectName));
    // Every button is at least as wide as the text "Unwarped images" plus 24 pixels, so the
    // buttons of a grid line up.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Unwarped images")) + 24);
    // FButtons pairs each button with its action; updateActions and button() walk this list.
    FButtons.emplace_back(b, a);
    // A button runs its action's handler; the action itself may be disabled
    // while the button is not (the buttons whose state is set apart).
    connect(b, &QPushButton::clicked, this, [this, a] { execute(a); });
    return b;
}

QPushButton* TVekoraF::button(const QString& objectName) const
{
    // A linear search by object name, returning nullptr when no button has it. The three OpenData
    // buttons share an action but have different names.
    for (const auto& [b, a] : FButtons)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

void TVekoraF::buildPages()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    FPages = new QTabWidget(central);
    column->addWidget(FPages);

    auto makeLabel = [this](TLabel l, const char* objectName, const char* text) {
        // a long file name shows its start and its end; the tool tip has it all
        auto* lab = new TElidedLabel(QString::fromLatin1(text));
        lab->setObjectName(QLatin1String(objectName));
        // Stored by TLabel index, so updateActions can write each label from the view state's
        // table.
        FLabels[static_cast<std::size_t>(l)] = lab;
        return lab;
    };
    auto group = [](const char* title) {
        auto* g = new QGroupBox(QString::fromLatin1(title));
        auto* grid = new QGridLayout(g);
        // Only the Inout groups stretch their second column.
        if (qstrcmp(title, "Inout") == 0)
            grid->setColumnStretch(1, 1); // the file name labels take the room
        return std::pair<QGroupBox*, QGridLayout*>(g, grid);
    };
    auto page = [this](const char* caption, std::initializer_list<QGroupBox*> groups) {
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        for (QGroupBox* g : groups)
            v->addWidget(g);
        v->addStretch();
        FPages->addTab(w, QString::fromLatin1(caption));
    };
    auto control = [this](TControl c, QPushButton* b) {
        // Recorded in FControls so updateActions can give the button its own state, set after the
        // action-based one.
        FControls[static_cast<std::size_t>(c)] = b;
        return b;
    };

    { // Consensus
        auto [inout, g1] = group("Inout");
        g1->addWidget(makeButton("OpenButton", TAction::OpenData), 0, 0);
        g1->addWidget(makeLabel(TLabel::Data_lab, "Data_lab", "<-select data"), 0, 1);
        auto [compute, g2] = group("Compute");
        g2->addWidget(makeButton("GPAConsensusBtn", TAction::GPA), 0, 0);
        g2->addWidget(
            control(TControl::UnwarpConsensusBtn, makeButton("UnwarpConsensusBtn", TAction::UnwarpImages)), 0, 1);
        g2->addWidget(control(TControl::AverageImagesConsensusBtn,
                          makeButton("AverageImagesConsensusBtn", TAction::AverageImages)),
            0, 2);
        auto [display, g3] = group("Display");
        g3->addWidget(makeButton("PlotDataConsensusBtn", TAction::PlotData), 0, 0);
        g3->addWidget(makeButton("PlotConsenBtn", TAction::PlotConsensus), 0, 1);
        g3->addWidget(makeButton("PlotUnwarpedConsensusBtn", TAction::PlotUnwarpedImages), 1, 0);
        g3->addWidget(makeButton("PlotAverageConsensusBtn", TAction::PlotAverageImage), 1, 1);
        page("Consensus", {inout, compute, display});
    }
    { // Target
        auto [inout, g1] = group("Inout");
        g1->addWidget(makeButton("OpenButton_ref", TAction::OpenData), 0, 0);
        g1->addWidget(makeLabel(TLabel::data_lab_ref, "data_lab_ref", "<-select data"), 0, 1);
        g1->addWidget(makeButton("OpenTargetBtn", TAction::OpenTarget), 1, 0);
        g1->addWidget(makeLabel(TLabel::target_lab, "target_lab", "<- select target"), 1, 1);
        auto [compute, g2] = group("Compute");
        g2->addWidget(
            control(TControl::ProcrustesFitRefBtn, makeButton("ProcrustesFitRefBtn", TAction::ProcrustesFitTarget)), 0,
            0);
        g2->addWidget(
            control(TControl::UnwarpImagesRefBtn, makeButton("UnwarpImagesRefBtn", TAction::UnwarpImages)), 0, 1);
        g2->addWidget(
            control(TControl::AverageImagesRefBtn, makeButton("AverageImagesRefBtn", TAction::AverageImages)), 0, 2);
        auto [display, g3] = group("Display");
        g3->addWidget(makeButton("PlotDataRefBtn", TAction::PlotData), 0, 0);
        g3->addWidget(makeButton("PlotConsensusRefBtn", TAction::PlotTarget), 0, 1);
        g3->addWidget(makeButton("PlotUnwarpedRefBtn", TAction::PlotUnwarpedImages), 1, 0);
        g3->addWidget(makeButton("PlotAverageRefBtn", TAction::PlotAverageImage), 1, 1);
        page("Target", {inout, compute, display});
    }
    { // Targets
        auto [inout, g1] = group("Inout");
        g1->addWidget(makeButton("OpenDataEstimatesBtn", TAction::OpenData), 0, 0);
        g1->addWidget(makeLabel(TLabel::data_lab_estimates, "data_lab_estimates", "<-select data"), 0, 1);
        g1->addWidget(makeButton("OpenEstimatesBtn", TAction::OpenEstimates, QStringLiteral("Targets ...")), 1, 0);
        g1->addWidget(makeLabel(TLabel::estimates_lab, "estimates_lab", "<-select multiple targets"), 1, 1);
        auto [compute, g2] = group("Compute");
        g2->addWidget(control(TControl::EstimateImagesBtn,
                          makeButton("EstimateImagesBtn", TAction::EstimateImages, QStringLiteral("Estimate targets"))),
            0, 0);
        // Without this stretch, the single button of the group would widen to fill the row.
        g2->setColumnStretch(1, 1); // the one button keeps its size
        auto [display, g3] = group("Display");
        g3->addWidget(makeButton("PlotDataEstimatesBtn", TAction::PlotData), 0, 0);
        g3->addWidget(makeButton("PlotTargetsEstimatesBtn", TAction::PlotEstimatedConfigs), 0, 1);
        g3->addWidget(makeButton("PlotEstimatesBtn", TAction::PlotEstimatedImages), 1, 0);
        page("Targets", {inout, compute, display});
    }
    // Connected after the tabs exist, so adding the first tab does not start a page change.
    connect(FPages, &QTabWidget::currentChanged, this, &TVekoraF::PageControlChange);

    auto* bottom = new QHBoxLayout;
    FProgress = new TProgressPanel(central);
    FollowGaugeColour(*FProgress->gauge());
    // Stop only raises the flag: the step ends at its next point of return
    connect(FProgress, &TProgressPanel::stopClicked, this, [this] { FCore.requestStop(); });
    // its room is kept while it is hidden: the window does not grow as a step starts
    QSizePolicy keep = FProgress->sizePolicy();
    // Keeps the panel's room while hidden, so the layout does not change size when a step starts
    // or ends.
    keep.setRetainSizeWhenHidden(true);
    FProgress->setSizePolicy(keep);
    bottom->addWidget(FProgress, 1);
    auto* close = new QPushButton(QStringLiteral("Close"), central);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setToolTip(QStringLiteral("Exit this program"));
    // Goes through closeEvent like every other way of closing, so the questions and the
    // running-step check apply.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    bottom->addStretch();
    bottom->addWidget(close, 0, Qt::AlignBottom); // in line with the gauge while it shows
    column->addLayout(bottom);
    setCentralWidget(central);
}

namespace {
// A hint: the tool tip of a menu item or button, and its status tip. With
// none, a menu item shows no tip.
void setHint(QAction* a, const QString& hint)
{
    // The status tip stays empty when there is no hint; the tool tip falls back to the caption.
    a->setStatusTip(hint);
    a->setToolTip(hint.isEmpty() ? a->text() : hint);
}

// What a button does, as its tool tip when the action has no hint of its own.
const char* ButtonTip(TAction a)
{
    switch (a) {
    case TAction::OpenData:
        return "Open a landmark data file (.vek or .qmx)";
    case TAction::OpenTarget:
        return "Open the file of the target configuration";
    case TAction::OpenEstimates:
        return "Open a file of target configurations";
    case TAction::GPA:
        return "Superimpose the specimens by generalized Procrustes analysis";
    case TAction::ProcrustesFitTarget:
        return "Fit the specimens to the target by least squares";
    case TAction::UnwarpImages:
        return "Unwarp the photographs onto the reference configuration";
    case TAction::AverageImages:
        return "Average the unwarped images";
    case TAction::EstimateImages:
        return "Estimate an image for each target configuration";
    case TAction::PlotData:
        return "Plot the specimens";
    case TAction::PlotConsensus:
        return "Plot the consensus with the aligned specimens";
    case TAction::PlotTarget:
        return "Plot the target with the aligned specimens";
    case TAction::PlotEstimatedConfigs:
        return "Plot the target configurations";
    case TAction::PlotUnwarpedImages:
        return "Show the unwarped images";
    case TAction::PlotAverageImage:
        return "Show the average image";
    case TAction::PlotEstimatedImages:
        return "Show the estimated images";
    }
    // Returned only for a value outside the enumerators; the button then has an empty tool tip
    // unless the action has a hint.
    return "";
}
} // namespace

void TVekoraF::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(action(TAction::OpenData));
    action(TAction::OpenData)->setShortcut(QKeySequence::Open);
    FRecentMenu = file->addMenu(QStringLiteral("Recent data files"));
    // Refilled each time the menu opens, so files added since the last opening appear.
    connect(FRecentMenu, &QMenu::aboutToShow, this, &TVekoraF::fillRecentFilesMenu);
    file->addSeparator();
    QAction* viewReport = file->addAction(QStringLiteral("View report"));
    setHint(viewReport, QStringLiteral("View listing"));
    connect(viewReport, &QAction::triggered, this, [this] {
        if (FReport) {
            FReport->show();
            FReport->raise();
            FReport->activateWindow();
        }
    });
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    setHint(exit, QStringLiteral("Quit"));
    exit->setShortcuts(QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &QWidget::close);
    // the system's key that closes a window closes this one, as its Close button
    auto* closeWindow = new QAction(this);
    closeWindow->setShortcuts(QKeySequence::Close);
    addAction(closeWindow);
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);

    QMenu* actions = menuBar()->addMenu(QStringLiteral("&Actions"));
    auto sub = [this](QMenu* parent, const char* title, TMenu m, std::initializer_list<TAction> list) {
        QMenu* s = parent->addMenu(QString::fromLatin1(title));
        for (TAction a : list)
            s->addAction(action(a));
        // ImageAdjustments never gets a submenu: its slot in FMenus stays null, and updateActions
        // sets FImageAdjustments itself.
        if (m != TMenu::ImageAdjustments)
            FMenus[static_cast<std::size_t>(m)] = s;
        return s;
    };
    // Unwarp and Average appear in two submenus as the same QAction objects, so both entries share
    // one enabled state.
    sub(actions, "Consensus", TMenu::ActionsConsensus, {TAction::GPA, TAction::UnwarpImages, TAction::AverageImages});
    sub(actions, "Target", TMenu::ActionsTarget,
        {TAction::ProcrustesFitTarget, TAction::UnwarpImages, TAction::AverageImages});
    sub(actions, "Targets", TMenu::ActionsTargets, {TAction::EstimateImages});
    actions->addSeparator();
    QMenu* plot = actions->addMenu(QStringLiteral("Plot"));
    plot->addAction(action(TAction::PlotData));
    sub(plot, "Consensus mode", TMenu::PlotConsensusMode,
        {TAction::PlotConsensus, TAction::PlotUnwarpedImages, TAction::PlotAverageImage});
    sub(plot, "Target mode", TMenu::PlotTargetMode,
        {TAction::PlotTarget, TAction::PlotUnwarpedImages, TAction::PlotAverageImage});
    sub(plot, "Targets mode", TMenu::PlotTargetsMode, {TAction::PlotEstimatedConfigs, TAction::PlotEstimatedImages});
    actions->addSeparator();
    FCheckStudy = actions->addAction(QStringLiteral("Check study ..."));
    FCheckStudy->setObjectName(QStringLiteral("CheckStudyMenu"));
    setHint(FCheckStudy, QStringLiteral("Find the specimens that may spoil the superimposition or the average image"));
    connect(FCheckStudy, &QAction::triggered, this, &TVekoraF::CheckStudyClick);
    FShapeVariation = actions->addAction(QStringLiteral("Shape variation ..."));
    FShapeVariation->setObjectName(QStringLiteral("ShapeVariationMenu"));
    setHint(FShapeVariation,
        QStringLiteral("Principal components of the aligned specimens, and the average image "
                       "along each"));
    connect(FShapeVariation, &QAction::triggered, this, [this] { FPlots.PlotShapeVariation(); });

    QMenu* options = menuBar()->addMenu(QStringLiteral("Options"));
    QMenu* decimal = options->addMenu(QStringLiteral("Decimal character"));
    // An exclusive group: checking one character unchecks the other.
    auto* decimalGroup = new QActionGroup(this);
    FDecimalPeriod = decimal->addAction(QStringLiteral("."));
    setHint(FDecimalPeriod, QStringLiteral("Use ."));
    FDecimalComma = decimal->addAction(QStringLiteral(","));
    setHint(FDecimalComma, QStringLiteral("Use ,"));
    for (QAction* a : {FDecimalPeriod, FDecimalComma}) {
        a->setCheckable(true);
        decimalGroup->addAction(a);
    }
    // triggered fires only on user choice, not on setChecked. When updateActions checks the
    // current character, the core is not called again.
    connect(FDecimalPeriod, &QAction::triggered, this, [this] { FCore.DecimalMenuPeriodClick(); });
    connect(FDecimalComma, &QAction::triggered, this, [this] { FCore.DecimalMenuCommaClick(); });

    QMenu* modes = options->addMenu(QStringLiteral("Modes"));
    auto* modeGroup = new QActionGroup(this);
    // The order must follow TMode, since updateActions checks FModes at the index of the view
    // state's mode.
    const char* const modeCaptions[kModeCount] = {"Unwarp to consensus", "Unwarp to target", "Uwarp to targets"};
    for (int i = 0; i < kModeCount; ++i) {
        QAction* a = modes->addAction(QString::fromLatin1(modeCaptions[i]));
        a->setCheckable(true);
        modeGroup->addAction(a);
        FModes[static_cast<std::size_t>(i)] = a;
        connect(a, &QAction::triggered, this, [this, i] { ModeChangeMenu(i); });
    }
    FImageAdjustments = options->addAction(QStringLiteral("Image adjustments ..."));
    connect(FImageAdjustments, &QAction::triggered, this, &TVekoraF::ImageAdjustmentsMenuClick);
    QAction* style = options->addAction(QStringLiteral("Windows style ..."));
    connect(style, &QAction::triggered, this, [this] {
        // The dialog is modal; the style chosen is then stored in the settings and given to the
        // core. An error is shown after the core has the name.
        TAvailableStylesF(this).exec();
        std::string active;
        const std::string error = StoreActiveStyle(FCore.settings(), active);
        FCore.setStyleName(active);
        if (!error.empty())
            FUi.ErrorMessage(error);
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* contents = help->addAction(QStringLiteral("Contents"));
    connect(contents, &QAction::triggered, this, [] { ShowHelp(kHelpContents); });
    // F1 anywhere in the window opens the page of the main window.
    auto* windowHelp = new QAction(this);
    windowHelp->setShortcut(QKeySequence::HelpContents);
    addAction(windowHelp);
    connect(windowHelp, &QAction::triggered, this, [] { ShowHelp(kMainWindowHelpContext); });
    QAction* web = help->addAction(QStringLiteral("Vekora on the web"));
    web->setObjectName(QStringLiteral("WebSiteMenu"));
    connect(web, &QAction::triggered, this,
        [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://vekora.example.org/"))); });
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("About..."));
    connect(about, &QAction::triggered, this, [this] { ShowAboutBox(this, FCore.settings()); });
    // Menu items show their hints as tool tips: the window has no status bar.
    for (QMenu* m : menuBar()->findChildren<QMenu*>())
        m->setToolTipsVisible(true);
}

void TVekoraF::updateActions()
{
    // The view state is computed by the core; this method only copies it onto the widgets.
    const TViewState& v = FCore.view();
    setWindowTitle(ToQString(v.caption));
    for (int i = 0; i < kActionCount; ++i) {
        const auto a = static_cast<TAction>(i);
        FActions[static_cast<std::size_t>(i)]->setEnabled(v.usable(a));
        setHint(FActions[static_cast<std::size_t>(i)], ToQString(v.hint(a)));
    }
    for (const auto& [b, a] : FButtons) {
        // Buttons whose state is set apart are overwritten by the FControls loop next, so their
        // own enabled state wins.
        b->setEnabled(v.usable(a));
        b->setToolTip(ToQString(v.hint(a).empty() ? ButtonTip(a) : v.hint(a)));
    }
    for (int c = 0; c < kControlCount; ++c)
        if (QPushButton* b = FControls[static_cast<std::size_t>(c)])
            b->setEnabled(v.usable(static_cast<TControl>(c)));
    const TWorkspace& ws = FCore.workspace();
    for (int l = 0; l < kLabelCount; ++l) {
        const auto which = static_cast<TLabel>(l);
        QLabel* lab = FLabels[static_cast<std::size_t>(l)];
        lab->setText(ToQString(v.label(which)));
        // a label that shows a file's name has the whole path as its tip
        const std::string& path = which == TLabel::target_lab ? ws.reference().TargetFileName()
            : which == TLabel::estimates_lab                  ? ws.estimates().EstimatesFileName()
                                                              : ws.data().DataFileName();
        // A tool tip appears only while the label shows the file's own name. With the data file
        // "/d/s.vek" and the label "s.vek", the tip is "/d/s.vek"; with "<-select data", there is
        // no tip.
        const bool named = !path.empty() && std::filesystem::path(path).filename().string() == v.label(which);
        lab->setToolTip(named ? ToQString(path) : QString());
    }
    // No recent file can be opened while a step runs.
    FRecentMenu->setEnabled(!v.busy());
    for (int m = 0; m < kMenuCount; ++m)
        if (QMenu* menu = FMenus[static_cast<std::size_t>(m)])
            menu->setEnabled(v.usable(static_cast<TMenu>(m)));
    FImageAdjustments->setEnabled(v.usable(TMenu::ImageAdjustments));
    FCheckStudy->setEnabled(v.usable(TCommand::CheckStudy));
    FShapeVariation->setEnabled(v.usable(TCommand::ShapeVariation));
    // the window goes on working while a step runs
    setCursor(v.busy() ? Qt::BusyCursor : Qt::ArrowCursor);
    (FCore.decimalChar() == ',' ? FDecimalComma : FDecimalPeriod)->setChecked(true);
    FModes[static_cast<std::size_t>(v.modesMenu)]->setChecked(true);
    FPages->tabBar()->setEnabled(v.modesUsable());
    for (QAction* a : FModes)
        a->setEnabled(v.modesUsable());
    FDecimalPeriod->setEnabled(v.modesUsable());
    FDecimalComma->setEnabled(v.modesUsable());
    const int page = static_cast<int>(FCore.workspace().Mode());
    // The page follows the mode. The signal blocker keeps this programmatic switch from reaching
    // PageControlChange, which would ask for a mode change again.
    if (FPages->currentIndex() != page) {
        const QSignalBlocker block(FPages);
        FPages->setCurrentIndex(page);
    }
    // Set by closeEvent. The close is deferred to the event loop, so closeEvent does not run
    // inside this method, which the stateChanged signal called.
    if (FQuitAfterStep && !v.busy()) {
        // the step the user stopped to quit has ended
        FQuitAfterStep = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TVekoraF::CheckStudyClick()
{
    // Also reachable through its slot, so the menu item's enabled state is checked here too.
    if (!FCheckStudy->isEnabled())
        return;
    // Made once, with this window as its parent; later calls show the same window again.
    if (!FStudyCheck)
        FStudyCheck = new TStudyCheckF(
            FCore, [this](int number) { OpenSpecimenPlot(FPlots, FWindows, number); }, this);
    FStudyCheck->showCheck();
}

void TVekoraF::OpenButtonClick() { execute(TAction::OpenData); }

// The path of a recent or dropped file, treated like the OpenData case of execute.
void TVekoraF::openDataFile(const QString& path)
{
    FProgress->setActivity(action(TAction::OpenData)->text());
    const TOutcome outcome = FUserActions.OpenDataFile(FromQString(path));
    rememberDataFile(outcome);
    if (outcome != TOutcome::Running)
        FProgress->setActivity(QString());
}

void TVekoraF::rememberDataFile(TOutcome outcome)
{
    // Running leaves the decision to actionFinished. Done adds the file at once; any other outcome
    // adds nothing.
    if (outcome == TOutcome::Running)
        FRememberLoad = true;
    else if (outcome == TOutcome::Done && FCore.settings())
        AddRecentFile(*FCore.settings(), FCore.workspace().data().DataFileName());
}

void TVekoraF::OpenRecentFile(const QString& path)
{
    // Recent files are ignored while a step runs; the menu is disabled then as well.
    if (FCore.busy())
        return;
    if (!QFileInfo::exists(path)) {
        // A file that has gone is removed from the list, so the menu stops offering it.
        FUi.ErrorMessage("The file\n" + FromQString(path) + "\nno longer exists; it is taken off the recent files.");
        if (FCore.settings())
            RemoveRecentFile(*FCore.settings(), FromQString(path));
        return;
    }
    openDataFile(path);
}

void TVekoraF::OpenDroppedFile(const QString& path)
{
    if (!FCore.busy())
        openDataFile(path);
}

void TVekoraF::fillRecentFilesMenu()
{
    FRecentMenu->clear();
    const std::vector<std::string> files
        = FCore.settings() ? ReadRecentFiles(*FCore.settings()) : std::vector<std::string>();
    if (files.empty()) {
        FRecentMenu->addAction(QStringLiteral("(none)"))->setEnabled(false);
        return;
    }
    const QFontMetrics fm = FRecentMenu->fontMetrics();
    // Sixty average characters, capped at half the screen's width; longer paths are elided in the
    // middle.
    int width = 60 * fm.averageCharWidth();
    if (const QScreen* screen = this->screen())
        width = std::min(width, screen->availableGeometry().width() / 2);
    int n = 0;
    for (const std::string& f : files) {
        // A '&' in a path is doubled below, so the menu shows it instead of taking it as a
        // mnemonic marker.
        const QString path = ToQString(f);
        // "&1 /data/.../study.vek": the number is the item's key
        const QString text = QStringLiteral("&%1  ").arg(++n)
            + fm.elidedText(path, Qt::ElideMiddle, width).replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = FRecentMenu->addAction(text);
        // The tool tip and the lambda keep the full path, so the elided text is only for display.
        item->setToolTip(path);
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
    }
}

QString TVekoraF::DroppedDataFile(const QMimeData* mime)
{
    // Only one dropped local file is taken; several files, a remote URL or no URLs give an empty
    // string.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().constFirst().isLocalFile())
        return QString();
    const QString path = mime->urls().constFirst().toLocalFile();
    const QString ext = QFileInfo(path).suffix().toUpper();
    // The extension is compared in upper case: "study.Vek" and "study.VEK" are both accepted.
    return ext == QStringLiteral("VEK") || ext == QStringLiteral("QMX") ? path : QString();
}

void TVekoraF::dragEnterEvent(QDragEnterEvent* event)
{
    // An unaccepted drag shows the refusal cursor, both while busy and for other files.
    if (!FCore.busy() && !DroppedDataFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TVekoraF::dropEvent(QDropEvent* event)
{
    const QString path = DroppedDataFile(event->mimeData());
    // Checked again: a step may have started between the drag's entry and the drop.
    if (path.isEmpty() || FCore.busy())
        return;
    event->acceptProposedAction();
    // loaded once the drop is over: its questions and messages do not hold up
    // the program the file came from
    QTimer::singleShot(0, this, [this, path] { OpenDroppedFile(path); });
}

void TVekoraF::ImageAdjustmentsMenuClick()
{
    if (FCore.busy())
        return;
    const TWorkspace& ws = FCore.workspace();
    // The dialog starts from the current offsets and from the size factor written with the current
    // decimal character. The core checks each entry and returns the error text, if any.
    TDeltaF dialog(
        ws.DeltaX(), ws.DeltaY(), FormatGeneral(ws.SizeFactor(), FCore.decimalChar()),
        [this](const std::string& x, const std::string& y, const std::string& size) {
            return FCore.SetImageAdjustments(x, y, size);
        },
        [this](const std::string& text) { FUi.ErrorMessage(text); }, this);
    dialog.exec();
}

void TVekoraF::PageControlChange(int page)
{
    // The user-actions object asks about unsaved results before the core changes the mode.
    FUserActions.ChangePage(ModeOfIndex(page));
    updateActions(); // a "No" shows the page that stays
}

void TVekoraF::ModeChangeMenu(int item)
{
    FUserActions.ChangeModesMenu(ModeOfIndex(item));
    updateActions();
}

void TVekoraF::closeEvent(QCloseEvent* event)
{
    if (FCore.busy()) {
        // The step runs on while the question waits for the answer; then it
        // ends at its next point of return, and the window closes once it
        // has.
        event->ignore();
        // FQuitAfterStep keeps a second close from asking the same question again while the step
        // is stopping.
        if (!FQuitAfterStep && FUi.WarningYesNo("A step is running.\nStop it and quit?")) {
            FQuitAfterStep = true;
            // Clicking the panel's enabled Stop button lets the panel react as to a click;
            // otherwise the stop flag is raised directly.
            if (FProgress->stopButton()->isEnabled())
                FProgress->stopButton()->click();
            else
                FCore.requestStop();
        }
        return;
    }
    // FClosing blocks a second close once shutdown has begun. MayQuit asks the quit questions, and
    // FormCloseQuery refuses while an action runs.
    if (FClosing || !FUserActions.MayQuit() || !FCore.FormCloseQuery()) {
        event->ignore();
        return;
    }
    FClosing = true;
    // Saved before FormClose releases the settings file this writes into.
    SaveWindowPlacement(*this, FCore.settings(), kPlacementKey);
    if (FReport)
        FReport->setSettings(nullptr); // the settings file is released now
    FCore.FormClose();
    event->accept();
}

} // namespace vek
