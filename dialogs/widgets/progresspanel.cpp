#include "dialogs/widgets/progresspanel.h"

#include "dialogs/widgets/elidedlabel.h"

#include <QGridLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace vek {

namespace {
// An estimate shows only after this long and this much of the step.
constexpr qint64 kFirstEstimateMs = 3000;
constexpr int kFirstEstimatePercent = 3;
} // namespace

TProgressPanel::TProgressPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressPanel"));
    // the text above the gauge, with the room of the whole panel
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    FLabel = new TElidedLabel(QString(), Qt::ElideRight, this);
    FLabel->setObjectName(QStringLiteral("ProgressText"));
    FGauge = new QProgressBar(this);
    FGauge->setObjectName(QStringLiteral("Gauge"));
    FGauge->setRange(0, 100);
    FGauge->setTextVisible(false);
    FGauge->setMinimumWidth(80);
    FStop = new QPushButton(QStringLiteral("Stop"), this);
    FStop->setObjectName(QStringLiteral("StopButton"));
    FStop->setToolTip(QStringLiteral("Stop the running step (Esc); the workspace stays as it was before it"));
    grid->addWidget(FLabel, 0, 0, 1, 2);
    grid->addWidget(FGauge, 1, 0);
    grid->addWidget(FStop, 1, 1);
    grid->setColumnStretch(0, 1);
    FGauge->setVisible(false);
    connect(FStop, &QPushButton::clicked, this, &TProgressPanel::stop);
    // Esc anywhere in the window, while the panel shows; at once, where the
    // button's own shortcut would wait for its click to be animated
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &TProgressPanel::stop);
    setVisible(false);
}

void TProgressPanel::stop()
{
    if (!FStop->isEnabled())
        return;
    FStop->setEnabled(false); // heard: the step ends at its next point of return
    FText = QStringLiteral("Stopping ...");
    refresh();
    emit stopClicked();
}

void TProgressPanel::setActivity(const QString& what)
{
    FActivity = what;
    refresh();
}

void TProgressPanel::setRunning(bool running)
{
    if (running) {
        FClock.start();
        FFrom = FPercent = 0;
        FText.clear();
        FGauge->setValue(0);
        FStop->setEnabled(true);
    } else {
        FActivity.clear();
    }
    refresh();
    FGauge->setVisible(running);
    setVisible(running);
}

void TProgressPanel::setPercent(int percent)
{
    percent = std::clamp(percent, 0, 100);
    // a step of several parts starts its gauge again: so does the estimate
    if (percent < FPercent || !FClock.isValid()) {
        FClock.start();
        FFrom = percent;
    }
    FPercent = percent;
    FGauge->setValue(percent);
    refresh();
}

void TProgressPanel::setText(const QString& text)
{
    if (!FStop->isEnabled())
        return; // "Stopping ..." stays until the step has ended
    FText = text;
    refresh();
}

QString TProgressPanel::TimeLeftText(qint64 elapsedMs, int percentFrom, int percentNow)
{
    const int done = percentNow - percentFrom;
    if (elapsedMs < kFirstEstimateMs || done < kFirstEstimatePercent || percentNow >= 100)
        return QString();
    const double left = elapsedMs / 1000.0 * (100 - percentNow) / done;
    if (left < 60) {
        const int s = std::max(5, static_cast<int>(std::ceil(left / 5)) * 5); // steps of 5 s
        return s >= 60 ? QStringLiteral("about 1 min left") : QStringLiteral("about %1 s left").arg(s);
    }
    const int tens = static_cast<int>(std::ceil(left / 10)); // steps of 10 s
    const int minutes = tens / 6;
    if (minutes >= 60)
        return QStringLiteral("about %1 h %2 min left").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    if (tens % 6 == 0)
        return QStringLiteral("about %1 min left").arg(minutes);
    return QStringLiteral("about %1 min %2 s left").arg(minutes).arg(tens % 6 * 10);
}

void TProgressPanel::refresh()
{
    QString text = FText.isEmpty() ? FActivity : FText;
    if (FStop->isEnabled()) {
        const QString left = TimeLeftText(FClock.isValid() ? FClock.elapsed() : 0, FFrom, FPercent);
        if (!left.isEmpty())
            text = text.isEmpty() ? left : text + QStringLiteral(" (") + left + QLatin1Char(')');
    }
    if (text != FLabel->text()) {
        FLabel->setText(text);
        FLabel->setToolTip(text);
    }
}

} // namespace vek
