#include "cli/clirun.h"
#include "imaging/imagefiles.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vekora-cli"));
    vek::SetImageLimits();
    return vek::RunCli(argc, argv);
}
