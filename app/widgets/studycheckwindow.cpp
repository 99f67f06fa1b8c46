/*
 * Shows the core's study check as a sortable table and keeps it in step with the workspace.
 * showCheck places the window once from the settings, shows it and calls runCheck, which records
 * the data and reference generations and asks the core for a check. followState, called on every
 * core state change, does nothing while the core is busy; then it takes the workspace's check only
 * if it was made for the recorded data generation, and fill rebuilds the table and the summary
 * from it. While shown, a change of either generation brings a new check, and unloaded data clear
 * the table. A row leads back to its specimen through the number kept in its first cell, which
 * double-click, Enter and OpenSpecimenPlot use.
 */
#include "app/widgets/studycheckwindow.h"

#include "app/vekoracore.h"
#include "app/widgets/plotwindows.h"
#include "dialogs/widgets/placement.h"
#include "dialogs/widgets/widgetui.h"
#include "dialogs/widgets/windowregistry.h"
#include "model/numfmt.h"
#include "plot/widgets/plotdata.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vek {

namespace {

// Read in showCheck and written in closeEvent, so both use the same entry.
const std::string kPlacementKey = "StudyCheckF"; // its placement in "WinPos"

// A cell that sorts by a number, not by its text; unknown values (NaN)
// sort after every number.
class TNumberItem : public QTableWidgetItem {
public:
    // The sort key sits under Qt::UserRole; specimenAt reads the number back from the same role.
    TNumberItem(const QString& text, double key) : QTableWidgetItem(text) { setData(Qt::UserRole, key); }
    bool operator<(const QTableWidgetItem& other) const override
    {
        const double a = data(Qt::UserRole).toDouble(), b = other.data(Qt::UserRole).toDouble();
        // NaN goes last: a = 0.5, b = NaN gives true; a = NaN, b = 0.5 gives false; two NaNs are
        // equal, neither less.
        if (std::isnan(a) || std::isnan(b))
            return !std::isnan(a) && std::isnan(b);
        return a < b;
    }
};

// With `reasons` the flags' reason texts, else their kind names, joined by "; "; a row without
// flags gives an empty string.
QString joined(const TCheckRow& row, bool reasons)
{
    QStringList parts;
    for (const TCheckFlag& f : row.Flags)
        parts << ToQString(reasons ? f.Reason : std::string(CheckFlagName(f.Kind)));
    return parts.join(QStringLiteral("; "));
}

// Marks in colours that read on light and dark themes alike: the text is
// set with the background.
const QColor kOutlierBack(255, 224, 170);
const QColor kFlagBack(255, 190, 190);
const QColor kMarkText(0, 0, 0);

} // namespace

// Qt::Window keeps it a top-level window of its own even with a parent.
TStudyCheckF::TStudyCheckF(TVekoraCore& core, std::function<void(int)> openSpecimen, QWidget* parent)
    : QWidget(parent, Qt::Window), FCore(core), FOpenSpecimen(std::move(openSpecimen))
{
    setObjectName(QStringLiteral("StudyCheckF"));
    setWindowTitle(QStringLiteral("Check study"));
    auto* layout = new QVBoxLayout(this);
    FSummary = new QLabel(this);
    FSummary->setWordWrap(true);
    FSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(FSummary);

    FTable = new QTableWidget(0, kColumns, this);
    FTable->setObjectName(QStringLiteral("StudyCheckTable"));
    FTable->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("ID"), QStringLiteral("Photograph"),
        QStringLiteral("Photograph size"), QStringLiteral("Centroid size"), QStringLiteral("Procrustes distance"),
        QStringLiteral("Outlier"), QStringLiteral("Flags"), QStringLiteral("Reasons")});
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // in the data's order until the user sorts by another column
    FTable->horizontalHeader()->setSortIndicator(ColNumber, Qt::AscendingOrder);
    FTable->setSortingEnabled(true);
    FTable->setWordWrap(false);
    FTable->verticalHeader()->setVisible(false);
    FTable->horizontalHeader()->setStretchLastSection(true);
    FTable->setToolTip(QStringLiteral("Double-click a specimen to plot it"));
    layout->addWidget(FTable, 1);
    // specimenAt gives 0 for a missing cell, so the `number > 0` test also covers a row with no
    // items.
    connect(FTable, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const int number = specimenAt(row);
        if (number > 0 && FOpenSpecimen)
            FOpenSpecimen(number);
    });
    // Enter opens the plot too, for the keyboard.
    connect(FTable, &QTableWidget::itemActivated, this, [this](QTableWidgetItem* item) {
        // itemActivated may pass a null item; 0 then opens nothing.
        const int number = item ? specimenAt(item->row()) : 0;
        if (number > 0 && FOpenSpecimen)
            FOpenSpecimen(number);
    });

    auto* buttons = new QHBoxLayout;
    FAgain = new QPushButton(QStringLiteral("Check again"), this);
    FAgain->setToolTip(QStringLiteral("Check the data as they are now"));
    // Runs the check without showing or placing the window again.
    connect(FAgain, &QPushButton::clicked, this, &TStudyCheckF::runCheck);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(FAgain);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(900, 480);

    // Also keeps "Check again" enabled only while the core would accept the command.
    connect(&FCore, &TVekoraCore::stateChanged, this, &TStudyCheckF::followState);
}

TStudyCheckF::~TStudyCheckF() = default;

// Reads the number stored in the row's number cell, not the row index, so it stays right after
// sorting; a row out of range has no item and gives 0.
int TStudyCheckF::specimenAt(int row) const
{
    const QTableWidgetItem* item = FTable->item(row, ColNumber);
    return item ? static_cast<int>(item->data(Qt::UserRole).toDouble()) : 0;
}

void TStudyCheckF::showCheck()
{
    // Placement is loaded on the first show only; later shows keep where the user left the window.
    if (!FPlaced) {
        FPlaced = true;
        LoadWindowPlacement(*this, FCore.settings(), kPlacementKey);
        FitToScreen(*this);
    }
    show();
    raise();
    activateWindow();
    runCheck();
}

// The generations are taken before the check is asked for, so followState can tell whether the
// check it finds belongs to them.
void TStudyCheckF::runCheck()
{
    const TWorkspace& ws = FCore.workspace();
    FCheckedData = ws.data().generation();
    FCheckedRef = ws.reference().configGeneration();
    FWaiting = true;
    // Any outcome but Running means the check is already over, so its result is taken now; a
    // running check is picked up by a later followState.
    if (FCore.CheckStudyClick() != TOutcome::Running)
        followState();
}

void TStudyCheckF::followState()
{
    const TWorkspace& ws = FCore.workspace();
    // Updated even while busy, before the early return.
    FAgain->setEnabled(FCore.view().usable(TCommand::CheckStudy));
    if (FCore.busy())
        return;
    if (FWaiting) {
        // the check asked for has ended: its table, or none when it failed
        FWaiting = false;
        const TStudyCheck* check = ws.StudyCheck();
        // A check made for another data generation, or none at all, leaves FCheck empty; fill then
        // shows "could not be checked" when data are present.
        FCheck = check && ws.studyCheckOf() == FCheckedData ? *check : TStudyCheck {};
        fill();
        return;
    }
    // Nothing changed since the last check was asked for.
    if (ws.data().generation() == FCheckedData && ws.reference().configGeneration() == FCheckedRef)
        return;
    // With no data the generations are recorded too, so the same empty state is not handled again.
    if (!ws.data().loaded()) {
        FCheckedData = ws.data().generation();
        FCheckedRef = ws.reference().configGeneration();
        FCheck = {};
        fill();
    } else if (isVisible()) {
        // after the action that changed them has ended
        QTimer::singleShot(0, this, [this] {
            const TWorkspace& now = FCore.workspace();
            if (!FCore.busy() && now.data().loaded()
                && (now.data().generation() != FCheckedData || now.reference().configGeneration() != FCheckedRef))
                runCheck();
        });
    }
}

void TStudyCheckF::fill()
{
    // With sorting on, each setItem could re-sort the table and move rows still being filled, so
    // sorting is off until all cells are set.
    FTable->setSortingEnabled(false);
    FTable->clearContents();
    FTable->setRowCount(static_cast<int>(FCheck.Rows.size()));
    int outliers = 0;
    const char decimal = FCore.decimalChar();
    for (int r = 0; r < static_cast<int>(FCheck.Rows.size()); ++r) {
        const TCheckRow& row = FCheck.Rows[static_cast<size_t>(r)];
        outliers += row.Outlier ? 1 : 0;
        // A missing size gets empty text and a NaN key, so it sorts after every size. The key is
        // the area: 1200 x 800 sorts as 960000.
        const bool sized = row.PhotoWidth > 0 && row.PhotoHeight > 0;
        QTableWidgetItem* items[kColumns] = {
            new TNumberItem(QString::number(row.Number), row.Number),
            new QTableWidgetItem(ToQString(row.ID)),
            new QTableWidgetItem(ToQString(row.Photograph)),
            new TNumberItem(sized ? QStringLiteral("%1 x %2").arg(row.PhotoWidth).arg(row.PhotoHeight) : QString(),
                sized ? double(row.PhotoWidth) * row.PhotoHeight : std::nan("")),
            new TNumberItem(ToQString(FormatFixed(row.Csize, 0, 2, decimal)), row.Csize),
            new TNumberItem(std::isnan(row.Distance) ? QString() : ToQString(FormatFixed(row.Distance, 0, 4, decimal)),
                row.Distance),
            new QTableWidgetItem(row.Outlier ? QStringLiteral("outlier") : QString()),
            new QTableWidgetItem(joined(row, false)),
            new QTableWidgetItem(joined(row, true)),
        };
        for (int c : {ColNumber, ColSize, ColCsize, ColDistance})
            items[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The tooltip gives one reason per line.
        items[ColReasons]->setToolTip(joined(row, true).replace(QStringLiteral("; "), QStringLiteral("\n")));
        // An outlier marks its distance and outlier cells, a flagged row its number and flags
        // cells; a row may get both.
        if (row.Outlier)
            for (int c : {ColDistance, ColOutlier}) {
                items[c]->setBackground(kOutlierBack);
                items[c]->setForeground(kMarkText);
            }
        if (!row.Flags.empty())
            for (int c : {ColNumber, ColFlags}) {
                items[c]->setBackground(kFlagBack);
                items[c]->setForeground(kMarkText);
            }
        // The table takes ownership of the items.
        for (int c = 0; c < kColumns; ++c)
            FTable->setItem(r, c, items[c]);
    }
    // Turning sorting on sorts at once by the current indicator: the number column at first, or
    // the user's choice.
    FTable->setSortingEnabled(true);
    FTable->resizeColumnsToContents();
    // Long photograph names and flag lists are capped at 220 pixels; narrower columns keep their
    // width.
    for (int c : {ColPhoto, ColFlags})
        FTable->setColumnWidth(c, std::min(FTable->columnWidth(c), 220));

    const TWorkspace& ws = FCore.workspace();
    if (FCheck.Rows.empty()) {
        // Data that exist but gave no rows mean the check failed; null data mean nothing is
        // loaded.
        FSummary->setText(ws.data().Data() ? QStringLiteral("The study could not be checked.")
                                           : QStringLiteral("No specimens are loaded."));
        return;
    }
    const int n = static_cast<int>(FCheck.Rows.size());
    const int flagged = FCheck.FlaggedCount();
    QString text = QStringLiteral("%1 specimens, %2 flagged, %3 %4")
                       .arg(n)
                       .arg(flagged)
                       .arg(outliers)
                       .arg(outliers == 1 ? QStringLiteral("outlier") : QStringLiteral("outliers"));
    // A NaN limit leaves out the limit clause, e.g. "12 specimens, 2 flagged, 1 outlier.
    // Double-click a specimen to plot it."
    if (!std::isnan(FCheck.OutlierLimit))
        text += QStringLiteral(" (Procrustes distance beyond %1: the median %2 plus three scaled median absolute "
                               "deviations)")
                    .arg(ToQString(FormatFixed(FCheck.OutlierLimit, 0, 4, decimal)),
                        ToQString(FormatFixed(FCheck.MedianDistance, 0, 4, decimal)));
    text += QStringLiteral(". Double-click a specimen to plot it.");
    FSummary->setText(text);
}

void TStudyCheckF::closeEvent(QCloseEvent* event)
{
    SaveWindowPlacement(*this, FCore.settings(), kPlacementKey);
    QWidget::closeEvent(event);
}

void OpenSpecimenPlot(TPlotWindows& plots, TWindowRegistry& registry, int number)
{
    // An unusable plot action opens nothing.
    if (!plots.open(TAction::PlotData))
        return;
    // No data plot window, or one of another class, gives null and the specimen is not changed.
    if (auto* w = qobject_cast<TPlotDataF*>(registry.window(WinPlotData)))
        w->showSpecimen(number);
}

} // namespace vek
