/*
 * Implements the shape-variation window: a scores plot of the current principal-component analysis
 * fills the view, with combo boxes for its two axes, and a lower panel holds a slider that moves a
 * shape along one component and previews it with a deformation grid. When the average image
 * exists, the preview also shows it warped to that shape: a reduced morph is drawn at once on each
 * change, and after the slider rests or is released a full-size morph is computed on the global
 * thread pool. The full image is shown only while its key (image, reference and shape generations,
 * component and slider value) still matches the current one. Component lists are rebuilt only when
 * the shapes or reference generation changes. Mouse events on the view highlight the specimen
 * under the cursor with a tooltip, and a click opens it.
 */
#include "plot/widgets/plotshape.h"

#include "app/shaperesults.h"
#include "app/vekoracore.h"
#include "dialogs/widgets/useractions.h"
#include "fileio/pcafiles.h"
#include "imaging/morph.h"
#include "model/numfmt.h"
#include "model/specimen.h"
#include "numerics/shapevariation.h"
#include "plot/deformationgrid.h"
#include "plot/widgets/imageview.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QSignalBlocker>
#include <QSlider>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace vek {

namespace {

// The slider moves in tenths of a standard deviation, from -3 to +3.
constexpr int kStepsPerSd = 10;
// The slider's integer range is therefore -30 to 30, with 10 steps to one standard deviation.
constexpr int kSliderSds = 3;
// How long the slider rests before the full image is made.
constexpr int kSettleMs = 120;
// The reduced image the slider shows while it moves fits this many pixels.
constexpr int kPreviewSide = 400;

// Converts library strings, read as UTF-8, to Qt text.
QString text(const std::string& s) { return QString::fromUtf8(s.c_str()); }

QString sdsText(double sds, char decimal)
{
    // Only positive values get a "+" prefix; zero is shown without a sign.
    return (sds > 0 ? QStringLiteral("+") : QString()) + text(FormatFixed(sds, 0, 1, decimal)) + QStringLiteral(" SD");
}

} // namespace

// The preview under the slider: shows its canvas and asks for a new one when
// it is resized.
class TShapePreviewView : public QWidget {
public:
    // The callback runs on every resize, so the owner can paint a canvas that fits the new size.
    explicit TShapePreviewView(std::function<void()> resized, QWidget* parent)
        : QWidget(parent), FResized(std::move(resized))
    {
        setObjectName(QStringLiteral("ShapePreview"));
        setMinimumHeight(180);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void setCanvas(QImage canvas)
    {
        FCanvas = std::move(canvas);
        update();
    }
    const QImage& canvas() const { return FCanvas; }
    QSize sizeHint() const override { return {640, 260}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The canvas is drawn unscaled at the top-left corner; nothing is drawn until a canvas has
        // been set.
        if (!FCanvas.isNull())
            p.drawImage(QPoint(0, 0), FCanvas);
    }
    void resizeEvent(QResizeEvent*) override
    {
        // An empty callback is skipped.
        if (FResized)
            FResized();
    }

private:
    std::function<void()> FResized;
    QImage FCanvas;
};

const TPlotWindowSpec TShapeVariationF::Spec
    = {"ShapeVariationF", "Shape variation", 16, TPlotOptionsKind::ShapeVariation, WinShapeVariation, false, true};

// The grid is created here, so updatePreview can always dereference it.
TShapeVariationF::TShapeVariationF(TPlotWindowEnv env, QWidget* parent)
    : TPlotWindow(Spec, std::move(env), parent), FGrid(std::make_unique<TDeformationGrid>())
{
    using C = TPlotCommand;
    buildMenus({
        {"&File",
            {
                {"Groups ...", "Read the groups of the specimens from a CSV file (ID or number, group)", C::Own,
                    [this] { GroupsClick(); }, "GroupsMenu"},
                PlotMenuSeparator(),
                {"Save scores ...", "Save the scores of every specimen as a CSV file", C::Own,
                    [this] { SaveScoresClick(); }, "SaveScoresMenu"},
                {"Save variance table ...", "Save the variance of every component as a CSV file", C::Own,
                    [this] { SaveVarianceClick(); }, "SaveVarianceMenu"},
                {"Save shapes ...", "Save the configurations at the ends of every component as a landmark file", C::Own,
                    [this] { SaveShapesClick(); }, "SaveShapesMenu"},
                {"Save end images ...", "Save the average image warped to both ends of the slider's component", C::Own,
                    [this] { SaveEndImagesClick(); }, "SaveEndImagesMenu"},
                {"Save morph GIF ...", "Save the average image morphed along the slider's component as an animation",
                    C::Own, [this] { SaveMorphClick(); }, "SaveMorphMenu"},
                {"Save group images ...",
                    "Save the average of each group's unwarped images and the average image warped to its mean shape",
                    C::Own, [this] { SaveGroupImagesClick(); }, "SaveGroupImagesMenu"},
                PlotMenuSeparator(),
                {"Save image ...", nullptr, C::SaveImage},
                {"Print image ...", nullptr, C::PrintImage},
                PlotMenuSeparator(),
                {"View report", nullptr, C::ViewReport},
                PlotMenuSeparator(),
                {"E&xit", nullptr, C::Exit},
            }},
        {"Edit", {{"Copy as BMP", nullptr, C::CopyImage}}},
        {"Options",
            {
                {"Options...", nullptr, C::Options},
                {"Defaults", nullptr, C::Defaults},
            }},
        {"Help",
            {
                {"Contents", nullptr, C::HelpContents},
                PlotMenuSeparator(),
                {"About...", nullptr, C::About},
            }},
    });
    // Pairs each of the window's own menu actions with the command whose usability enables it;
    // updateCommands walks this list, and three of the items share PcaTables.
    for (const auto& [name, command] :
        {std::pair {"GroupsMenu", TCommand::OpenGroups}, std::pair {"SaveScoresMenu", TCommand::PcaTables},
            std::pair {"SaveVarianceMenu", TCommand::PcaTables}, std::pair {"SaveShapesMenu", TCommand::PcaTables},
            std::pair {"SaveEndImagesMenu", TCommand::PcaImages}, std::pair {"SaveMorphMenu", TCommand::PcaImages},
            std::pair {"SaveGroupImagesMenu", TCommand::GroupImages}})
        FOwnCommands.emplace_back(menuAction(QLatin1String(name)), command);

    // The axes, in the control panel.
    auto axis = [this](const char* name, const char* tip) {
        // Any change of axis clears the hover highlight, since the dot under the cursor moves, and
        // repaints the scores plot.
        auto* box = new QComboBox(controlPanel());
        box->setObjectName(QLatin1String(name));
        box->setToolTip(QLatin1String(tip));
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            FHighlight = -1;
            redraw();
        });
        return box;
    };
    FXAxis = axis("XAxisBox", "Component on the horizontal axis");
    FYAxis = axis("YAxisBox", "Component on the vertical axis");
    // placePanelControls finds these labels again by their object names, so the names must stay as
    // they are.
    for (auto [label, box] : {std::pair {"X:", FXAxis}, std::pair {"Y:", FYAxis}}) {
        auto* l = new QLabel(QLatin1String(label), controlPanel());
        l->setObjectName(QLatin1String(label[0] == 'X' ? "XAxisLabel" : "YAxisLabel"));
        l->setBuddy(box);
    }
    // The panel has no layout of its own: its resize events reach eventFilter, which places the
    // boxes by hand.
    controlPanel()->installEventFilter(this);

    // The slider and its preview, between the view and the panel.
    FLower = new QWidget(this);
    FLower->setObjectName(QStringLiteral("SliderPanel"));
    auto* column = new QVBoxLayout(FLower);
    column->setContentsMargins(8, 4, 8, 0);
    auto* row = new QHBoxLayout;
    auto* componentLabel = new QLabel(QStringLiteral("Component:"), FLower);
    FComponent = new QComboBox(FLower);
    FComponent->setObjectName(QStringLiteral("ComponentBox"));
    FComponent->setToolTip(QStringLiteral("The component the slider moves along"));
    FComponent->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    componentLabel->setBuddy(FComponent);
    FSlider = new QSlider(Qt::Horizontal, FLower);
    FSlider->setObjectName(QStringLiteral("SdSlider"));
    FSlider->setToolTip(QStringLiteral("Standard deviations along the component"));
    // Page step 5 is half a standard deviation and the ticks mark each whole one, for seven ticks
    // from -3 to +3.
    FSlider->setRange(-kSliderSds * kStepsPerSd, kSliderSds * kStepsPerSd);
    FSlider->setPageStep(kStepsPerSd / 2);
    FSlider->setTickPosition(QSlider::TicksBelow);
    FSlider->setTickInterval(kStepsPerSd);
    FSdLabel = new QLabel(FLower);
    FSdLabel->setObjectName(QStringLiteral("SdLabel"));
    // Fits the widest text the label can show, so its width stays fixed as the value changes.
    FSdLabel->setMinimumWidth(FSdLabel->fontMetrics().horizontalAdvance(QStringLiteral("+3.0 SD")) + 8);
    row->addWidget(componentLabel);
    row->addWidget(FComponent);
    row->addSpacing(12);
    row->addWidget(new QLabel(sdsText(-kSliderSds, core().decimalChar()), FLower));
    row->addWidget(FSlider, 1);
    row->addWidget(new QLabel(sdsText(kSliderSds, core().decimalChar()), FLower));
    row->addSpacing(8);
    row->addWidget(FSdLabel);
    column->addLayout(row);
    // The preview asks for a new canvas whenever it is resized, because the canvas is painted at
    // the preview's size.
    FPreview = new TShapePreviewView([this] { updatePreview(); }, FLower);
    column->addWidget(FPreview, 1);
    addBelowView(FLower, 1);

    FSettle = new QTimer(this);
    FSettle->setSingleShot(true);
    FSettle->setInterval(kSettleMs);
    // While the slider is held the timer does nothing; the end of a drag is handled by
    // sliderReleased instead.
    connect(FSettle, &QTimer::timeout, this, [this] {
        if (!FSlider->isSliderDown())
            startFullMorph();
    });
    // Each value shows the reduced preview at once and restarts the timer, so the full morph
    // starts only after kSettleMs without a change.
    connect(FSlider, &QSlider::valueChanged, this, [this] {
        updatePreview();
        FSettle->start();
    });
    connect(FSlider, &QSlider::sliderReleased, this, &TShapeVariationF::startFullMorph);
    connect(FComponent, &QComboBox::currentIndexChanged, this, [this] {
        updatePreview();
        FSettle->start();
    });
    // When the worker finishes, morphFinished takes its result.
    connect(&FWatcher, &QFutureWatcher<QImage>::finished, this, &TShapeVariationF::morphFinished);
    // After the base has painted the view for the new state: the preview
    // follows the images and the analysis too.
    connect(&core(), &TVekoraCore::stateChanged, this, [this] {
        // fillComponents returns at once unless the shapes or reference generation has changed, so
        // this is cheap on most state changes.
        fillComponents();
        updatePreview();
    });

    // Mouse tracking sends MouseMove without a button pressed, which hovering needs; the view's
    // own tooltip is kept so hover can restore it.
    view()->setMouseTracking(true);
    FViewTip = view()->toolTip();
    resize(860, 780);
    placePanelControls();
    updateCommands();
}

TShapeVariationF::~TShapeVariationF() = default;

const TShapeVariationOptions* TShapeVariationF::shapeOptions() const
{
    // Null when there is no option set or when it is not the shape-variation kind; every caller
    // checks for that.
    return dynamic_cast<const TShapeVariationOptions*>(options());
}

void TShapeVariationF::analyse()
{
    const TWorkspace& ws = core().workspace();
    // Starts the analysis only when the core is idle, no analysis is current, nothing refuses one
    // and the command is usable.
    if (!core().busy() && !CurrentShapeVariation(ws) && ShapeVariationRefusal(ws).empty()
        && core().view().usable(TCommand::ShapeVariation))
        core().ShapeVariationActionExecute();
}

// Combo indices count from 0 and components from 1; an empty box (index -1) still gives component
// 1.
int TShapeVariationF::xComponent() const { return std::max(FXAxis->currentIndex(), 0) + 1; }

int TShapeVariationF::yComponent() const
{
    const TShapeVariation* pca = CurrentShapeVariation(core().workspace());
    // 0 stands for no vertical component: there is no analysis or it has fewer than two
    // components.
    return pca && pca->Components() >= 2 ? std::max(FYAxis->currentIndex(), 0) + 1 : 0;
}

int TShapeVariationF::sliderComponent() const { return std::max(FComponent->currentIndex(), 0) + 1; }

void TShapeVariationF::setAxes(int x, int y)
{
    if (x >= 1 && x <= FXAxis->count())
        FXAxis->setCurrentIndex(x - 1);
    // The vertical axis is set only while its box is enabled, that is, with at least two
    // components.
    if (y >= 1 && y <= FYAxis->count() && FYAxis->isEnabled())
        FYAxis->setCurrentIndex(y - 1);
}

void TShapeVariationF::setSliderComponent(int component)
{
    if (component >= 1 && component <= FComponent->count())
        FComponent->setCurrentIndex(component - 1);
}

// A slider value of 15 gives 1.5 standard deviations.
double TShapeVariationF::sliderSds() const { return static_cast<double>(FSlider->value()) / kStepsPerSd; }

const QImage& TShapeVariationF::previewCanvas() const { return FPreview->canvas(); }

TScoresPlot TShapeVariationF::scoresPlot() const
{
    TScoresPlot plot;
    plot.Decimal = core().decimalChar();
    plot.Pca = CurrentShapeVariation(core().workspace());
    plot.XComponent = xComponent();
    plot.YComponent = yComponent();
    plot.Groups = plot.Pca ? core().workspace().shapes().Groups() : nullptr;
    plot.Highlight = FHighlight;
    return plot;
}

void TShapeVariationF::fillComponents()
{
    const TWorkspace& ws = core().workspace();
    // The image generation is left out of this pair: the component lists depend only on the shapes
    // and the reference configuration.
    const std::pair of {ws.shapes().generation(), ws.reference().configGeneration()};
    if (of == FComponentsOf)
        return;
    FComponentsOf = of;
    FHighlight = -1;
    const TShapeVariation* pca = CurrentShapeVariation(ws);
    // The indices are saved before the boxes are cleared, so the choices survive the rebuild.
    const int x = FXAxis->currentIndex(), y = FYAxis->currentIndex(), c = FComponent->currentIndex();
    // The blockers keep clear and addItem from firing the index handlers (redraw, preview) for
    // every item; the preview is brought up to date once at the end.
    const QSignalBlocker bx(FXAxis), by(FYAxis), bc(FComponent);
    for (QComboBox* box : {FXAxis, FYAxis, FComponent})
        box->clear();
    const int n = pca ? pca->Components() : 0;
    // Every box gets the same list, one item per component with its percentage to one decimal.
    for (int j = 1; j <= n; ++j) {
        const QString item
            = QStringLiteral("PC%1 (%2%)")
                  .arg(j)
                  .arg(text(FormatFixed(pca->Percent[static_cast<size_t>(j - 1)], 0, 1, core().decimalChar())));
        for (QComboBox* box : {FXAxis, FYAxis, FComponent})
            box->addItem(item);
    }
    // The choices stay while the analysis has them: a groups file read
    // changes nothing of them.
    FXAxis->setCurrentIndex(x >= 0 && x < n ? x : 0);
    // The vertical axis defaults to the second component; with one component this gives index 0,
    // and with none it gives -1, which leaves the box empty.
    FYAxis->setCurrentIndex(y >= 0 && y < n ? y : std::min(1, n - 1));
    FComponent->setCurrentIndex(c >= 0 && c < n ? c : 0);
    FYAxis->setEnabled(n >= 2);
    FXAxis->setEnabled(n >= 1);
    // The slider panel is usable only when there is at least one component.
    FLower->setEnabled(n >= 1);
    placePanelControls();
    updatePreview();
}

std::optional<TPlotCanvas> TShapeVariationF::paint()
{
    // The lists are brought up to date first, so the axes match the analysis being drawn.
    fillComponents();
    const TWorkspace& ws = core().workspace();
    const TShapeVariationOptions* o = shapeOptions();
    if (!o)
        return TPlotCanvas {};
    if (!CurrentShapeVariation(ws)) {
        const std::string refusal = ShapeVariationRefusal(ws);
        // A refusal from the analysis comes first, then the busy notice, then the general hint;
        // line breaks become spaces so the message fits one line.
        QString line = !refusal.empty() ? text(refusal)
            : core().busy()             ? QStringLiteral("Working out the shape variation ...")
                                        : QStringLiteral("No shape variation: it needs the specimens after \"GPA\".");
        return TPlotCanvas {QImage(), line.replace(QLatin1Char('\n'), QLatin1Char(' '))};
    }
    return TPlotCanvas {
        PaintScoresPlot(scoresPlot(), *o, view()->size().expandedTo({1, 1}), ColorFromSetting(o->BackgroundColor)), {}};
}

TShapeVariationF::TFullKey TShapeVariationF::currentKey() const
{
    const TWorkspace& ws = core().workspace();
    // Any change in these five values means a stored full morph no longer fits; the slider value
    // is kept in raw steps, not standard deviations.
    return {ws.images().generation(), ws.reference().configGeneration(), ws.shapes().generation(), sliderComponent(),
        FSlider->value()};
}

void TShapeVariationF::updatePreview()
{
    const TWorkspace& ws = core().workspace();
    const TShapeVariation* pca = CurrentShapeVariation(ws);
    const TShapeVariationOptions* o = shapeOptions();
    const TSpecimen* consensus = ws.reference().RefConfig();
    FSdLabel->setText(sdsText(sliderSds(), core().decimalChar()));
    const QColor background = o ? ColorFromSetting(o->BackgroundColor) : palette().color(QPalette::Window);
    // Without an analysis, options or consensus, or with a slider component beyond the analysis,
    // the preview is a blank of the background colour.
    if (!pca || !o || !consensus || sliderComponent() > pca->Components()) {
        FMorphShown = TMorphShown::None;
        QImage blank(FPreview->size().expandedTo({1, 1}), QImage::Format_RGB32);
        blank.fill(background);
        FPreview->setCanvas(blank);
        return;
    }
    const int j = sliderComponent();
    // The shape at the slider's position along component j, placed in the consensus frame so the
    // grid and the morph can compare it with the consensus.
    const auto shape = ShapeInConsensusFrame(*pca, *consensus, *ShapeAlongComponent(*pca, j, sliderSds()));
    // A grid that cannot be made (landmarks on one line) is left out.
    FGrid->Update(*consensus, *shape);
    TShapePreview preview;
    preview.Consensus = consensus;
    preview.Shape = shape.get();
    preview.Grid = FGrid.get();
    preview.Caption = QStringLiteral("PC%1 at %2").arg(j).arg(sdsText(sliderSds(), core().decimalChar()));
    if (AverageOfCurrentConsensus(ws)) {
        const TFullKey key = currentKey();
        // The reduced morph depends only on the average image and the consensus, so it is rebuilt
        // only when their generations change, not on each slider step.
        const std::pair source {key.images, key.reference};
        if (!FMorph || FMorphSourceOf != source) {
            FMorph = std::make_unique<TMorphPreview>(*ws.images().AverageBitmap(), *consensus, kPreviewSide);
            FMorphSourceOf = source;
        }
        // A full image is reused only when every part of its key matches; otherwise the reduced
        // frame is shown while the full one is pending.
        if (!FFull.isNull() && FFullKey == key) {
            preview.Morph = FFull;
            FMorphShown = TMorphShown::Full;
        } else {
            preview.Morph = FMorph->frame(*shape);
            FMorphShown = TMorphShown::Reduced;
            // the full image follows once the slider rests
            if (FSettle && !FSlider->isSliderDown() && !(FWatcher.isRunning() && FPendingKey == key))
                FSettle->start();
        }
    } else {
        // Without the average image, both morph caches are dropped and a hint is shown instead.
        FMorph.reset();
        FFull = QImage();
        FMorphShown = TMorphShown::None;
        preview.Message = QStringLiteral("The average image warped to this shape shows here once \"Unwarp\" and "
                                         "\"Average\" have made it.");
    }
    // The device pixel ratio lets the preview paint sharply on high-density screens.
    FPreview->setCanvas(PaintShapePreview(preview, *o, FPreview->size(), background, FPreview->devicePixelRatioF()));
}

void TShapeVariationF::startFullMorph()
{
    const TWorkspace& ws = core().workspace();
    const TShapeVariation* pca = CurrentShapeVariation(ws);
    // The same conditions as the morph branch of updatePreview: without them there is nothing to
    // warp.
    if (!pca || !AverageOfCurrentConsensus(ws) || sliderComponent() > pca->Components())
        return;
    const TFullKey key = currentKey();
    // Nothing to do when the full image for this key is shown already or is being computed.
    if ((!FFull.isNull() && FFullKey == key) || (FWatcher.isRunning() && FPendingKey == key))
        return;
    // Recorded before the worker starts; morphFinished stores the result under this key.
    FPendingKey = key;
    // The worker has copies of its own: the window may go, and the workspace
    // change, while it runs.
    const QImage average = *ws.images().AverageBitmap();
    // The consensus is copied into a shared pointer, so the worker holds it for as long as it
    // runs.
    std::shared_ptr<const TSpecimen> consensus;
    {
        std::unique_ptr<TSpecimen> copy;
        ws.reference().RefConfig()->CopyTo(copy);
        consensus = std::move(copy);
    }
    std::shared_ptr<const TSpecimen> shape
        = ShapeInConsensusFrame(*pca, *consensus, *ShapeAlongComponent(*pca, key.component, sliderSds()));
    // The promise is shared with the worker, and its future is given to the watcher before the
    // work starts.
    auto promise = std::make_shared<QPromise<QImage>>();
    FWatcher.setFuture(promise->future());
    promise->start();
    // Everything is captured by value, so the worker touches neither the window nor the workspace.
    QThreadPool::globalInstance()->start([promise, average, consensus, shape] {
        try {
            // When MorphImage throws, no result is added, but finish still runs, so the watcher's
            // finished signal still fires.
            promise->addResult(MorphImage(average, *consensus, *shape));
        } catch (...) {
            // none: the reduced frame stays
        }
        promise->finish();
    });
}

void TShapeVariationF::morphFinished()
{
    const QFuture<QImage> done = FWatcher.future();
    // With no result, FFull keeps its earlier image.
    if (done.resultCount() > 0) {
        FFull = done.result();
        // The slider may have moved while the worker ran; updatePreview shows the image only if
        // this key is still the current one.
        FFullKey = FPendingKey;
    }
    updatePreview();
}

void TShapeVariationF::updateCommands()
{
    const TViewState& v = core().view();
    for (const auto& [a, command] : FOwnCommands)
        a->setEnabled(v.usable(command));
}

void TShapeVariationF::optionsChanged()
{
    // The options affect both the scores plot and the preview, so both are redrawn.
    redraw();
    updatePreview();
}

void TShapeVariationF::placePanelControls()
{
    QWidget* panel = controlPanel();
    // Places each label and box from the left, centred vertically in the panel, with 4 pixels
    // after a label and 14 after a box; a box is at least 110 pixels wide.
    const int h = panel->height();
    int x = 8;
    for (QComboBox* box : {FXAxis, FYAxis}) {
        auto* label
            = panel->findChild<QLabel*>(box == FXAxis ? QStringLiteral("XAxisLabel") : QStringLiteral("YAxisLabel"));
        label->adjustSize();
        label->move(x, (h - label->height()) / 2);
        x += label->width() + 4;
        const QSize size = box->sizeHint();
        box->setGeometry(x, (h - size.height()) / 2, std::max(size.width(), 110), size.height());
        x += box->width() + 14;
    }
}

int TShapeVariationF::specimenAt(QPoint viewPoint) const
{
    const TShapeVariationOptions* o = shapeOptions();
    // -1 means no specimen: no options, no painted image or no analysis.
    if (!o || view()->image().isNull() || !CurrentShapeVariation(core().workspace()))
        return -1;
    // The point is mapped from the view into the image's coordinates before the hit test.
    return ScoresPlotSpecimenAt(scoresPlot(), *o, view()->image().size(), view()->mapToImage(QPointF(viewPoint)));
}

void TShapeVariationF::hover(int specimen)
{
    // Moving within the same dot, or staying off the dots, changes nothing and causes no repaint.
    if (specimen == FHighlight)
        return;
    FHighlight = specimen;
    QString tip;
    const TdataList* specimens = core().workspace().data().Data();
    // The specimen is an index from 0; the tooltip shows its number from 1 and its ID when there
    // is one.
    if (specimens && specimen >= 0 && specimen < specimens->Count()) {
        // the ID without the blanks a file may leave around it
        const QString id = text((*specimens)[specimen].ID()).trimmed();
        tip = QStringLiteral("Specimen %1").arg(specimen + 1) + (id.isEmpty() ? QString() : QStringLiteral(": ") + id);
    }
    // away from the dots, the view's own hint
    view()->setToolTip(tip.isEmpty() ? FViewTip : tip);
    // Away from a dot, a tooltip that is still showing is hidden.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(QCursor::pos(), tip, view());
    // Repaints so the plot shows the new highlight.
    redraw();
}

bool TShapeVariationF::eventFilter(QObject* watched, QEvent* event)
{
    // The panel's controls are placed again whenever the panel is resized.
    if (watched == controlPanel() && event->type() == QEvent::Resize)
        placePanelControls();
    if (watched == view()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            hover(specimenAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Leave:
            hover(-1);
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                FPressed = true;
                FPressedAt = static_cast<QMouseEvent*>(event)->position().toPoint();
            }
            break;
        case QEvent::MouseButtonRelease: {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // a click, not the end of a drag
            if (FPressed && (at - FPressedAt).manhattanLength() <= 3) {
                // The specimen is passed on numbered from 1; the click does nothing when no
                // handler is set or no dot is under the cursor.
                const int specimen = specimenAt(at);
                if (specimen >= 0 && FOpenSpecimen)
                    FOpenSpecimen(specimen + 1);
            }
            FPressed = false;
            break;
        }
        default:
            break;
        }
    }
    // Events are only watched here: each one is passed on to the base.
    return TPlotWindow::eventFilter(watched, event);
}

void TShapeVariationF::GroupsClick() { actions().OpenGroups(); }
void TShapeVariationF::SaveScoresClick() { actions().SavePcaScores(); }
void TShapeVariationF::SaveVarianceClick() { actions().SavePcaVariance(); }

void TShapeVariationF::SaveShapesClick()
{
    // The distance to the ends of every component comes from the options, in standard deviations.
    if (const TShapeVariationOptions* o = shapeOptions())
        actions().SavePcaShapes(o->EndSds);
}

void TShapeVariationF::SaveEndImagesClick()
{
    if (const TShapeVariationOptions* o = shapeOptions())
        actions().SavePcaEndImages(sliderComponent(), o->EndSds);
}

void TShapeVariationF::SaveMorphClick()
{
    // The animation runs along the slider's component, to the ends and with the number of frames
    // set in the options.
    if (const TShapeVariationOptions* o = shapeOptions())
        actions().SavePcaMorph(sliderComponent(), o->EndSds, o->Frames);
}

void TShapeVariationF::SaveGroupImagesClick() { actions().SaveGroupImages(); }

} // namespace vek
