// The image view of the plot and image windows, offscreen.

#include "plot/widgets/imagepyramid.h"
#include "plot/widgets/imageview.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace vek;

namespace {

// A picture whose every pixel differs from its neighbours.
QImage Pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256 + 7 * (y / 256)) % 256));
    return image;
}

void Wheel(QWidget* widget, QPointF at, int delta)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

bool Near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9; }

} // namespace

class ImageViewTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        view = std::make_unique<TImageView>();
        view->resize(400, 300);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void cleanup() { view.reset(); }

    void wheelZoomsAboutTheCursor()
    {
        QCOMPARE(view->toolTip(), QStringLiteral("Scroll mouse wheel to zoom"));
        view->setImage(Pattern(2000, 1500));
        QCOMPARE(view->zoom(), 0.2); // shrunk to fit
        const struct {
            QPointF at;
            int delta;
        } steps[] = {{{100, 80}, 120}, {{100, 80}, 240}, {{330, 40}, 360}, {{250, 200}, -120}, {{17, 290}, 60}};
        for (const auto& step : steps) {
            const QPointF before = view->mapToImage(step.at);
            const double zoom = view->zoom();
            Wheel(view.get(), step.at, step.delta);
            QVERIFY(view->zoom() != zoom);
            QVERIFY2(Near(view->mapToImage(step.at), before), "the pixel under the cursor moved");
        }
    }

    void fitActualSizeAndZoomKeys()
    {
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setImage(Pattern(100, 50));
        QCOMPARE(view->zoom(), 1.0); // small images are not enlarged at first
        QCOMPARE(view->mapFromImage({0, 0}), QPointF(150, 125));

        QTest::keyClick(view.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(view->zoom(), 4.0); // fit: as large as the view allows
        QCOMPARE(view->mapFromImage({0, 0}), QPointF(0, 50));
        view->resize(200, 300);
        QCOMPARE(view->zoom(), 2.0); // a fitted image stays fitted
        QTest::keyClick(view.get(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(view->zoom(), 1.0);
        QTest::keyClick(view.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view->zoom(), 1.25);
        QTest::keyClick(view.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(view->zoom(), 1.0);
        QCOMPARE(view->fitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    }

    void draggingPansAndTheRightButtonIsSignalled()
    {
        view->setImage(Pattern(2000, 1500));
        view->actualSize();
        const QPointF under = view->mapToImage({200, 150});
        QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(200, 150));
        QTest::mouseMove(view.get(), QPoint(150, 100));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(150, 100));
        QVERIFY(Near(view->mapToImage({150, 100}), under));

        QSignalSpy spy(view.get(), &TImageView::rightClicked);
        QTest::mouseClick(view.get(), Qt::RightButton, {}, QPoint(10, 20));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toPoint(), view->mapToGlobal(QPoint(10, 20)));
    }

    void showsTheImageOnTheFaceColourAndAMessageWhenEmpty()
    {
        const QImage image = Pattern(100, 50);
        view->setImage(image);
        const QColor face = view->palette().color(QPalette::Window);
        QImage shown = view->grab().toImage();
        QCOMPARE(shown.pixelColor(0, 0), face);
        for (const QPoint p : {QPoint(0, 0), QPoint(99, 49), QPoint(37, 21)})
            QCOMPARE(shown.pixelColor(p + QPoint(150, 125)), image.pixelColor(p));

        // Browsing to an image of the same size keeps the zoom and position;
        // another size is fitted again.
        view->zoomAbout(3, {160, 130});
        const QPointF corner = view->mapFromImage({0, 0});
        view->setImage(Pattern(100, 50));
        QCOMPARE(view->zoom(), 3.0);
        QCOMPARE(view->mapFromImage({0, 0}), corner);
        view->setImage(Pattern(80, 50));
        QCOMPARE(view->zoom(), 1.0);

        view->showMessage(QStringLiteral("This specimen has no unwarped image"));
        QVERIFY(view->image().isNull());
        shown = view->grab().toImage();
        QCOMPARE(shown.pixelColor(0, 0), face);
        bool text = false;
        for (int x = 0; x < shown.width() && !text; ++x)
            text = shown.pixelColor(x, 150) != face;
        QVERIFY(text);
    }

    void largeImagesAreDrawnFromHalvedCopies()
    {
        // 2 x 2 means, rounded, for three-byte and four-byte pixels; odd
        // sizes drop their last row and column.
        QImage rgb(3, 3, QImage::Format_RGB888);
        rgb.fill(Qt::black);
        rgb.setPixelColor(0, 0, QColor(255, 8, 1));
        rgb.setPixelColor(1, 1, QColor(0, 8, 2));
        const QImage half = TImagePyramid::halve(rgb);
        QCOMPARE(half.size(), QSize(1, 1));
        QCOMPARE(half.format(), QImage::Format_RGB888);
        QCOMPARE(half.pixelColor(0, 0), QColor(64, 4, 1));
        QCOMPARE(TImagePyramid::halve(rgb.convertToFormat(QImage::Format_RGB32)).pixelColor(0, 0), QColor(64, 4, 1));

        TImagePyramid pyramid;
        pyramid.setImage(Pattern(1000, 800));
        QCOMPARE(&pyramid.levelFor(0.6), &pyramid.image());
        QCOMPARE(pyramid.levelFor(0.3).size(), QSize(500, 400));
        QCOMPARE(pyramid.levelFor(0.1).size(), QSize(125, 100));
        QCOMPARE(pyramid.levelsMade(), 3);

        // The view shows such a copy where the image is small on screen.
        view->setImage(Pattern(4000, 3000));
        QCOMPARE(view->zoom(), 0.1);
        const QImage shown = view->grab().toImage();
        QCOMPARE(shown.size(), QSize(400, 300));
        QVERIFY(shown.pixelColor(200, 150) != view->palette().color(QPalette::Window));
    }

private:
    std::unique_ptr<TImageView> view;
};

QTEST_MAIN(ImageViewTest)
#include "imageview_test.moc"
