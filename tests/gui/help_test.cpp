/*
 * Checks the help window from the outside. Every topic from HelpTopics must resolve through
 * HelpUrl to a resource page that exists and that holds the topic's anchor. Every href on such a
 * page must lead to an existing page under :/help/ or to a name on the same page. Chosen context
 * numbers must give their expected URLs. Repeated ShowHelp calls must reuse the one window that
 * HelpWindow returns.
 */
#include "dialogs/widgets/helpwindow.h"

#include <QFile>
#include <QTest>
#include <QTextBrowser>

using namespace vek;

class HelpTest : public QObject {
    Q_OBJECT

private slots:
    // Every context leads to a page of the help and to a place on it.
    void everyContextHasItsPage()
    {
        THelpF help; // makes the pages available
        for (const THelpTopic& t : HelpTopics()) {
            const QUrl url = HelpUrl(t.context);
            // HelpUrl gives qrc URLs, so prefixing the path with ':' gives the resource path QFile
            // can open: qrc:/help/plots.html becomes :/help/plots.html.
            QFile page(QLatin1Char(':') + url.path());
            QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(url.toString()));
            const QByteArray html = page.readAll();
            // An empty anchor string means the topic points at the page as a whole, so only a
            // non-empty anchor is looked for as a name attribute.
            if (*t.anchor)
                QVERIFY2(html.contains("name=\"" + QByteArray(t.anchor) + '"'), qPrintable(url.toString()));
            // Links between the pages lead to pages that exist.
            for (qsizetype at = html.indexOf("href=\""); at >= 0; at = html.indexOf("href=\"", at + 1)) {
                // 6 is the length of href=", so the target is the text from just after the opening
                // quote up to the next quote; href="plots.html#images" gives plots.html#images.
                const QByteArray target = html.mid(at + 6, html.indexOf('"', at + 6) - at - 6);
                // A link within the page ("#imageoptions") leads to a place on it.
                const qsizetype hash = target.indexOf('#');
                // A target that starts with '#' leaves file empty and is checked as a name on this
                // page; otherwise only the part before '#' must exist as a resource.
                const QByteArray file = hash < 0 ? target : target.left(hash);
                if (!file.isEmpty())
                    QVERIFY2(QFile::exists(QStringLiteral(":/help/") + QString::fromLatin1(file)), target.constData());
                else
                    QVERIFY2(html.contains("name=\"" + target.mid(1) + '"'), target.constData());
            }
        }
    }

    void contextsLeadToTheirPages_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("url");
        QTest::newRow("contents") << 1 << "qrc:/help/index.html";
        QTest::newRow("main window") << 9 << "qrc:/help/mainwindow.html";
        QTest::newRow("report window") << 503 << "qrc:/help/report.html";
        QTest::newRow("consensus plot") << 12 << "qrc:/help/plots.html#consensus";
        QTest::newRow("image windows") << 14 << "qrc:/help/plots.html#images";
        QTest::newRow("shape variation") << 16 << "qrc:/help/plots.html#shapevariation";
        // An unlisted context is expected to fall back to the contents page.
        QTest::newRow("unknown") << 4711 << "qrc:/help/index.html";
    }

    void contextsLeadToTheirPages()
    {
        QFETCH(int, context);
        QFETCH(QString, url);
        QCOMPARE(HelpUrl(context).toString(), url);
        // ShowHelp must show the window and point its browser at the same URL HelpUrl computes;
        // non-empty plain text shows that the page really loaded.
        ShowHelp(context);
        THelpF* help = HelpWindow();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->browser()->source().toString(), url);
        QVERIFY(!help->browser()->toPlainText().isEmpty());
    }

    void oneHelpWindow()
    {
        // Two requests with different contexts must leave HelpWindow returning the same pointer,
        // so help reuses one window instead of opening a new one each time.
        ShowHelp(9);
        THelpF* first = HelpWindow();
        ShowHelp(503);
        QCOMPARE(HelpWindow(), first);
        QCOMPARE(first->windowTitle(), QStringLiteral("Vekora Help"));
    }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
