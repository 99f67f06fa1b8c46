/*
 * Drives the report window TvekLstF through its menus. A scripted user interface supplies the
 * dialog answers and records errors and messages. The tests check the header written on Clear, how
 * added lines become plain or heading paragraphs, and TXT, RTF and PDF saving and loading. They
 * also cover RTF files refused for their cost, links, window placement and the format buttons.
 * Documents are compared as lists of Run, one list per paragraph, with like-looking neighbours
 * merged, so results do not depend on how fragments are split. init builds a fresh interface and
 * window before every test and every data row, and tests that reopen a file call makeWindow again.
 */
#include "common/scriptedwindowui.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "report/reportdocument.h"
#include "report/rtf.h"
#include "report/widgets/reportwindow.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <unistd.h>

using namespace vek;

namespace {

// One run as the user sees it.
struct Run {
    // The visible text; for a merged run, the texts of all its fragments joined.
    QString text;
    QString family;
    // Point size after falling back to the document's default font, so 0 only remains in a Run
    // that R built that way.
    double size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Anchor target; empty for text that is not a link.
    QString href;

    // Compares everything but the text, so Runs can merge neighbouring fragments that look alike;
    // the size is compared exactly as a double.
    bool sameLook(const Run& o) const
    {
        return family == o.family && size == o.size && bold == o.bold && italic == o.italic && underline == o.underline
            && href == o.href;
    }
    // Used by QCOMPARE on runs and run lists: the same text and the same look.
    bool operator==(const Run& o) const { return text == o.text && sameLook(o); }
};

// Builds an expected Run by position; italic, underline and href default to off and empty because
// most expected runs are neither.
Run R(const QString& text, const QString& family, double size, bool bold, bool italic = false, bool underline = false,
    const QString& href = QString())
{
    return Run {text, family, size, bold, italic, underline, href};
}

// QTest finds this overload through argument-dependent lookup and uses it to print a Run when a
// comparison fails, for example "Big" Arial 16pt bold.
char* toString(const Run& r)
{
    return QTest::toString(QStringLiteral("\"%1\" %2 %3pt%4%5%6%7")
                               .arg(r.text, r.family)
                               .arg(r.size)
                               .arg(r.bold ? QStringLiteral(" bold") : QString())
                               .arg(r.italic ? QStringLiteral(" italic") : QString())
                               .arg(r.underline ? QStringLiteral(" underline") : QString())
                               .arg(r.href.isEmpty() ? QString() : QStringLiteral(" -> ") + r.href));
}

// The runs of one paragraph; neighbours that look the same are one run.
QList<Run> Runs(const QTextBlock& block)
{
    const QTextDocument* doc = block.document();
    QList<Run> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        // Each value falls back to the document's default font when the fragment sets none: no
        // family gives the default family, a size of 0 gives the default point size, and no weight
        // property gives the default boldness.
        const QTextCharFormat f = it.fragment().charFormat();
        const QStringList families = f.fontFamilies().toStringList();
        // A weight above QFont::Medium counts as bold, so DemiBold and heavier weights read as
        // bold, as a user would see them.
        Run r {it.fragment().text(), families.isEmpty() ? doc->defaultFont().family() : families.first(),
            f.fontPointSize() > 0 ? f.fontPointSize() : doc->defaultFont().pointSizeF(),
            f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() > QFont::Medium : doc->defaultFont().bold(),
            f.fontItalic(), f.fontUnderline(), f.anchorHref()};
        // Merging makes the comparison independent of how the editor or the RTF reader split the
        // text into fragments; an empty paragraph yields an empty list.
        if (!runs.isEmpty() && runs.last().sameLook(r))
            runs.last().text += r.text;
        else
            runs << r;
    }
    return runs;
}

// Gives one list per block in document order; empty blocks give empty lists, so a difference in
// paragraph count shows in the comparison.
QList<QList<Run>> AllRuns(const QTextDocument& doc)
{
    QList<QList<Run>> all;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        all << Runs(b);
    return all;
}

// The report's looks without text: body text in Courier new at 10 points, headings at 14 points
// and bold.
const Run kPlain = R(QString(), QStringLiteral("Courier new"), 10, false);
const Run kHeading = R(QString(), QStringLiteral("Courier new"), 14, true);

Run PlainRun(const QString& text)
{
    Run r = kPlain;
    r.text = text;
    return r;
}

// Returns an empty array when the file cannot be opened, which failedSavesShowTheErrorAndKeepFiles
// relies on when its target does not exist yet.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates or truncates the file at path and writes data into it.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Matches the menu-bar entry's text exactly, ampersand included, so callers pass "&File"; returns
// null when there is no such menu.
QMenu* Menu(QWidget* window, const QString& title)
{
    for (QAction* m : window->findChild<QMenuBar*>()->actions())
        if (m->text() == title)
            return m->menu();
    return nullptr;
}

// Null when either the menu or the item is missing; trigger then fails the test naming the item.
QAction* MenuAction(QWidget* window, const QString& menu, const QString& item)
{
    if (QMenu* m = Menu(window, menu))
        for (QAction* a : m->actions())
            if (a->text() == item)
                return a;
    return nullptr;
}

} // namespace

class ReportTest : public QObject {
    Q_OBJECT

private:
    // Answers the dialogs the window opens and records them, its errors and its messages; init
    // resets it so no test sees the answers of another.
    TScriptedUserInterface ui;
    // Replaced by each makeWindow call, so a file opened after makeWindow goes into a new
    // document.
    std::unique_ptr<TvekLstF> window;
    // Every URL the window asked to open, collected by the hook that makeWindow installs.
    QList<QUrl> opened;

    // The report as the main window sets it up.
    void makeWindow(TIniFile* settings = nullptr)
    {
        window = std::make_unique<TvekLstF>(ui, settings);
        // The hook records the URL and reports success, so tests see what the window would have
        // opened without an external program starting.
        window->setOpenUrl([this](const QUrl& url) {
            opened << url;
            return true;
        });
        // The name, version and year come back in the header as "Vekora (C) 2021" and "Program
        // version: 2.06".
        window->Setup("Vekora", "2.06", "2021", 1);
        window->Initialize();
    }

    void trigger(const QString& menu, const QString& item)
    {
        // Fails the test with the item's text when the entry is missing, rather than calling
        // trigger on a null pointer.
        QAction* a = MenuAction(window.get(), menu, item);
        QVERIFY2(a, qPrintable(item));
        a->trigger();
    }

    // The last element is the empty paragraph that the next added line goes into.
    QStringList lines() const { return window->document()->toPlainText().split(QLatin1Char('\n')); }

private slots:
    // Runs before every test function and before each of its data rows.
    void init()
    {
        ui = TScriptedUserInterface();
        opened.clear();
        makeWindow();
    }

    void headerLinesAndClear()
    {
        window->add("@H..... Consensus mode .....");
        window->add("There are 5 specimens");
        // Clear drops the added lines; only the header the window writes itself is left.
        trigger(QStringLiteral("&File"), QStringLiteral("Clear"));

        // Three header lines and the empty paragraph the next line goes to.
        const QStringList l = lines();
        QCOMPARE(l.size(), 4);
        QCOMPARE(l[3], QString());
        QVERIFY2(l[0].startsWith(QLatin1String("Vekora (C) 2021")), qPrintable(l[0]));
        // Accepts any date layout that contains a four-digit year, followed by a time such as
        // 9:05:33.
        const QRegularExpression version(
            QStringLiteral("^Program version: 2\\.06, Date/time: .*\\d{4}.* \\d{1,2}:\\d\\d:\\d\\d"));
        QVERIFY2(version.match(l[1]).hasMatch(), qPrintable(l[1]));
        QCOMPARE(l[2], QString(74, QLatin1Char('-')));

        const QList<QList<Run>> runs = AllRuns(*window->document());
        // The title line starts with a bold 16-point "Vekora " run and has exactly one more run,
        // whose look is not pinned down here.
        const Run title = R(QStringLiteral("Vekora "), QStringLiteral("Courier new"), 16, true);
        QCOMPARE(runs[0].first(), title);
        QCOMPARE(runs[0].size(), 2);
        QCOMPARE(runs[1], QList<Run> {PlainRun(l[1])});
        QCOMPARE(runs[2], QList<Run> {PlainRun(l[2])});
        // Fragments without a font of their own take this default, which is also the fallback Runs
        // uses when it reads them.
        QCOMPARE(window->document()->defaultFont().family(), QStringLiteral("Courier new"));
        QCOMPARE(window->document()->defaultFont().pointSize(), 10);
    }

    // Only '@H' followed by at least one character makes a heading. It opens with an empty
    // paragraph and then the text after '@H', cut to 99 characters. '@', '@H' alone and lower-case
    // '@h' stay plain.
    void addLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::addColumn<bool>("heading");
        // 99 'a' plus "bc" is 101 characters, so the heading row expects "bc" to be dropped.
        const QString longText = QString(99, QLatin1Char('a')) + QStringLiteral("bc");
        QTest::newRow("plain") << "There are 5 specimens" << QStringList {QStringLiteral("There are 5 specimens")}
                               << false;
        QTest::newRow("@H alone is plain") << "@H" << QStringList {QStringLiteral("@H")} << false;
        QTest::newRow("@ alone is plain") << "@" << QStringList {QStringLiteral("@")} << false;
        QTest::newRow("lower-case @h is plain") << "@hx" << QStringList {QStringLiteral("@hx")} << false;
        QTest::newRow("blank") << " " << QStringList {QStringLiteral(" ")} << false;
        // An empty line still makes one empty paragraph.
        QTest::newRow("empty") << "" << QStringList {QString()} << false;
        QTest::newRow("one-character heading") << "@Hx" << QStringList {QString(), QStringLiteral("x")} << true;
        QTest::newRow("heading") << "@H..... Unwarping ....."
                                 << QStringList {QString(), QStringLiteral("..... Unwarping .....")} << true;
        QTest::newRow("long heading cut to 99")
            << QStringLiteral("@H") + longText << QStringList {QString(), longText.left(99)} << true;
        QTest::newRow("non-ASCII") << QStringLiteral("Size µm — ü") << QStringList {QStringLiteral("Size µm — ü")}
                                   << false;
    }

    void addLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, paragraphs);
        QFETCH(bool, heading);
        // The lines "first" and "last" bracket the tested line, so its paragraphs start at block
        // 4, after the three header lines and "first".
        window->add("first");
        window->add(line.toStdString());
        window->add("last");

        QStringList l = lines();
        QCOMPARE(l.takeLast(), QString());
        QCOMPARE(l.takeLast(), QStringLiteral("last"));
        // With the open paragraph and "last" removed and the header and "first" skipped by mid(4),
        // only the tested line's paragraphs remain.
        QCOMPARE(l.mid(4), paragraphs);

        QTextBlock block = window->document()->findBlockByNumber(4);
        for (const QString& text : paragraphs) {
            const QList<Run> runs = Runs(block);
            if (text.isEmpty()) {
                // An empty paragraph has no fragments, so there is no look to compare.
                QVERIFY(runs.isEmpty());
            } else {
                Run expected = heading ? kHeading : kPlain;
                expected.text = text;
                QCOMPARE(runs, QList<Run> {expected});
            }
            block = block.next();
        }
        // The line after a heading is plain again, which shows that the heading look does not
        // carry over.
        QCOMPARE(Runs(block), QList<Run> {PlainRun(QStringLiteral("last"))});
    }

    void textRoundTrip()
    {
        QTemporaryDir dir;
        window->add("@H..... Data .....");
        window->add("Size µm — ü\tend");
        window->add(" ");
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        ui.saveFiles = {path.toStdString()};
        trigger(QStringLiteral("&File"), QStringLiteral("Save TXT file ..."));
        // The save dialog's title and its single filter are what the user sees, so both are
        // checked.
        QCOMPARE(ui.dialogs.back().title, std::string("Save listing file"));
        QCOMPARE(
            ui.dialogs.back().filters, (std::vector<std::pair<std::string, std::string>> {{"TXT files", "*.txt"}}));
        const QByteArray saved = ReadFile(path);
        // The TXT file is the document's plain text as UTF-8 with one trailing newline; the tab
        // and the non-ASCII characters pass unchanged.
        QCOMPARE(saved, (window->document()->toPlainText() + QLatin1Char('\n')).toUtf8());

        // Opens the saved file in a new window and saves it again; identical bytes show that
        // loading and saving TXT lose nothing.
        makeWindow();
        ui.files = {path.toStdString()};
        trigger(QStringLiteral("&File"), QStringLiteral("Open TXT file ..."));
        QVERIFY(ui.errors.empty());
        const QString again = dir.filePath(QStringLiteral("again.txt"));
        // An empty result means the save succeeded.
        QCOMPARE(window->saveText(again), QString());
        QCOMPARE(ReadFile(again), saved);
    }

    void rtfRoundTrip()
    {
        window->add("@H..... Consensus mode .....");
        // Braces and backslashes need escaping in RTF, µm and € lie beyond ASCII, and the emoji
        // lies beyond the Basic Multilingual Plane, so it needs a surrogate pair.
        window->add("Braces {x} and \\back\\slash, µm, € and 😀 and a\ttab");
        window->add(" ");
        window->add("");
        QTextCursor c(window->document());
        c.movePosition(QTextCursor::End);
        // Adding fragments through a cursor covers looks that add never makes: italic, another
        // family and size, a family name beyond ASCII, a link, a centred paragraph and colours.
        QTextCharFormat f = ReportPlainFormat();
        f.setFontItalic(true);
        c.insertText(QStringLiteral("italic "), f);
        f.setFontItalic(false);
        f.setFontUnderline(true);
        f.setFontFamilies({QStringLiteral("Arial")});
        f.setFontPointSize(11.5);
        c.insertText(QStringLiteral("underlined Arial "), f);
        f.setFontUnderline(false);
        f.setFontFamilies({QStringLiteral("ＭＳ ゴシック")}); // a font name beyond ASCII
        c.insertText(QStringLiteral("gothic "), f);
        QTextCharFormat link = ReportPlainFormat();
        link.setAnchor(true);
        link.setAnchorHref(QStringLiteral("https://example.org/µm?b=1"));
        c.insertText(QStringLiteral("a link"), link);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        c.insertBlock(centred);
        c.insertText(QStringLiteral("centred "), ReportPlainFormat());
        QTextCharFormat coloured = ReportPlainFormat();
        coloured.setForeground(QColor(200, 0, 0));
        coloured.setBackground(QColor(0, 0, 255));
        c.insertText(QStringLiteral("red on blue"), coloured);

        const QByteArray rtf = WriteRtf(*window->document());
        // Plain 7-bit text, as the format asks; headings in 14 points, bold.
        for (const char ch : rtf)
            QVERIFY2(static_cast<unsigned char>(ch) < 0x80, rtf.constData());
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));
        // \fs counts half-points, so \fs28 is the 14-point heading, followed by bold.
        QVERIFY(rtf.contains("\\fs28\\b "));
        QVERIFY(rtf.contains("\\u8364?"));

        QTextDocument back;
        // An empty result means the data was read; the name given appears in ReadRtf's error
        // messages.
        QCOMPARE(ReadRtf(rtf, back, QStringLiteral("x.rtf")), QString());
        QCOMPARE(back.blockCount(), window->document()->blockCount());
        QCOMPARE(AllRuns(back), AllRuns(*window->document()));
        // The mask drops the vertical alignment bits, so only the horizontal alignment is
        // compared.
        QCOMPARE(back.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // colours by their number in the colour table, after its automatic entry
        const QTextCharFormat lastRun = (--back.lastBlock().end()).fragment().charFormat();
        QCOMPARE(lastRun.foreground().color(), QColor(200, 0, 0));
        QCOMPARE(lastRun.background().color(), QColor(0, 0, 255));
        // Reading what was read gives the same file again.
        QCOMPARE(WriteRtf(back), rtf);
    }

    // What the issue of the colour table and of characters beyond ASCII
    // broke: red text came back black, blue came back red, "Café" and
    // "größe" in font names and link targets came back with "?".
    void rtfKeepsColoursFontsAndLinks()
    {
        QTextDocument doc;
        QTextCursor c(&doc);
        // An invalid QColor stands for no colour set, which matches what the loop below reads back
        // when the brush property is absent.
        struct Piece {
            QString text, family, href;
            QColor fg, bg;
        };
        const QList<Piece> pieces = {
            {QStringLiteral("red "), QStringLiteral("Arial"), {}, QColor(255, 0, 0), {}},
            {QStringLiteral("blue "), QStringLiteral("Arial"), {}, QColor(0, 0, 255), {}},
            {QStringLiteral("on yellow "), QStringLiteral("Café Sans"), {}, {}, QColor(255, 255, 0)},
            {QStringLiteral("größe "), QStringLiteral("größe Mono"), {}, QColor(0, 128, 0), QColor(255, 0, 0)},
            {QStringLiteral("link"), QStringLiteral("Arial"), QStringLiteral("https://example.org/größe?q=Café"), {},
                {}},
            {QStringLiteral(" file"), QStringLiteral("Arial"), QStringLiteral("file:///my docs/Café.txt"), {}, {}},
        };
        for (const Piece& p : pieces) {
            QTextCharFormat f = ReportPlainFormat();
            f.setFontFamilies({p.family});
            if (p.fg.isValid())
                f.setForeground(p.fg);
            if (p.bg.isValid())
                f.setBackground(p.bg);
            if (!p.href.isEmpty()) {
                f.setAnchor(true);
                f.setAnchorHref(p.href);
            }
            c.insertText(p.text, f);
        }
        QTextDocument back;
        QCOMPARE(ReadRtf(WriteRtf(doc), back, QStringLiteral("x.rtf")), QString());
        int i = 0;
        // All pieces are in the first block; i counts fragments, so a merged or split piece shows
        // up as a text mismatch or as a count other than six.
        for (auto it = back.begin().begin(); !it.atEnd(); ++it, ++i) {
            QVERIFY(i < pieces.size());
            const QTextCharFormat f = it.fragment().charFormat();
            const Piece& p = pieces[i];
            QCOMPARE(it.fragment().text(), p.text);
            QCOMPARE(f.fontFamilies().toStringList().value(0), p.family);
            QCOMPARE(f.anchorHref(), p.href);
            // A colour is compared only when the property is set; otherwise an invalid colour is
            // expected, so a colour that should be absent must not come back as black.
            QCOMPARE(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(), p.fg);
            QCOMPARE(f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : QColor(), p.bg);
        }
        QCOMPARE(i, pieces.size());
    }

    // A file read, written and read again gives the same document and the
    // same file: the writer keeps what the reader took, and the reader
    // takes back what the writer wrote.
    void rtfReadWriteReadIsStable_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        // \cf0 names the automatic entry and \cf9 an index beyond the table; both must read the
        // same after one write.
        QTest::newRow("colour table with its automatic entry")
            << QByteArray("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                          "{\\cf1 red}{\\cf2 blue}{\\highlight2 on blue}{\\cf0 automatic}{\\cf9 none}}");
        // Without the leading ';' the first colour is entry 0, so \cf1 here is the blue one.
        QTest::newRow("colour table without it")
            << QByteArray("{\\rtf1{\\colortbl\\red255\\green0\\blue0;\\red0\\green0\\blue255;}{\\cf1 blue}{\\cf0 x}}");
        QTest::newRow("font names in \\u and \\'hh")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fnil Caf\\u233?;}{\\f1 Gr\\'f6\\'dfe;}{\\f2{\\*\\falt X} Y;}}"
                          "\\f0 x\\f1 y\\f2 z\\f7 w}");
        // HYPERLINK targets quoted with Unicode escapes, quoted with spaces, and unquoted.
        QTest::newRow("link targets") << QByteArray(
            "{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/gr\\u246?\\u223?e\"}}"
            "{\\fldrslt one}}{\\field{\\*\\fldinst HYPERLINK \"file:///my docs/a b.txt\"}{\\fldrslt two}}"
            "{\\field{\\*\\fldinst{HYPERLINK https://example.org/plain}}{\\fldrslt three}}}");
        QTest::newRow("unicode skips and surrogates")
            << QByteArray("{\\rtf1 \\uc0\\u8364 {\\uc2\\u8364\\'80\\'81x}\\u-10179?\\u-8704?\\u21487?end}");
        QTest::newRow("control characters and marks")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset\\u0 0\\~Sans;}}\\f0 a\\u1?b\\u8233?c\\u65532?d"
                          "\\'01e\x01f{\\field{\\*\\fldinst{HYPERLINK \"x\\u9?y\\~z\"}}{\\fldrslt g}}}");
        QTest::newRow("escapes and symbols")
            << QByteArray("{\\rtf1 a\\{b\\}c\\\\d\\~e\\_f\\tab g\\line h\\emdash\\endash\\bullet\\lquote\\rquote"
                          "\\ldblquote\\rdblquote\\emspace i\\'80\\'9f\\'ff}");
        // Covers state that groups restore on closing and state that \plain and \pard reset.
        QTest::newRow("groups, plain and paragraph state")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 A;}{\\f1 B;}}\\f1\\fs21\\b bold {\\i\\plain plain {\\ul u}} "
                          "{\\sub sub}{\\super sup}{\\strike s}\\par\\pard\\qc\\li1440 centre\\par\\qr right "
                          "\\qj\\pard left\\par\\par\\page after}");
        // \bin3 takes the next three bytes, "{}x", as binary data, so the braces in them must not
        // open or close a group.
        QTest::newRow("unknown destinations and binary")
            << QByteArray("{\\rtf1 {\\*\\unknowndest hidden {nested}}\\frobnicate42 a\\-b\\bin3 {}xc"
                          "{\\stylesheet{\\s0 N;}}{\\info{\\title T}}d}");
        // A small PNG made here and hex-encoded into a \pict group, the way RTF stores pictures.
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(QColor(200, 10, 10));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QTest::newRow("picture") << QByteArray(
            "{\\rtf1 before{\\pict\\pngblip\\picw3\\pich2\\picwgoal90\\pichgoal60 " + png.toHex() + "}after}");
        // A report as another word processor saved it, with the extra groups such programs write.
        QTest::newRow("a report saved again by a word processor")
            << ReadFile(QStringLiteral(VEKORA_GUI_TESTDATA "/report-libreoffice.rtf"));
    }

    // The input itself need not come back byte for byte. After one read and write the result must
    // be stable: the second document looks like the first, and writing it gives the same bytes
    // again.
    void rtfReadWriteReadIsStable()
    {
        QFETCH(QByteArray, rtf);
        QTextDocument first;
        QCOMPARE(ReadRtf(rtf, first, QStringLiteral("x.rtf")), QString());
        const QByteArray written = WriteRtf(first);
        QTextDocument second;
        QCOMPARE(ReadRtf(written, second, QStringLiteral("x.rtf")), QString());
        QCOMPARE(AllRuns(second), AllRuns(first));
        QCOMPARE(WriteRtf(second), written);
    }

    void rtfThroughTheMenu()
    {
        QTemporaryDir dir;
        window->add("@H..... Data .....");
        window->add("There are 5 specimens");
        const QString path = dir.filePath(QStringLiteral("report.rtf"));
        ui.saveFiles = {path.toStdString()};
        trigger(QStringLiteral("&File"), QStringLiteral("Save RT file ..."));
        QCOMPARE(ui.dialogs.back().filters, (std::vector<std::pair<std::string, std::string>> {{"RT files", "*.rtf"}}));
        // The runs are taken before makeWindow replaces the window that holds them.
        const QList<QList<Run>> written = AllRuns(*window->document());

        makeWindow();
        ui.files = {path.toStdString()};
        trigger(QStringLiteral("&File"), QStringLiteral("Open RT file ..."));
        QVERIFY(ui.errors.empty());
        QCOMPARE(AllRuns(*window->document()), written);
    }

    void foreignRtf_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QList<QList<Run>>>("runs");
        const QString times = QStringLiteral("Times New Roman");
        const QString arial = QStringLiteral("Arial");
        // Expected: \f1 selects Arial; \fs20 is 10 points and \fs32 16 points; \b0 ends bold. The
        // style sheet, info and generator groups add no text. The final \par leaves an empty last
        // paragraph.
        QTest::newRow("word processor") << QByteArray(
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\froman\\fprq2 Times New Roman;}"
            "{\\f1\\fswiss\\fcharset0 Arial{\\*\\falt Helvetica};}}\r\n"
            "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
            "{\\stylesheet{\\s0 Normal;}{\\s1\\b Heading 1;}}"
            "{\\info{\\title A title}{\\author Someone}}"
            "{\\*\\generator Writer 7.0;}\\viewkind4\\uc1\r\n"
            "\\pard\\sa200\\sl276\\slmult1\\f1\\fs20\\lang9 Hello \\b bold\\b0  world\\par\r\n"
            "\\pard\\qc\\fs32 Big\\par\r\n}")
                                        << QList<QList<Run>> {{R(QStringLiteral("Hello "), arial, 10, false),
                                                                  R(QStringLiteral("bold"), arial, 10, true),
                                                                  R(QStringLiteral(" world"), arial, 10, false)},
                                               {R(QStringLiteral("Big"), arial, 16, false)}, {}};
        QTest::newRow("escapes and unicode skipping")
            << QByteArray("{\\rtf1{\\fonttbl\\f0 Times New Roman;}\\f0 caf\\'e9 \\'80 \\u8364\\'80 "
                          "{\\uc2\\u8364\\'80\\'81x}y\\{\\}\\\\}")
            << QList<QList<Run>> {{R(QStringLiteral("café € € €xy{}\\"), times, 12, false)}};
        // Pictures, headers, footers, bookmarks and unknown destinations add no text; \- adds none
        // either, \bin2 skips "{}", and \line becomes U+2028, a line break inside the paragraph.
        QTest::newRow("unknown words and destinations")
            << QByteArray("{\\rtf1 {\\*\\unknowndest hidden {nested}}\\frobnicate42 a\\-b"
                          "{\\pict\\wmetafile8\\picw10 0102abcdef}{\\header head}{\\footer foot}"
                          "{\\*\\bkmkstart mark}c\\bin2 {}d\\line e}")
            << QList<QList<Run>> {{R(QStringLiteral("abcd\u2028e"), QString(), 12, false)}};
        // A UTF-8 byte-order mark and blanks before the opening brace are accepted.
        QTest::newRow("byte-order mark and blanks before the group")
            << QByteArray("\xEF\xBB\xBF \r\n{\\rtf1{\\fonttbl\\f0 Times New Roman;}\\f0 text}")
            << QList<QList<Run>> {{R(QStringLiteral("text"), times, 12, false)}};
        // The field result becomes a link run that carries the HYPERLINK target and the underline
        // from the result's group; the text after the field is plain again.
        QTest::newRow("hyperlink field") << QByteArray(
            "{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"https://example.org\"}}"
            "{\\fldrslt{\\ul site}}} after}")
                                         << QList<QList<Run>> {{R(QStringLiteral("site"), QString(), 12, false, false,
                                                                    true, QStringLiteral("https://example.org")),
                                                R(QStringLiteral(" after"), QString(), 12, false)}};
    }

    void foreignRtf()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QList<QList<Run>>, runs);
        QTextDocument doc;
        QCOMPARE(ReadRtf(rtf, doc, QStringLiteral("x.rtf")), QString());
        QList<QList<Run>> got = AllRuns(doc);
        // Text in no font of the table takes the document's default font.
        for (auto& paragraph : runs)
            for (Run& r : paragraph)
                if (r.family.isEmpty())
                    r.family = doc.defaultFont().family();
        QCOMPARE(got, runs);
    }

    // data/report.rtf is a report this program saved; LibreOffice 7.4 saved
    // it again as data/report-libreoffice.rtf, with its style sheet, info
    // group and colour table (regenerate on purpose with
    // "libreoffice --headless --convert-to rtf report.rtf" in another folder).
    void wordProcessorFile()
    {
        const QString data = QStringLiteral(VEKORA_GUI_TESTDATA "/");
        QTextDocument ours;
        QTextDocument theirs;
        QCOMPARE(ReadRtf(ReadFile(data + QStringLiteral("report.rtf")), ours, QStringLiteral("report.rtf")), QString());
        QCOMPARE(ReadRtf(ReadFile(data + QStringLiteral("report-libreoffice.rtf")), theirs,
                     QStringLiteral("report-libreoffice.rtf")),
            QString());
        // More than ten paragraphs, so the comparison covers more than the header.
        QVERIFY(ours.blockCount() > 10);
        QCOMPARE(AllRuns(theirs), AllRuns(ours));
        // Block 5 holds the first heading's text, which keeps its 14-point bold Courier new
        // through the other program's save.
        QCOMPARE(AllRuns(ours)[5],
            QList<Run> {R(QStringLiteral("..... Consensus mode ....."), QStringLiteral("Courier new"), 14, true)});
    }

    void refusedFilesKeepTheReport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("text file") << "notes.rtf" << QByteArray("just text\n") << "Not a rich text file: notes.rtf";
        QTest::newRow("HTML") << "page.rtf" << QByteArray("<html>{\\rtf1}</html>") << "Not a rich text file: page.rtf";
        QTest::newRow("empty") << "empty.rtf" << QByteArray() << "Not a rich text file: empty.rtf";
        // An empty name means no file is written, so opening fails before any parsing.
        QTest::newRow("missing") << "" << QByteArray() << "Cannot open ";
        // Files that would cost far more than their size: groups nested past
        // any word processor's, bare paragraph marks, a picture whose header
        // claims more pixels than a file's worth.
        QTest::newRow("deep groups") << "deep.rtf" << QByteArray("{\\rtf1 " + QByteArray(1 << 20, '{'))
                                     << "Cannot read deep.rtf:\nits groups are nested more than 512 deep";
        // 200000 marks of four bytes each; the limit in the message is the one the reader derives
        // from the file's size.
        QByteArray pars = "{\\rtf1 ";
        for (int i = 0; i < 200000; ++i)
            pars += "\\par";
        QTest::newRow("paragraph marks")
            << "pars.rtf" << pars + "}"
            << "Cannot read pars.rtf:\nit holds more paragraphs than a file of its size can (54096)";
        // The PNG signature and the start of the header chunk as hex. Each row inserts its own
        // width and height after them, so a tiny file can claim any picture size.
        const QByteArray ihdr = "89504e470d0a1a0a0000000d49484452";
        const QByteArray rest
            = "0802000000414d0ddd0000000c49444154789c63606060000000040001f61738550000000049454e44ae426082";
        // 0x2af8 is 11000 for both width and height; the header's checksum depends on these bytes,
        // hence each row's own tail.
        QTest::newRow("picture of 11000 x 11000 pixels")
            << "bomb.rtf" << QByteArray("{\\rtf1 {\\pict\\pngblip " + ihdr + "00002af800002af8" + rest + "}}")
            << "Cannot read bomb.rtf:\nits pictures (11000 x 11000 pixels the last) need more memory than a file "
               "of its size may";
        // 0x4e20 is 20000; this picture is refused by the fixed pixel limit, where the 11000 case
        // is refused by a limit relative to the file's size.
        QTest::newRow("picture of 20000 x 20000 pixels")
            << "huge.rtf"
            << QByteArray("{\\rtf1 {\\pict\\pngblip " + ihdr + "00004e2000004e20"
                   + "08020000006c12d16e0000000c49444154789c63606060000000040001f61738550000000049454e44ae426082"
                   + "}}")
            << "Cannot read huge.rtf:\na picture of 20000 x 20000 pixels is beyond the limit of 134 megapixels";
    }

    void refusedFilesKeepTheReport()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // gone.rtf is never created, so the open fails for a missing file.
        QString path = dir.filePath(name.isEmpty() ? QStringLiteral("gone.rtf") : name);
        if (!name.isEmpty())
            WriteFile(path, content);
        window->add("There are 5 specimens");
        const QString before = window->document()->toPlainText();
        ui.files = {path.toStdString()};
        trigger(QStringLiteral("&File"), QStringLiteral("Open RT file ..."));
        QCOMPARE(ui.errors.size(), std::size_t(1));
        // startsWith, because the message goes on: "Cannot open " is followed by the path.
        QVERIFY2(QString::fromStdString(ui.errors[0]).startsWith(error), ui.errors[0].c_str());
        // A refused file leaves the report as it was.
        QCOMPARE(window->document()->toPlainText(), before);
    }

    void pdfExport()
    {
        QTemporaryDir dir;
        window->add("@H..... Consensus mode .....");
        // 120 lines, enough for the PDF to need at least two pages.
        for (int i = 1; i <= 120; ++i)
            window->add(QStringLiteral("Specimen line %1").arg(i).toStdString());
        const QString path = dir.filePath(QStringLiteral("listing.pdf"));
        ui.saveFiles = {path.toStdString()};
        trigger(QStringLiteral("&File"), QStringLiteral("Export to PDF ..."));
        QVERIFY(ui.errors.empty());
        QCOMPARE(
            ui.dialogs.back().filters, (std::vector<std::pair<std::string, std::string>> {{"PDF files", "*.pdf"}}));
        // After a successful export the window asks exactly once to open the written file.
        QCOMPARE(opened, QList<QUrl> {QUrl::fromLocalFile(path)});

        QProcess pdftotext;
        // -layout keeps the footer on its own line; pages are separated by form feeds, so
        // splitting on \f gives one string per page.
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY2(pdftotext.waitForFinished(30000), "pdftotext did not run");
        QCOMPARE(pdftotext.exitCode(), 0);
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(pages.size() >= 2, qPrintable(text));
        for (const QString& line : {QStringLiteral("Vekora (C) 2021"), QStringLiteral("..... Consensus mode ....."),
                 QStringLiteral("Specimen line 1"), QStringLiteral("Specimen line 120"), QString(74, QLatin1Char('-'))})
            QVERIFY2(text.contains(line), qPrintable(line));
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY2(pages[p].contains(QLatin1String("Vekora report")), qPrintable(pages[p]));
            // Each page ends with the file name and its page number, counting from 1.
            const QRegularExpression footer(QStringLiteral("listing\\.pdf\\s+%1\\s*$").arg(p + 1));
            QVERIFY2(footer.match(pages[p]).hasMatch(), qPrintable(pages[p]));
        }
    }

    void pdfWithoutAViewerSaysWhereItIs()
    {
        QTemporaryDir dir;
        // The hook reports failure; the file must still be written, and the user is told where it
        // is instead of getting an error.
        window->setOpenUrl([](const QUrl&) { return false; });
        const QString path = dir.filePath(QStringLiteral("listing.pdf"));
        ui.saveFiles = {path.toStdString()};
        trigger(QStringLiteral("&File"), QStringLiteral("Export to PDF ..."));
        QVERIFY(QFile::exists(path));
        QVERIFY(ui.errors.empty());
        QCOMPARE(ui.informations,
            std::vector<std::string> {"No program opened the PDF file.\nIt was written to\n" + path.toStdString()});
    }

    // Links show in the palette's link colour; the document keeps the colour
    // it was given, which the saved files keep.
    void linksTakeThePaletteColour()
    {
        QTextCursor c(window->document());
        c.movePosition(QTextCursor::End);
        QTextCharFormat link = ReportPlainFormat();
        link.setAnchor(true);
        link.setAnchorHref(QStringLiteral("https://example.org/"));
        link.setForeground(QColor(Qt::blue));
        c.insertText(QStringLiteral("a link"), link);
        const QTextBlock block = c.block();
        // Reads the colour the layout draws with from the block's extra formats, not the colour
        // stored in the document.
        auto shown = [&block] {
            for (const QTextLayout::FormatRange& r : block.layout()->formats())
                if (r.format.hasProperty(QTextFormat::ForegroundBrush))
                    return r.format.foreground().color();
            return QColor();
        };
        for (const QColor& colour : {QColor(0xff, 0xaa, 0x00), QColor(0x44, 0xcc, 0xff)}) {
            QPalette p = window->palette();
            p.setColor(QPalette::Link, colour);
            window->setPalette(p); // as a theme changes
            // Processing events lets the palette change reach the window before the layout is
            // read.
            QCoreApplication::processEvents();
            QCOMPARE(shown(), colour);
        }
        // The document itself keeps blue, and blue's entry appears in the saved RTF colour table.
        QCOMPARE((--block.end()).fragment().charFormat().foreground().color(), QColor(Qt::blue));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("links.rtf"));
        QVERIFY(window->saveRtf(path).isEmpty());
        QFile rtf(path);
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        QVERIFY(rtf.readAll().contains("\\red0\\green0\\blue255;"));
    }

    void failedSavesShowTheErrorAndKeepFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("where");
        // Three kinds of file times three unwritable targets gives nine rows.
        for (const char* kind : {"txt", "rtf", "pdf"}) {
            QTest::addRow("%s, parent is a file", kind) << kind << "file";
            QTest::addRow("%s, missing folder", kind) << kind << "missing";
            QTest::addRow("%s, read-only folder", kind) << kind << "readonly";
        }
    }

    void failedSavesShowTheErrorAndKeepFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, where);
        QTemporaryDir dir;
        QString path;
        if (where == QLatin1String("file")) {
            // A regular file named plain is used as a folder, which cannot hold report.txt,
            // report.rtf or report.pdf.
            WriteFile(dir.filePath(QStringLiteral("plain")), "x");
            path = dir.filePath(QStringLiteral("plain/report.") + kind);
        } else if (where == QLatin1String("missing")) {
            path = dir.filePath(QStringLiteral("nowhere/report.") + kind);
        } else {
            // Root writes into any folder, whatever its permissions.
            if (geteuid() == 0)
                QSKIP("a read-only folder is writable for root");
            QDir().mkpath(dir.filePath(QStringLiteral("ro")));
            path = dir.filePath(QStringLiteral("ro/report.") + kind);
            WriteFile(path, "old content");
            // Owner read and execute only: the old file can be read but the folder takes no new or
            // replaced file.
            QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        const QByteArray before = ReadFile(path);

        ui.saveFiles = {path.toStdString()};
        if (kind == QLatin1String("txt"))
            trigger(QStringLiteral("&File"), QStringLiteral("Save TXT file ..."));
        else if (kind == QLatin1String("rtf"))
            trigger(QStringLiteral("&File"), QStringLiteral("Save RT file ..."));
        else
            trigger(QStringLiteral("&File"), QStringLiteral("Export to PDF ..."));
        // Write permission is given back before any check can fail, so QTemporaryDir can remove
        // the folder.
        QFile::setPermissions(dir.filePath(QStringLiteral("ro")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QCOMPARE(ui.errors.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(ui.errors[0]).contains(path), ui.errors[0].c_str());
        // The old content, or nothing for a missing target, must survive the failed save.
        QCOMPARE(ReadFile(path), before);
        // A failed PDF export must not ask to open anything.
        QVERIFY(opened.isEmpty());
    }

    void cancelledDialogsChangeNothing()
    {
        window->add("There are 5 specimens");
        const QString before = window->document()->toPlainText();
        // With no paths scripted after init, each of the five dialogs is shown and yields nothing,
        // as when the user cancels.
        for (const char* item :
            {"Open TXT file ...", "Open RT file ...", "Save TXT file ...", "Save RT file ...", "Export to PDF ..."})
            trigger(QStringLiteral("&File"), QString::fromLatin1(item));
        QCOMPARE(ui.dialogs.size(), std::size_t(5));
        QVERIFY(ui.errors.empty());
        QVERIFY(opened.isEmpty());
        QCOMPARE(window->document()->toPlainText(), before);
    }

    void placementIsWrittenOnCloseAndRestored()
    {
        TIniFile settings;
        makeWindow(&settings);
        window->show();
        // The geometry is read back after the window is exposed, since the window system may
        // adjust what was set.
        window->setGeometry(110, 120, 500, 400);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect where = window->geometry();
        // E&xit hides the window and writes its placement into the given settings.
        trigger(QStringLiteral("&File"), QStringLiteral("E&xit"));
        QVERIFY(!window->isVisible());

        TWindowPlacement wp {};
        QVERIFY(ReadWindowPlacement(settings, "vekLstF", wp));
        QCOMPARE(wp[1], 1);
        // Entries 6 to 9 are read as left, top, right and bottom, with right and bottom exclusive,
        // hence the -1 when building the QRect.
        QCOMPARE((QRect(QPoint(wp[6], wp[7]), QPoint(wp[8] - 1, wp[9] - 1))), where);

        // The window lives on and still collects lines.
        window->add("after closing");
        QVERIFY(window->document()->toPlainText().contains(QLatin1String("after closing")));

        // A new window given the same settings starts at the saved geometry.
        TvekLstF second(ui, &settings);
        QCOMPARE(second.geometry(), where);
    }

    void linkOpensOnClick()
    {
        QTextCursor c(window->document());
        c.movePosition(QTextCursor::End);
        QTextCharFormat link = ReportPlainFormat();
        link.setAnchor(true);
        link.setAnchorHref(QStringLiteral("https://example.org/help"));
        c.insertText(QStringLiteral("a hyperlink to click"), link);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Five characters back from the end puts the click inside the link text.
        c.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 5);
        const QPoint at = window->Editor()->cursorRect(c).center();
        QTest::mouseClick(window->Editor()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(opened, QList<QUrl> {QUrl(QStringLiteral("https://example.org/help"))});
    }

    void formatButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("rtf"); // what the saved line then holds
        // Each row gives the button's tool tip and what the written RTF must contain. Character
        // formats follow the 10-point \fs20. Paragraph formats follow \pard\plain, where \li720 is
        // 720 twips, half an inch.
        QTest::newRow("bold") << "Bold"
                              << "\\fs20\\b sample";
        QTest::newRow("italic") << "Italic"
                                << "\\fs20\\i sample";
        QTest::newRow("underline") << "Underline"
                                   << "\\fs20\\ul sample";
        QTest::newRow("strike-through") << "Strike-through"
                                        << "\\fs20\\strike sample";
        QTest::newRow("subscript") << "Subscript"
                                   << "\\fs20\\sub sample";
        QTest::newRow("superscript") << "Superscript"
                                     << "\\fs20\\super sample";
        QTest::newRow("centre") << "Centre"
                                << "\\pard\\plain\\qc {";
        QTest::newRow("align right") << "Align right"
                                     << "\\pard\\plain\\qr {";
        QTest::newRow("indent") << "Indent"
                                << "\\pard\\plain\\li720 {";
        // A numbered list is written as an indented paragraph whose marker "1." and tab are plain
        // text.
        QTest::newRow("numbered list") << "Numbered list"
                                       << "\\li720 {\\f0\\fs20 1.\\tab }";
    }

    void formatButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, rtf);
        window->add("sample");
        // Block 3 is the added line, after the three header lines; the cursor selects it to its
        // end.
        QTextCursor c(window->document()->findBlockByNumber(3));
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        window->Editor()->setTextCursor(c);
        QAction* action = nullptr;
        // Buttons are found by their tool tip; with several matches the last one wins.
        for (QAction* a : window->findChildren<QAction*>())
            if (a->toolTip() == button)
                action = a;
        QVERIFY(action && action->isEnabled());
        action->trigger();
        const QByteArray written = WriteRtf(*window->document());
        QVERIFY2(written.contains(rtf.toLatin1()), written.constData());
        // The document is written the same after reading it back.
        QTextDocument back;
        QCOMPARE(ReadRtf(written, back, QStringLiteral("x.rtf")), QString());
        if (button != QLatin1String("Numbered list")) // a list comes back as its marker text
            QCOMPARE(WriteRtf(back), written);
    }

    void menusAsTheUserSeesThem()
    {
        QStringList file;
        // Separators are listed as "-" so that their places in the menu are checked too.
        for (QAction* a : Menu(window.get(), QStringLiteral("&File"))->actions())
            file << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(file,
            (QStringList {QStringLiteral("Open TXT file ..."), QStringLiteral("Open RT file ..."),
                QStringLiteral("Save TXT file ..."), QStringLiteral("Save RT file ..."), QStringLiteral("Clear"),
                QStringLiteral("Print..."), QStringLiteral("Export to PDF ..."), QStringLiteral("-"),
                QStringLiteral("E&xit")}));
        for (const char* item : {"Select all", "Cut", "Copy", "Paste"})
            QVERIFY2(MenuAction(window.get(), QStringLiteral("Edit"), QString::fromLatin1(item)), item);
        QVERIFY(MenuAction(window.get(), QStringLiteral("Help"), QStringLiteral("Contents")));
        QAction* about = MenuAction(window.get(), QStringLiteral("Help"), QStringLiteral("&About..."));
        // About must be enabled both before and after a handler is set; triggering it then calls
        // the handler exactly once.
        QVERIFY(about->isEnabled()); // the shared about box
        int shown = 0;
        window->setAboutHandler([&shown] { ++shown; });
        QVERIFY(about->isEnabled());
        about->trigger();
        QCOMPARE(shown, 1);
        // The title the user sees and the object name are both fixed by the window.
        QCOMPARE(window->windowTitle(), QStringLiteral("Report listing"));
        QCOMPARE(window->objectName(), QStringLiteral("vekLstF"));
    }
};

QTEST_MAIN(ReportTest)
#include "report_test.moc"
