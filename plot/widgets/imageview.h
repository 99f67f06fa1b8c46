#pragma once

#include "plot/widgets/imagepyramid.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

class QAction;

namespace vek {

// The view of the plot and image windows: shows an image (a plot canvas or
// a photograph) on the dialog-face background. The mouse wheel zooms about
// the cursor, dragging pans; Ctrl+0 fits the image to the view, Ctrl+1
// shows it at its actual size, Ctrl++ and Ctrl+- zoom about the centre. A
// right-button click is signalled (the windows open their option dialog).
// Large images are drawn from halved copies and only where they are
// visible, never copied whole on a paint.
class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);

    // Shows the image (shared, not copied). A new image of the size shown
    // keeps the zoom and position, so that browsing the specimens of a study
    // stays where the user looks; one of another size is fitted (shrunk to
    // the view, never enlarged).
    void setImage(const QImage& image);
    const QImage& image() const { return FPyramid.image(); }

    // An empty view with one line of text in its middle.
    void showMessage(const QString& text);
    const QString& message() const { return FMessage; }

    double zoom() const { return FZoom; }
    // Zooms to `zoom` keeping the image point under `anchor` (a point of the
    // view) where it is, as far as the image then still fills the view.
    void zoomAbout(double zoom, QPointF anchor);
    void fitToWindow();
    void actualSize();
    void zoomIn();
    void zoomOut();

    // The image position under a point of the view, and back.
    QPointF mapToImage(QPointF viewPoint) const;
    QPointF mapFromImage(QPointF imagePoint) const;

    // The view's actions with their shortcuts (active in the whole window),
    // for the windows' menus.
    QAction* fitAction() const { return FFit; }
    QAction* actualSizeAction() const { return FActual; }
    QAction* zoomInAction() const { return FZoomIn; }
    QAction* zoomOutAction() const { return FZoomOut; }

    QSize sizeHint() const override;

signals:
    void rightClicked(QPoint globalPos);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class TFit { Shrink, Fit, Free };
    double fitZoom() const;
    double clampZoom(double zoom) const;
    void applyFit();
    void setZoomAndOrigin(double zoom, QPointF origin);
    QPointF clampOrigin(QPointF origin) const;

    TImagePyramid FPyramid;
    QString FMessage;
    double FZoom = 1;
    QPointF FOrigin; // where the image's top-left corner lies in the view
    TFit FFitMode = TFit::Shrink;
    bool FDragging = false;
    QPointF FDragFrom;
    QAction* FFit;
    QAction* FActual;
    QAction* FZoomIn;
    QAction* FZoomOut;
};

} // namespace vek
