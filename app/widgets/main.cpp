#include "app/vekoracore.h"
#include "app/widgets/mainwindow.h"
#include "dialogs/widgets/about.h"
#include "dialogs/widgets/themes.h"
#include "dialogs/widgets/widgetui.h"
#include "imaging/imagefiles.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Only the name: a display name would be appended to every window title.
    QApplication::setApplicationName(QStringLiteral("Vekora"));
    // The menu entry the desktop matches the windows with, and their icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vekora.Vekora"));
    QApplication::setWindowIcon(QIcon(vek::VekoraLogo(256, 1)));
    vek::SetImageLimits();
    vek::ApplyStyle(QLatin1String(vek::kDefaultStyle)); // until the settings name another

    const QStringList args = QApplication::arguments();
    const bool useExeDir = args.size() > 1 && args.at(1).toUpper() == QStringLiteral("-E");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::string folder = vek::SettingsFolder(useExeDir, QApplication::applicationDirPath().toStdString(),
        (documents.isEmpty() ? QDir::homePath() : documents).toStdString());

    vek::TWidgetUserInterface ui;
    vek::TVekoraF window(ui);
    ui.setProgressPanel(window.progressPanel());
    vek::TStartup startup;
    startup.settingsFile = folder + "/Vekora.ini";
    window.FormCreate(startup);
    window.show(); // where it was last, else centred on the screen
    // A landmark file named after "-E" or alone, as the file manager opens
    // one: loaded as "Data ..." loads the file chosen, once the window is up.
    if (const qsizetype at = useExeDir ? 2 : 1; args.size() > at) {
        const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(args.at(at)));
        QTimer::singleShot(0, &window, [&window, path] { window.OpenDroppedFile(path); });
    }
    return QApplication::exec();
}
