#pragma once

#include "numerics/studycheck.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vek {

class TPlotWindows;
class TVekoraCore;
class TWindowRegistry;

// "Check study ...": the study check of the data as a table, one row per
// specimen (number, ID, photograph and its size, centroid size, Procrustes
// distance to the consensus, outlier mark, flags and their reasons),
// sortable by any column. Outliers and flagged specimens are marked; a
// double click on a row opens the specimen plot at that specimen. The
// check runs through the core when the window is asked for, and again while
// it is shown whenever other data or another consensus are in the
// workspace; with no data the table is empty.
class TStudyCheckF : public QWidget {
    Q_OBJECT

public:
    // `openSpecimen` opens the specimen plot at a specimen's number.
    TStudyCheckF(TVekoraCore& core, std::function<void(int)> openSpecimen, QWidget* parent = nullptr);
    ~TStudyCheckF() override;

    // Shows the window and runs the check.
    void showCheck();
    // Runs the check on the workspace as it is now and fills the table.
    void runCheck();

    QTableWidget* table() const { return FTable; }
    QLabel* summary() const { return FSummary; }
    const TStudyCheck& check() const { return FCheck; }
    // The number of the specimen a row shows (the table may be sorted).
    int specimenAt(int row) const;

    enum TColumn { ColNumber, ColID, ColPhoto, ColSize, ColCsize, ColDistance, ColOutlier, ColFlags, ColReasons };
    static constexpr int kColumns = 9;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fill();
    // Other data or another consensus than those checked: checks again
    // while shown, clears the table when the data are gone.
    void followState();

    TVekoraCore& FCore;
    std::function<void(int)> FOpenSpecimen;
    TStudyCheck FCheck;
    QLabel* FSummary = nullptr;
    QTableWidget* FTable = nullptr;
    QPushButton* FAgain = nullptr;
    // The generations of the data and of the reference the last check was
    // asked for; a check runs again when they change while the window shows.
    std::uint64_t FCheckedData = 0;
    std::uint64_t FCheckedRef = 0;
    // A check runs: its table shows when it has ended.
    bool FWaiting = false;
    bool FPlaced = false;
};

// Opens (or raises) the specimen plot showing specimen `number`, from 1.
void OpenSpecimenPlot(TPlotWindows& plots, TWindowRegistry& registry, int number);

} // namespace vek
