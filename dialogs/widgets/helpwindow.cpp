/*
 * Maps numbered help contexts to pages of the help, which is compiled into the program as
 * resources, and keeps one help window for the whole program. ShowHelp makes the window on its
 * first call; each call then points the browser at the URL that HelpUrl gives for the context and
 * brings the window to the front. Closing the window deletes it, and the guarded pointer lets the
 * next call make a fresh one.
 */
#include "dialogs/widgets/helpwindow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextBrowser>

// Resources of a static library must be registered by hand.
static void InitHelpResources() { Q_INIT_RESOURCE(help); }

namespace vek {

namespace {

QPointer<THelpF> GHelpWindow;

} // namespace

const std::vector<THelpTopic>& HelpTopics()
{
    static const std::vector<THelpTopic> topics = {
        {kHelpContents, "index.html", ""},
        {9, "mainwindow.html", ""},
        {10, "plots.html", "specimens"},
        {11, "plots.html", "curveoptions"},
        {12, "plots.html", "consensus"},
        {13, "plots.html", "options"},
        {14, "plots.html", "images"},
        {15, "plots.html", "imageoptions"},
        {16, "plots.html", "shapevariation"},
        {20, "dialogs.html", "adjustments"},
        {21, "dialogs.html", "style"},
        {22, "dialogs.html", "about"},
        {503, "report.html", ""},
    };
    return topics;
}

QUrl HelpUrl(int context)
{
    // Starts at the contents entry so that an unknown context falls back to it; a context listed
    // twice would take its last entry.
    const THelpTopic* found = &HelpTopics().front();
    for (const THelpTopic& t : HelpTopics())
        if (t.context == context)
            found = &t;
    QUrl url(QStringLiteral("qrc:/help/") + QLatin1String(found->page));
    if (*found->anchor)
        url.setFragment(QLatin1String(found->anchor));
    return url;
}

THelpF::THelpF(QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    // Registered before the browser is given any qrc URL.
    InitHelpResources();
    setObjectName(QStringLiteral("HelpF"));
    setWindowTitle(QStringLiteral("Vekora Help"));
    resize(640, 560);
    FBrowser = new QTextBrowser(this);
    FBrowser->setOpenExternalLinks(true);
    setCentralWidget(FBrowser);
}

void THelpF::showContext(int context) { FBrowser->setSource(HelpUrl(context)); }

void ShowHelp(int context)
{
    if (!GHelpWindow) {
        // A window of its own, not of the window that asked: it stays when
        // that one is closed, and goes with the program.
        GHelpWindow = new THelpF;
        GHelpWindow->setAttribute(Qt::WA_QuitOnClose, false);
        GHelpWindow->setAttribute(Qt::WA_DeleteOnClose);
        // With no parent, nothing else deletes it at the program's end; the connection goes with
        // the window when the window is deleted first.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, GHelpWindow, [] { delete GHelpWindow; });
    }
    GHelpWindow->showContext(context);
    GHelpWindow->show();
    GHelpWindow->raise();
    GHelpWindow->activateWindow();
}

THelpF* HelpWindow() { return GHelpWindow; }

} // namespace vek
