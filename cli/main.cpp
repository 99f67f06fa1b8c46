#include "cli/clirun.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vekora-cli"));
    return vek::RunCli(argc, argv);
}
