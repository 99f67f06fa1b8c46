#include "cli/clirun.h"
#include "imaging/imagefiles.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // Drawing plots needs the fonts of a GUI application; on the offscreen
    // platform it opens no window and needs no display.
    std::unique_ptr<QCoreApplication> app;
    if (vek::CliDrawsPlots(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Standard error carries the program's own messages: not the notes
        // of the GUI platform on its runtime folder and fonts.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", qPrintable(text));
        });
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("vekora-cli"));
    vek::SetImageLimits();
    // Standard error carries the program's own messages only; the image
    // readers' diagnostics would come before them and say less.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    return vek::RunCli(argc, argv);
}
