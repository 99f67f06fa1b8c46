/*
 * Shows one image in a widget with zoom and pan, where a view point p lies over the image point (p
 * − FOrigin) / FZoom. Every change of zoom or position goes through setZoomAndOrigin, which clamps
 * the origin and repaints. FFitMode decides whether a resize or a new image refits (Shrink, Fit)
 * or keeps the user's zoom (Free). paintEvent draws only the exposed part, from the pyramid level
 * that suits the zoom in device pixels.
 */
#include "plot/widgets/imageview.h"

#include <QAction>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vek {

namespace {

constexpr double ZoomStep = 1.25; // per notch of the wheel and per key press
constexpr double MaxZoom = 64;

// The action is owned by the view and added to it, so with the window shortcut context its keys
// work anywhere in the view's top-level window.
QAction* viewAction(TImageView* view, const QString& text, QList<QKeySequence> keys)
{
    auto* action = new QAction(text, view);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    view->addAction(action);
    return action;
}

} // namespace

TImageView::TImageView(QWidget* parent) : QWidget(parent)
{
    setToolTip(tr("Scroll mouse wheel to zoom"));
    setBackgroundRole(QPalette::Window);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FFit = viewAction(this, tr("Fit to window"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    FActual = viewAction(this, tr("Actual size"), {QKeySequence(Qt::CTRL | Qt::Key_1)});
    FZoomIn = viewAction(
        this, tr("Zoom in"), {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    FZoomOut = viewAction(this, tr("Zoom out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    connect(FFit, &QAction::triggered, this, &TImageView::fitToWindow);
    connect(FActual, &QAction::triggered, this, &TImageView::actualSize);
    connect(FZoomIn, &QAction::triggered, this, &TImageView::zoomIn);
    connect(FZoomOut, &QAction::triggered, this, &TImageView::zoomOut);
}

QSize TImageView::sizeHint() const { return {400, 300}; }

void TImageView::setImage(const QImage& image)
{
    // Keeping the zoom needs a previous image: after showMessage the image is null, so the next
    // image is always refitted with Shrink.
    const bool sameSize = !FPyramid.image().isNull() && image.size() == FPyramid.image().size();
    FPyramid.setImage(image);
    FMessage.clear();
    if (!sameSize)
        FFitMode = TFit::Shrink;
    // Free keeps the zoom and reclamps the old origin against the new image; Fit and Shrink refit
    // it.
    if (FFitMode == TFit::Free)
        setZoomAndOrigin(FZoom, FOrigin);
    else
        applyFit();
    update();
}

void TImageView::showMessage(const QString& text)
{
    FPyramid.setImage(QImage());
    FMessage = text;
    update();
}

double TImageView::fitZoom() const
{
    const QImage& image = FPyramid.image();
    if (image.isNull() || width() <= 0 || height() <= 0)
        return 1;
    // A 4000 × 3000 image in a 400 × 200 view fits at min(0.1, 0.0667) = 0.0667, limited by the
    // height; with no image or a view of no size, 1 is used.
    return std::min(static_cast<double>(width()) / image.width(), static_cast<double>(height()) / image.height());
}

double TImageView::clampZoom(double zoom) const
{
    // The least zoom is an eighth of the fit zoom, or of 1 when the image is smaller than the
    // view: a fit zoom of 0.1 gives 0.0125. The upper bound is kept at least as large as the
    // lower, as std::clamp requires.
    const double least = std::min(fitZoom(), 1.0) / 8;
    if (!std::isfinite(zoom))
        return 1;
    return std::clamp(zoom, least, std::max(MaxZoom, least));
}

// Along each axis an image smaller than the view is centred; a larger one
// is kept from leaving a gap at either edge.
QPointF TImageView::clampOrigin(QPointF origin) const
{
    const QImage& image = FPyramid.image();
    const auto axis = [](double o, double shown, double view) {
        if (shown <= view)
            return (view - shown) / 2;
        // For 2000 pixels shown in a view of 800, the origin stays within [-1200, 0]; 500 pixels
        // shown in 800 always get 150.
        return std::clamp(o, view - shown, 0.0);
    };
    return {axis(origin.x(), image.width() * FZoom, width()), axis(origin.y(), image.height() * FZoom, height())};
}

void TImageView::setZoomAndOrigin(double zoom, QPointF origin)
{
    const double old = FZoom;
    FZoom = zoom;
    FOrigin = clampOrigin(origin);
    update();
    if (old != FZoom)
        emit zoomChanged(FZoom);
}

void TImageView::applyFit()
{
    double zoom = fitZoom();
    if (FFitMode == TFit::Shrink)
        zoom = std::min(zoom, 1.0);
    // Any origin serves here: a fitted image is no larger than the view, so clampOrigin centres
    // it.
    setZoomAndOrigin(zoom, {});
}

void TImageView::zoomAbout(double zoom, QPointF anchor)
{
    if (FPyramid.image().isNull())
        return;
    // The image point is read with the old zoom and origin, and the new origin puts it back under
    // the anchor. At zoom 1, origin (0, 0), anchor (200, 150) and new zoom 1.25, the origin
    // becomes (-50, -37.5) before clamping.
    const QPointF under = mapToImage(anchor);
    const double z = clampZoom(zoom);
    // Any explicit zoom leaves fitting, so later resizes keep the chosen zoom.
    FFitMode = TFit::Free;
    setZoomAndOrigin(z, anchor - under * z);
}

void TImageView::fitToWindow()
{
    FFitMode = TFit::Fit;
    applyFit();
}

void TImageView::actualSize() { zoomAbout(1, QRectF(rect()).center()); }
void TImageView::zoomIn() { zoomAbout(FZoom * ZoomStep, QRectF(rect()).center()); }
void TImageView::zoomOut() { zoomAbout(FZoom / ZoomStep, QRectF(rect()).center()); }

QPointF TImageView::mapToImage(QPointF viewPoint) const { return (viewPoint - FOrigin) / FZoom; }
QPointF TImageView::mapFromImage(QPointF imagePoint) const { return imagePoint * FZoom + FOrigin; }

void TImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const QImage& image = FPyramid.image();
    if (image.isNull()) {
        if (!FMessage.isEmpty()) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, FMessage);
        }
        return;
    }
    // Whole view pixels for the image's corner, so that 100% is a plain copy.
    const QPointF origin(std::round(FOrigin.x()), std::round(FOrigin.y()));
    const QRectF shown(origin, QSizeF(image.size()) * FZoom);
    const QRectF visible = shown & QRectF(event->rect());
    if (visible.isEmpty())
        return;
    // The visible part of the view, mapped back to image pixels.
    QRectF source((visible.topLeft() - origin) / FZoom, visible.size() / FZoom);
    // Small zooms draw from a halved copy near the size shown (in device
    // pixels), smoothed; large ones show the image's pixels as they are.
    const QImage& level = FPyramid.levelFor(FZoom * devicePixelRatioF());
    // On a screen of ratio 2, a zoom of 0.4 asks for 0.8, and the full image is used. At 0.2 it
    // asks for 0.4, and the half-size copy is used; the source rectangle is then scaled by level
    // size over image size, about 0.5, into the copy's pixels.
    if (&level != &image) {
        const double sx = static_cast<double>(level.width()) / image.width();
        const double sy = static_cast<double>(level.height()) / image.height();
        source = QRectF(source.x() * sx, source.y() * sy, source.width() * sx, source.height() * sy);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, FZoom * devicePixelRatioF() < 1);
    painter.drawImage(visible, level, source);
}

void TImageView::resizeEvent(QResizeEvent*)
{
    if (FFitMode == TFit::Free)
        setZoomAndOrigin(FZoom, FOrigin);
    else
        applyFit();
}

void TImageView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0 || FPyramid.image().isNull()) {
        // Ignored, so the event goes on to the parent widget.
        event->ignore();
        return;
    }
    // One notch of a standard wheel is 120, so two notches (240) zoom by 1.25² = 1.5625 and
    // negative deltas zoom out.
    zoomAbout(FZoom * std::pow(ZoomStep, delta / 120.0), event->position());
    event->accept();
}

void TImageView::mousePressEvent(QMouseEvent* event)
{
    // The right button only signals, with the position on the screen; a left press starts a pan
    // only when there is an image.
    if (event->button() == Qt::RightButton) {
        emit rightClicked(event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton && !FPyramid.image().isNull()) {
        FDragging = true;
        FDragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void TImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!FDragging)
        return;
    // The move is measured from the last event, not from the press, so a pan stopped at an edge
    // resumes at once when the mouse turns back.
    const QPointF moved = event->position() - FDragFrom;
    FDragFrom = event->position();
    FFitMode = TFit::Free;
    setZoomAndOrigin(FZoom, FOrigin + moved);
}

void TImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && FDragging) {
        FDragging = false;
        unsetCursor();
    }
}

} // namespace vek
