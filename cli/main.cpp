#include "cli/clirun.h"
#include "imaging/imagefiles.h"

#include <QCoreApplication>
#include <QLoggingCategory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vekora-cli"));
    vek::SetImageLimits();
    // Standard error carries the program's own messages only; the image
    // readers' diagnostics would come before them and say less.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    return vek::RunCli(argc, argv);
}
