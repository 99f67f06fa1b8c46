/*
 * Implements the base of the plot windows. The constructor builds the view, the bottom panel and
 * the F1 action; buildMenus turns a table into actions recorded in FCommands, and runCommand sends
 * each shared command to its Click method. On each state change of the core, followState refreshes
 * the shared and own command states and then calls redraw, which asks the subclass's paint for a
 * canvas and hands it to the view. Resizes of the panel and the view, caught in eventFilter, lay
 * out the panel's controls and, for windows that follow the view's size, paint again.
 */
#include "plot/widgets/plotwindow.h"

#include "app/vekoracore.h"
#include "dialogs/widgets/about.h"
#include "dialogs/widgets/helpwindow.h"
#include "dialogs/widgets/placement.h"
#include "dialogs/widgets/printimage.h"
#include "dialogs/widgets/useractions.h"
#include "dialogs/widgets/windowui.h"
#include "plot/widgets/imageview.h"
#include "plot/widgets/optionsdialog.h"
#include "plot/widgets/spinedit.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace vek {

namespace {

// Panel layout in pixels. With a 400-pixel-wide panel the close button spans x 305 to 380, which
// leaves 20 pixels to the right edge.
constexpr int PanelHeight = 35;
constexpr int CloseButtonLeftOfEdge = 95; // the close button's left edge, from the panel's right edge
constexpr int CloseButtonWidth = 75;

TPlotOptionsDialog* makeOptionsDialog(TPlotOptionsKind kind, TPlotOptionsLink link, QWidget* parent)
{
    switch (kind) {
    case TPlotOptionsKind::Consensus:
        return new TPlotConOpF(std::move(link), parent);
    case TPlotOptionsKind::Specimens:
        return new TPlotDataOpF(std::move(link), parent);
    case TPlotOptionsKind::Average:
        return new TPlotAveOpF(std::move(link), parent);
    case TPlotOptionsKind::Unwarp:
        return new TPlotUnwarpOpF(std::move(link), parent);
    case TPlotOptionsKind::EstimatedConfigs:
        return new TPlotEstimatedConfigsOpF(std::move(link), parent);
    case TPlotOptionsKind::ShapeVariation:
        return new TShapeVariationOpF(std::move(link), parent);
    case TPlotOptionsKind::EstimImage:
        // EstimImage breaks out to the shared return below, which also takes any value outside the
        // listed kinds, so a dialog is always returned.
        break;
    }
    return new TPlotEstimImageOpF(std::move(link), parent);
}

} // namespace

// Qt::Window makes this a top-level window even when it has a parent.
TPlotWindow::TPlotWindow(const TPlotWindowSpec& spec, TPlotWindowEnv env, QWidget* parent)
    : QMainWindow(parent, Qt::Window), FSpec(spec), FEnv(std::move(env))
{
    setObjectName(QLatin1String(FSpec.name));
    setWindowTitle(QLatin1String(FSpec.caption));
    // A window that only hides must outlive its close, so only the other windows are deleted on
    // close.
    if (!FSpec.hidesOnClose)
        setAttribute(Qt::WA_DeleteOnClose);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FView = new TImageView(central);
    FView->setObjectName(QStringLiteral("PlotView"));
    // The view and the panel are filtered so their resizes reach eventFilter. A right click on the
    // view opens the option dialog, as the menu item does.
    FView->installEventFilter(this);
    connect(FView, &TImageView::rightClicked, this, [this] { OptionsClick(); });
    column->addWidget(FView, 1);

    FPanel = new QWidget(central);
    FPanel->setObjectName(QStringLiteral("ControlPanel"));
    FPanel->setFixedHeight(PanelHeight);
    FPanel->installEventFilter(this);
    if (FSpec.spinner) {
        FSpinnerLabel = new QLabel(QStringLiteral("Specimen:"), FPanel);
        // Any number of specimens or targets, not only three digits' worth.
        FSpinner = new TSpinEdit(1, 1, 9, FPanel);
        FSpinner->setObjectName(QStringLiteral("SpecSpin"));
        FSpinner->setToolTip(QStringLiteral("Number of specimen to plot"));
        // With keyboard tracking off, the value and the repaint change only once the typed text is
        // taken, not on each keystroke.
        FSpinner->setKeyboardTracking(false);
        FSpinnerLabel->setBuddy(FSpinner);
        connect(FSpinner, &QSpinBox::valueChanged, this, [this] { redraw(); });
    }
    if (FSpec.closeButton) {
        FCloseButton = new QPushButton(QStringLiteral("Close"), FPanel);
        FCloseButton->setObjectName(QStringLiteral("CloseButton"));
        FCloseButton->setAutoDefault(false);
        connect(FCloseButton, &QPushButton::clicked, this, &QWidget::close);
    }
    column->addWidget(FPanel);
    FColumn = column;
    setCentralWidget(central);

    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [this] { ShowHelp(FSpec.helpContext); });
    addAction(help);

    // Every state change repaints as well as refreshing the command states, because paint reads
    // the workspace afresh each time.
    connect(&FEnv.core, &TVekoraCore::stateChanged, this, [this] { followState(true); });
    resize(640, 520);
}

TPlotWindow::~TPlotWindow() = default;

// Each widget goes in at the panel's current index, so widgets stack in the order they are added,
// all between the view and the panel.
void TPlotWindow::addBelowView(QWidget* widget, int stretch)
{
    FColumn->insertWidget(FColumn->indexOf(FPanel), widget, stretch);
}

TOptions* TPlotWindow::options() const { return FEnv.core.editPlotOptions(FSpec.options); }

void TPlotWindow::setCaptionByMode(const char* consensus, const char* target)
{
    switch (core().workspace().Mode()) {
    case TMode::Consensus:
        setWindowTitle(QLatin1String(consensus));
        break;
    case TMode::Target:
        setWindowTitle(QLatin1String(target));
        break;
    case TMode::Targets:
        break;
    }
}

// Each item that is not a separator becomes an action, recorded with its command in FCommands,
// which updateSharedCommands and menuAction search. The state refresh at the end sets the new
// actions' enabled states without painting.
void TPlotWindow::buildMenus(const std::vector<TPlotMenu>& menus)
{
    for (const TPlotMenu& m : menus) {
        QMenu* menu = menuBar()->addMenu(QLatin1String(m.title));
        menu->setToolTipsVisible(true); // the hints: the window has no status bar
        for (const TPlotMenuItem& item : m.items) {
            if (item.command == TPlotCommand::Separator) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QLatin1String(item.text));
            if (item.objectName)
                a->setObjectName(QLatin1String(item.objectName));
            if (item.hint) {
                a->setToolTip(QLatin1String(item.hint));
                a->setStatusTip(QLatin1String(item.hint));
            }
            a->setCheckable(item.checkable);
            // The lambda holds its own copy of the item's function, so the table may be a
            // temporary. An Own item with an empty function does nothing.
            if (item.command == TPlotCommand::Own)
                connect(a, &QAction::triggered, this, [run = item.own] {
                    if (run)
                        run();
                });
            else
                connect(a, &QAction::triggered, this, [this, c = item.command] { runCommand(c); });
            FCommands.emplace_back(a, item.command);
        }
    }
    followState(false);
}

// Returns the first match in menu order. Item texts are compared as written, ampersands included.
QAction* TPlotWindow::menuAction(const QString& textOrName) const
{
    for (const auto& [a, command] : FCommands)
        if (a->text() == textOrName || a->objectName() == textOrName)
            return a;
    return nullptr;
}

void TPlotWindow::runCommand(TPlotCommand command)
{
    switch (command) {
    case TPlotCommand::SaveImage:
        SaveImageClick();
        break;
    case TPlotCommand::PrintImage:
        PrintImageClick();
        break;
    case TPlotCommand::ViewReport:
        ViewReportClick();
        break;
    case TPlotCommand::Exit:
        close();
        break;
    case TPlotCommand::CopyImage:
        CopyImageClick();
        break;
    case TPlotCommand::Options:
        OptionsClick();
        break;
    case TPlotCommand::Defaults:
        DefaultsClick();
        break;
    case TPlotCommand::HelpContents:
        HelpContentsClick();
        break;
    case TPlotCommand::About:
        AboutClick();
        break;
    // Separators have no action, and Own items run their own function, so neither has work here.
    case TPlotCommand::Separator:
    case TPlotCommand::Own:
        break;
    }
}

void TPlotWindow::followState(bool repaint)
{
    updateSharedCommands();
    updateCommands();
    if (repaint)
        redraw();
}

// Only save, print, copy and the two options items are governed here; other items keep their
// state. Save and print are also disabled while the core is busy, but copy is not.
void TPlotWindow::updateSharedCommands()
{
    const bool busy = FEnv.core.busy();
    const bool image = !FView->image().isNull();
    for (const auto& [a, command] : FCommands) {
        switch (command) {
        case TPlotCommand::SaveImage:
        case TPlotCommand::PrintImage:
            a->setEnabled(!busy && image);
            break;
        case TPlotCommand::CopyImage:
            a->setEnabled(image);
            break;
        case TPlotCommand::Options:
        case TPlotCommand::Defaults:
            a->setEnabled(options() != nullptr);
            break;
        default:
            break;
        }
    }
}

void TPlotWindow::redraw()
{
    std::optional<TPlotCanvas> canvas = paint();
    // An empty optional means nothing new to show, so the view keeps its picture and the command
    // states are left unchanged.
    if (!canvas)
        return;
    // A null image means an empty view showing the canvas's message, which may itself be empty.
    if (canvas->image.isNull())
        FView->showMessage(canvas->message);
    else
        FView->setImage(canvas->image);
    // Refreshed after the view changes, because save, print and copy depend on whether the view
    // now holds an image.
    updateSharedCommands();
}

void TPlotWindow::SaveImageClick()
{
    // The image is taken from the view, so what is saved is exactly what is shown.
    const QImage image = FView->image();
    if (image.isNull())
        return;
    FEnv.actions.SaveImage(image);
}

void TPlotWindow::PrintImageClick()
{
    const QImage image = FView->image();
    // These conditions are checked here too, because the method is public and can be called
    // without the menu.
    if (!image.isNull() && !FEnv.core.busy())
        PrintImage(image, this);
}

void TPlotWindow::CopyImageClick()
{
    if (!FView->image().isNull())
        QGuiApplication::clipboard()->setImage(FView->image());
}

void TPlotWindow::ViewReportClick()
{
    if (FEnv.showReport)
        FEnv.showReport();
}

void TPlotWindow::OptionsClick()
{
    if (!options())
        return;
    // The dialog is made once and held in a QPointer, which becomes null if the dialog is
    // destroyed, so the next click makes a new one.
    if (!FOptionsDialog) {
        TPlotOptionsLink link;
        // The lambdas read the option set and the decimal character at each use, so a set replaced
        // by Defaults is still seen.
        link.options = [this] { return options(); };
        link.redraw = [this] { optionsChanged(); };
        link.errorMessage = [this](const std::string& text) { FEnv.actions.ui().ErrorMessage(text); };
        link.settings = FEnv.core.settings();
        link.decimal = [this] { return FEnv.core.decimalChar(); };
        FOptionsDialog = makeOptionsDialog(FSpec.options, std::move(link), this);
    }
    FOptionsDialog->show();
    FOptionsDialog->raise();
    FOptionsDialog->activateWindow();
}

void TPlotWindow::DefaultsClick()
{
    if (!options())
        return;
    // The core's set is reset first, so a refilled dialog shows the defaults.
    FEnv.core.ResetPlotOptions(FSpec.options);
    if (FOptionsDialog) {
        // Subclasses choose through defaultsDialog whether an open dialog is raised, closed, or
        // refilled and shown.
        switch (defaultsDialog()) {
        case TDefaultsDialog::Raise:
            FOptionsDialog->raise();
            break;
        case TDefaultsDialog::Close:
            closeOptionsDialog();
            break;
        case TDefaultsDialog::Refill:
            FOptionsDialog->FillControls();
            FOptionsDialog->show();
            FOptionsDialog->raise();
            break;
        }
    }
    // Runs whether or not a dialog is open, so the window always repaints with the defaults.
    optionsChanged();
}

void TPlotWindow::HelpContentsClick() { ShowHelp(kHelpContents); }

void TPlotWindow::AboutClick() { ShowSharedAboutBox(FEnv.core.settings(), this); }

void TPlotWindow::closeOptionsDialog()
{
    if (FOptionsDialog)
        FOptionsDialog->close();
}

void TPlotWindow::showErrorLater(const std::string& text)
{
    // A zero timer opens the error box only after the current paint returns. The text is copied
    // into the lambda because the caller's string may be gone by then.
    QTimer::singleShot(0, this, [this, text] { FEnv.actions.ui().ErrorMessage(text); });
}

void TPlotWindow::closeEvent(QCloseEvent* event)
{
    CloseSharedAboutBox(this);
    // A window that only hides leaves its option dialog as it is.
    if (!FSpec.hidesOnClose) {
        closeOptionsDialog();
        // The placement is saved under the spec's name, the same key the first show loads from.
        SaveWindowPlacement(*this, FEnv.core.settings(), FSpec.name);
    }
    event->accept();
}

void TPlotWindow::showEvent(QShowEvent* event)
{
    // Only the first show that is not spontaneous loads the placement. A window shown again after
    // hiding, or restored by the system, stays where it is.
    if (!FPlaced && !event->spontaneous()) {
        FPlaced = true;
        if (!FSpec.hidesOnClose)
            LoadWindowPlacement(*this, FEnv.core.settings(), FSpec.name);
    }
    QMainWindow::showEvent(event);
}

bool TPlotWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == FPanel)
            placePanel();
        else if (watched == FView && followsViewSize())
            redraw();
    }
    // The event is still passed on, so the view and the panel also handle their own resizes.
    return QMainWindow::eventFilter(watched, event);
}

void TPlotWindow::placePanel()
{
    const int h = FPanel->height();
    int x = 8;
    if (FSpinnerLabel) {
        FSpinnerLabel->adjustSize();
        FSpinnerLabel->move(x, (h - FSpinnerLabel->height()) / 2);
        x += FSpinnerLabel->width() + 6;
        const QSize size = FSpinner->sizeHint();
        // The spinner is at least 80 pixels wide and centred vertically; with a 35-pixel panel and
        // a 23-pixel spinner it sits at y 6.
        FSpinner->setGeometry(x, (h - size.height()) / 2, std::max(size.width(), 80), size.height());
    }
    if (FCloseButton) {
        // The button is at most 4 pixels shorter than the panel and centred, so even a tall size
        // hint leaves 2 pixels above and below.
        const int bh = std::min(FCloseButton->sizeHint().height(), h - 4);
        FCloseButton->setGeometry(FPanel->width() - CloseButtonLeftOfEdge, (h - bh) / 2, CloseButtonWidth, bh);
    }
}

} // namespace vek
