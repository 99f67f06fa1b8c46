#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QProgressBar;
class QPushButton;

namespace vek {

class TElidedLabel;

// What a long step shows while it runs: the green gauge, above it what runs
// and how far it is ("Unwarping 23 of 60") with the time left once it can be
// estimated, and beside it a Stop button (Esc too). Hidden while nothing runs.
class TProgressPanel : public QWidget {
    Q_OBJECT

public:
    explicit TProgressPanel(QWidget* parent = nullptr);

    QProgressBar* gauge() const { return FGauge; }
    TElidedLabel* textLabel() const { return FLabel; }
    QPushButton* stopButton() const { return FStop; }

    // What runs, shown until the step says more (the caption of the action).
    void setActivity(const QString& what);
    // A step starts (the clock of the estimate with it) or ends.
    void setRunning(bool running);
    void setPercent(int percent);
    void setText(const QString& text);

    // "about 40 s left" for a step at `percentNow` after `elapsedMs` since it
    // was at `percentFrom`; empty until a few seconds and a few percent give
    // an estimate worth showing.
    static QString TimeLeftText(qint64 elapsedMs, int percentFrom, int percentNow);

signals:
    // The user asked the step to stop (the button or Esc).
    void stopClicked();

private:
    // The Stop button or Esc: the step is asked to stop, once.
    void stop();
    void refresh();

    QProgressBar* FGauge = nullptr;
    TElidedLabel* FLabel = nullptr;
    QPushButton* FStop = nullptr;
    QElapsedTimer FClock;
    int FFrom = 0; // the percent at which the clock started
    int FPercent = 0;
    QString FActivity;
    QString FText;
};

} // namespace vek
