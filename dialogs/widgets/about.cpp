#include "dialogs/widgets/about.h"

#include "app/vekoracore.h"
#include "dialogs/widgets/widgetui.h"
#include "fileio/inifile.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vek {

namespace {

constexpr int kLogoSide = 150;

// The shared box and the windows that asked for it; `QPointer` turns null when its object is
// deleted, so a deleted box is made again on the next request.
QPointer<TAboutF> GSharedBox;
std::vector<QPointer<QWidget>> GSharedOwners;

// With no settings object, the running program's own value is used; with one, that value is still
// the default for a missing key.
QString ReadProg(const TIniFile* settings, const char* key, const std::string& running)
{
    return ToQString(settings ? settings->ReadString("Prog", key, running) : running);
}

// Shows a box that was hidden in the middle of the screen, and brings it up.
void Present(TAboutF& box, const QWidget* near)
{
    // A box that is already showing keeps the place the user gave it; only a hidden one is centred
    // again.
    if (!box.isVisible()) {
        // The screen of the asking window, so the box appears where the user is looking, else the
        // primary screen; with neither, the box is shown without being moved.
        const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            // The size must be settled before centring, or the first showing would centre a box of
            // the wrong size.
            box.adjustSize();
            box.move(screen->availableGeometry().center() - QPoint(box.width() / 2, box.height() / 2));
        }
    }
    box.show();
    box.raise();
    box.activateWindow();
}

} // namespace

TAboutF::TAboutF(const TIniFile* settings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutF"));
    setWindowTitle(QStringLiteral("About"));
    const QString name = ReadProg(settings, "ProgName", kProgName);
    FMyVersion = ReadProg(settings, "ProgVersion", kProgVersion);
    FCopyYear = ReadProg(settings, "CopyYear", kCopyYear);
    // The word size comes from Qt, as a number of bits such as 64.
    FBits = ReadProg(settings, "Bits", std::to_string(QSysInfo::WordSize) + " bits");

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);

    auto* logo = new QLabel(panel);
    logo->setObjectName(QStringLiteral("ProgramIcon"));
    logo->setFixedSize(kLogoSide, kLogoSide);
    logo->setScaledContents(true);
    // The pixmap is made at the dialog's device pixel ratio so that the scaled label stays sharp
    // on high-density screens.
    logo->setPixmap(VekoraLogo(kLogoSide, devicePixelRatioF()));

    auto line = [panel](const char* objectName, const QString& text) {
        auto* l = new QLabel(text, panel);
        l->setObjectName(QLatin1String(objectName));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    QLabel* product = line("ProductName", name);
    QFont big = product->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    product->setFont(big);

    auto* text = new QVBoxLayout;
    text->addWidget(product);
    text->addSpacing(6);
    text->addWidget(line("Version", QStringLiteral("Version: ") + FMyVersion));
    text->addWidget(line("WordSize", FBits));
    text->addWidget(line("Copyright", QStringLiteral("Copyright \u00a9 ") + FCopyYear));
    text->addWidget(line("Author", QStringLiteral("The Vekora authors")));
    text->addStretch();
    text->addWidget(line("Institution", QStringLiteral("The Vekora project")));

    auto* inside = new QHBoxLayout(panel);
    inside->setContentsMargins(12, 12, 16, 12);
    inside->setSpacing(16);
    inside->addWidget(logo, 0, Qt::AlignTop);
    inside->addLayout(text);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    // `accept` only hides a dialog, so the same box can be shown again by `ShowAboutBox`.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept); // hides the box

    auto* column = new QVBoxLayout(this);
    column->addWidget(panel);
    column->addWidget(ok, 0, Qt::AlignHCenter);
    // A fixed size follows the contents, so the user cannot resize the box.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

QLabel* TAboutF::label(const char* objectName) const { return findChild<QLabel*>(QLatin1String(objectName)); }

QPixmap VekoraLogo(int side, qreal devicePixelRatio)
{
    // The pixel count is rounded up: a side of 150 at a ratio of 1.5 gives 225 pixels, and 1.25
    // gives 188 rather than 187.5.
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    PaintVekoraLogo(p, side);
    return pixmap;
}

void PaintVekoraLogo(QPainter& p, double side)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 150 x 150 square.
    p.scale(side / 150.0, side / 150.0);

    // An ice-blue tile, so that the logo reads the same in every style.
    const QRectF tile(3, 3, 144, 144);
    QLinearGradient ice(tile.topLeft(), tile.bottomLeft());
    ice.setColorAt(0, QColor(0xf4, 0xf8, 0xfb));
    ice.setColorAt(1, QColor(0xd3, 0xe2, 0xee));
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 20, 20);
    p.fillPath(tilePath, ice);

    // The grid of a thin-plate spline: straight lines bent by a smooth warp.
    p.save();
    p.setClipPath(tilePath);
    const auto warp = [](double x, double y) {
        // Both factors vanish at 10 and 140, the ends of every grid line, so the grid's border
        // stays straight; at the centre (75, 75), u and v are pi/2, so x is unchanged and y moves
        // up by 6.
        const double u = (x - 10) / 130 * std::numbers::pi;
        const double v = (y - 10) / 130 * std::numbers::pi;
        return QPointF(x + 7 * std::sin(u) * std::sin(v) * std::cos(v), y - 6 * std::sin(u) * std::sin(v));
    };
    p.setPen(QPen(QColor(0x98, 0xb7, 0xd0), 1.1));
    // Eleven lines each way, at 10, 23, ... up to 140, each drawn as 65 short segments spaced 2
    // apart.
    for (int k = 0; k <= 10; ++k) {
        const double c = 10 + 13.0 * k;
        QPainterPath across, down;
        for (int s = 0; s <= 65; ++s) {
            const double t = 10 + 2.0 * s;
            const QPointF a = warp(t, c), d = warp(c, t);
            if (s == 0) {
                across.moveTo(a);
                down.moveTo(d);
            } else {
                across.lineTo(a);
                down.lineTo(d);
            }
        }
        p.drawPath(across);
        p.drawPath(down);
    }
    p.restore();

    // The fish: body, forked tail, gill line and eye.
    QPainterPath fish;
    fish.moveTo(20, 80);
    fish.cubicTo(40, 46, 86, 46, 110, 70);
    fish.lineTo(134, 50);
    fish.lineTo(127, 78);
    fish.lineTo(134, 106);
    fish.lineTo(110, 86);
    fish.cubicTo(86, 110, 40, 112, 20, 80);
    fish.closeSubpath();
    const QColor ink(0x1f, 0x4e, 0x79);
    // A half-transparent white fill lets the grid show faintly through the body.
    p.fillPath(fish, QColor(255, 255, 255, 150));
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(fish);
    QPainterPath gill;
    gill.moveTo(50, 62);
    gill.quadTo(60, 80, 50, 99);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(gill);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(36, 73), 3.2, 3.2);

    // Its landmarks.
    const QPointF landmarks[] = {{20, 80}, {50, 62}, {63.5, 53.3}, {110, 70}, {134, 50}, {127, 78}, {134, 106},
        {110, 86}, {63.5, 104}, {50, 99}};
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(0xe0, 0x5a, 0x2b));
    for (const QPointF& lm : landmarks)
        p.drawEllipse(lm, 4.5, 4.5);

    p.setPen(QPen(QColor(0x8f, 0xae, 0xc6), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tilePath);
    // This matches the first `save`, so the painter's transform and pens are left as the caller
    // set them.
    p.restore();
}

TAboutF* ShowAboutBox(QWidget* window, const TIniFile* settings)
{
    // Only a direct child of this window counts, so each window keeps its own box and reuses it.
    auto* box = window->findChild<TAboutF*>(QStringLiteral("AboutF"), Qt::FindDirectChildrenOnly);
    if (!box)
        box = new TAboutF(settings, window);
    Present(*box, window);
    return box;
}

TAboutF* ShowSharedAboutBox(const TIniFile* settings, QWidget* owner)
{
    if (!GSharedBox) {
        // A window of its own: it stays when the window that asked closes,
        // and goes with the program.
        GSharedBox = new TAboutF(settings);
        // Being a window of its own, it must not keep the application running after the last main
        // window closes.
        GSharedBox->setAttribute(Qt::WA_QuitOnClose, false);
        // Closing the box by its OK button ends every owner's claim on it.
        QObject::connect(GSharedBox, &QDialog::finished, [] { GSharedOwners.clear(); });
        // The box has no parent to delete it, so it is deleted as the application quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, GSharedBox, [] { delete GSharedBox; });
        GSharedOwners.clear();
    }
    // Each owner is listed once, however many times it asks.
    if (owner && std::find(GSharedOwners.begin(), GSharedOwners.end(), owner) == GSharedOwners.end())
        GSharedOwners.emplace_back(owner);
    Present(*GSharedBox, owner);
    return GSharedBox;
}

void CloseSharedAboutBox(QWidget* owner)
{
    const auto it = std::find(GSharedOwners.begin(), GSharedOwners.end(), owner);
    if (!owner || it == GSharedOwners.end())
        return;
    GSharedOwners.erase(it);
    // Owners that were destroyed without calling this are dropped, so they cannot keep the box
    // showing.
    std::erase_if(GSharedOwners, [](const QPointer<QWidget>& w) { return w.isNull(); });
    if (GSharedOwners.empty() && GSharedBox)
        GSharedBox->hide();
}

TAboutF* SharedAboutBox() { return GSharedBox; }

} // namespace vek
