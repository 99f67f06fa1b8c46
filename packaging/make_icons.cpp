// Draws the program's icons for the hicolor theme with the about box's own
// painting of the logo: a PNG at each size and one SVG.
//   make_icons HICOLOR-FOLDER ICON-NAME SIZE...
// writes HICOLOR-FOLDER/<size>x<size>/apps/ICON-NAME.png and
// HICOLOR-FOLDER/scalable/apps/ICON-NAME.svg.
#include "dialogs/widgets/about.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

bool made(const QString& folder)
{
    if (QDir().mkpath(folder))
        return true;
    std::fprintf(stderr, "make_icons: cannot create %s\n", qPrintable(folder));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_icons HICOLOR-FOLDER ICON-NAME SIZE...\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);

    for (int i = 3; i < argc; ++i) {
        bool number = false;
        const int side = QString::fromLocal8Bit(argv[i]).toInt(&number);
        if (!number || side < 1 || side > 1024) {
            std::fprintf(stderr, "make_icons: not a size: %s\n", argv[i]);
            return 2;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            vek::PaintVekoraLogo(p, side);
        }
        const QString folder = root + QStringLiteral("/%1x%1/apps").arg(side);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!made(folder))
            return 1;
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }

    const QString folder = root + QStringLiteral("/scalable/apps");
    if (!made(folder))
        return 1;
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".svg");
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(150, 150));
    svg.setViewBox(QRect(0, 0, 150, 150));
    svg.setTitle(QStringLiteral("Vekora"));
    svg.setDescription(QStringLiteral("A fish outline with its landmarks over a warped grid"));
    QPainter p;
    if (!p.begin(&svg)) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
        return 1;
    }
    vek::PaintVekoraLogo(p, 150);
    return p.end() ? 0 : 1;
}
