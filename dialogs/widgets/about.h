#pragma once

#include <QDialog>

class QLabel;
class QPainter;

namespace vek {

class TIniFile;

// "About": the program's name, version, word size and year as the settings
// file holds them (the program writes them there at every start), with its
// logo. OK hides the box; it is kept and shown again.
class TAboutF : public QDialog {
    Q_OBJECT

public:
    // Reads the "Prog" entries; with no settings file, the running program's.
    explicit TAboutF(const TIniFile* settings, QWidget* parent = nullptr);

    const QString& MyVersion() const { return FMyVersion; }
    const QString& copyyear() const { return FCopyYear; }
    const QString& bits() const { return FBits; }

    QLabel* label(const char* objectName) const;

private:
    QString FMyVersion;
    QString FCopyYear;
    QString FBits;
};

// The program's logo: a fish outline with its landmarks over a warped grid,
// `side` pixels square, drawn sharp for the screen's pixel ratio.
QPixmap VekoraLogo(int side, qreal devicePixelRatio);
// The drawing of the logo, on a `side` square at the painter's origin: the
// about box, the window icon and the icons of the menu entry (PNG and SVG)
// are all drawn by it.
void PaintVekoraLogo(QPainter& painter, double side);

// The main window's about box: made on first use as a child of `window`,
// kept when closed and shown again.
TAboutF* ShowAboutBox(QWidget* window, const TIniFile* settings);

// The about box that the plot windows and the report window share. Every
// window that shows it becomes one of its owners; OK forgets them all.
TAboutF* ShowSharedAboutBox(const TIniFile* settings, QWidget* owner);
// A window that closes takes the shared box with it when it is the last of
// the box's owners; a window that never showed the box leaves it alone.
void CloseSharedAboutBox(QWidget* owner);
// The shared box, when one was made.
TAboutF* SharedAboutBox();

} // namespace vek
