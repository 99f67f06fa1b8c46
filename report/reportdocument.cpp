/*
 * Builds, saves, opens and exports the report held in a QTextDocument. ReportInitialize clears the
 * document and writes the three header lines, then ReportAdd appends each program line at the end,
 * turning a heading into an empty paragraph plus 14-point bold text. The text and RTF saves and
 * the PDF export all go through SaveAtomic, which hands WriteFileAtomic a writer callback and
 * turns its error text into a message. The openers read the whole file first and return a message,
 * without touching the document, when reading fails. PDF pages are painted from a clone laid out
 * for the writer, so the document on screen keeps its own layout.
 */
#include "report/reportdocument.h"

#include "report/datetimetext.h"
#include "report/reportlines.h"

#include "report/rtf.h"

#include "fileio/atomicfile.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <filesystem>
#include <memory>

namespace vek {

namespace {

const QString kCourier = QStringLiteral("Courier new");
// Shared by ReportHeaderTexts and ReportInitialize, so the plain-text header and the document's
// rule have the same 74 dashes.
constexpr int kRuleLength = 74;

QTextCharFormat CourierFormat(double points, bool bold)
{
    QTextCharFormat fmt;
    fmt.setFontFamilies({kCourier});
    fmt.setFontPointSize(points);
    fmt.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return fmt;
}

// The cursor at the end of the document, on an empty paragraph: lines are
// only ever appended.
QTextCursor EndOfReport(QTextDocument& doc)
{
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    // ReportAdd always ends on an empty block, but a document filled by OpenReportText ends on its
    // last text line; a new block keeps that line intact.
    if (!cursor.block().text().isEmpty())
        cursor.insertBlock(QTextBlockFormat(), ReportPlainFormat());
    return cursor;
}

// Every report file goes through the program's one atomic write: a failure
// leaves an existing file as it was.
QString SaveAtomic(const QString& path, const TFileWriter& writer)
{
    // WriteFileAtomic returns an empty string on success and the reason otherwise; the path is
    // converted with the local file-name encoding.
    const std::string why = WriteFileAtomic(QFile::encodeName(path).toStdString(), writer);
    if (why.empty())
        return {};
    return QStringLiteral("Cannot write %1:\n%2").arg(path, QString::fromStdString(why));
}

QString SaveAtomic(const QString& path, const QByteArray& content)
{
    // The lambda holds content by reference, which is safe because it only runs inside this
    // SaveAtomic call.
    return SaveAtomic(path, [&content](int fd, const std::filesystem::path&) {
        return WriteAll(fd, content.constData(), static_cast<std::size_t>(content.size()));
    });
}

QString ReadAll(const QString& path, QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open %1:\n%2").arg(path, file.errorString());
    data = file.readAll();
    // readAll also returns empty data on failure, so error() is what tells a failed read apart
    // from an empty file.
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot read %1:\n%2").arg(path, file.errorString());
    return {};
}

} // namespace

QTextCharFormat ReportPlainFormat() { return CourierFormat(10, false); }
QTextCharFormat ReportHeadingFormat() { return CourierFormat(14, true); }
QTextCharFormat ReportTitleFormat() { return CourierFormat(16, true); }

QString ReportDateTime(const QDateTime& when) { return QStringLiteral("Date/time: ") + DateTimeText(when); }

QString ReportCopyright(const QString& programName, const QString& copyYear)
{
    return QStringLiteral("(C) %1 the %2 authors").arg(copyYear, programName);
}

QStringList ReportHeaderTexts(
    const QString& programName, const QString& version, const QString& copyYear, const QDateTime& when)
{
    return {programName + QLatin1Char(' ') + ReportCopyright(programName, copyYear),
        QStringLiteral("Program version: ") + version + QStringLiteral(", ") + ReportDateTime(when),
        QString(kRuleLength, QLatin1Char('-'))};
}

void ReportInitialize(QTextDocument& doc, const QString& programName, const QString& version, const QString& copyYear,
    const QDateTime& when)
{
    // Undo is off so that the clearing and the header are no undo steps; setModified(false)
    // afterwards marks a new report as unchanged.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    doc.setDefaultFont(QFont(kCourier, 10));
    const QTextCharFormat plain = ReportPlainFormat();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    // Gives the first, still empty block the plain format, so the title line's block matches the
    // others.
    cursor.setBlockCharFormat(plain);
    cursor.insertText(programName + QLatin1Char(' '), ReportTitleFormat());
    cursor.insertText(ReportCopyright(programName, copyYear), plain);
    cursor.insertBlock(QTextBlockFormat(), plain);
    cursor.insertText(QStringLiteral("Program version: ") + version + QStringLiteral(", "), plain);
    cursor.insertText(ReportDateTime(when), plain);
    cursor.insertBlock(QTextBlockFormat(), plain);
    cursor.insertText(QString(kRuleLength, QLatin1Char('-')), plain);
    cursor.insertBlock(QTextBlockFormat(), plain);
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
    doc.setModified(false);
}

int ReportAdd(QTextDocument& doc, const QString& line)
{
    QTextCursor cursor = EndOfReport(doc);
    cursor.beginEditBlock();
    const QTextCharFormat plain = ReportPlainFormat();
    // Uses the same rule as the plain-text log. For example, "@HResults" becomes an empty
    // paragraph and then "Results" in 14-point bold. "@H" alone is shorter than three characters,
    // so it is written as plain text.
    if (const std::string text = line.toStdString(); IsReportHeading(text)) {
        cursor.insertBlock(QTextBlockFormat(), plain);
        cursor.insertText(QString::fromStdString(ReportHeadingText(text)), ReportHeadingFormat());
    } else if (!line.isEmpty()) {
        cursor.insertText(line, plain);
    }
    // Every call ends with a fresh empty block. An empty line therefore leaves only this block,
    // which shows as one blank paragraph.
    cursor.insertBlock(QTextBlockFormat(), plain);
    cursor.endEditBlock();
    // The count includes the empty block the cursor waits on. After ReportInitialize there are 4
    // blocks; adding "x" fills block 4 and opens block 5, so the call returns 5.
    return doc.blockCount();
}

QString SaveReportText(const QTextDocument& doc, const QString& path)
{
    // toPlainText already ends in a newline from the trailing empty block; the added one is the
    // extra line end that OpenReportText removes again.
    return SaveAtomic(path, (doc.toPlainText() + QLatin1Char('\n')).toUtf8());
}

QString SaveReportRtf(const QTextDocument& doc, const QString& path) { return SaveAtomic(path, WriteRtf(doc)); }

QString OpenReportText(QTextDocument& doc, const QString& path)
{
    QByteArray data;
    if (QString error = ReadAll(path, data); !error.isEmpty())
        return error;
    // Stateless decoding reports invalid UTF-8 through hasError; Latin-1 then serves as the
    // fallback because it maps every byte to a character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = QString::fromLatin1(data);
    // Converts CRLF to LF so that a file saved on Windows leaves no carriage returns inside the
    // lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Saving adds one line end after the text; take it off again so that a
    // saved and reopened report is the same.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    doc.setPlainText(text);
    return {};
}

QString OpenReportRtf(QTextDocument& doc, const QString& path)
{
    QByteArray data;
    if (QString error = ReadAll(path, data); !error.isEmpty())
        return error;
    return ReadRtf(data, doc, QFileInfo(path).fileName());
}

namespace {

// Margins in points: the page's text, the header and footer, the page number.
constexpr double kLeft = 20, kTop = 50, kRight = 20, kBottom = 50;
constexpr double kHeaderMargin = 5;
constexpr double kNumberSide = 10, kNumberBottom = 5;

// Writes the pages of doc as PDF to out; false when painting could not start.
bool WritePdf(const QTextDocument& doc, QIODevice& out, const TPdfTexts& texts, const QString& footer)
{
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Vekora"));
    writer.setTitle(texts.header);
    // At 600 dpi, dpp = 600/72 ≈ 8.33, so the 20-point left margin is about 167 device pixels.
    const double dpp = writer.resolution() / 72.0; // device pixels per point
    const QRectF page(0, 0, writer.width(), writer.height());
    const QRectF body(
        kLeft * dpp, kTop * dpp, page.width() - (kLeft + kRight) * dpp, page.height() - (kTop + kBottom) * dpp);

    // The clone takes the paint device and page size, leaving the caller's document untouched;
    // unique_ptr owns it.
    std::unique_ptr<QTextDocument> copy(doc.clone());
    copy->documentLayout()->setPaintDevice(&writer);
    copy->setDocumentMargin(0);
    copy->setPageSize(body.size());
    // An empty document still yields one page with its header, footer and number.
    const int pages = std::max(1, copy->pageCount());

    const QFont arial(QStringLiteral("Arial"), 9);
    QPainter painter;
    // On failure nothing has been painted, and the caller reports that the PDF could not be
    // started.
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.setFont(arial);
        painter.setPen(Qt::black);
        const QRectF margins
            = page.adjusted(kHeaderMargin * dpp, kHeaderMargin * dpp, -kHeaderMargin * dpp, -kHeaderMargin * dpp);
        painter.drawText(margins, Qt::AlignLeft | Qt::AlignTop, texts.header);
        painter.drawText(margins, Qt::AlignLeft | Qt::AlignBottom, footer);
        const QRectF number = page.adjusted(kNumberSide * dpp, 0, -kNumberSide * dpp, -kNumberBottom * dpp);
        painter.drawText(number, Qt::AlignRight | Qt::AlignBottom, QString::asprintf("%d", i + 1));

        painter.save();
        // Page i shows the document slice from i·h to (i+1)·h, where h is the body height.
        // Translating up by i·h places that slice at the body's top; for i = 1 the slice starts at
        // h.
        painter.translate(body.left(), body.top() - i * body.height());
        const QRectF clip(0, i * body.height(), body.width(), body.height());
        copy->drawContents(&painter, clip);
        painter.restore();
    }
    painter.end();
    return true;
}

} // namespace

QString ExportReportPdf(const QTextDocument& doc, const QString& path, const TPdfTexts& texts)
{
    // For example, "/tmp/r.pdf" gets the footer "r.pdf".
    const QString footer = texts.footer.isEmpty() ? QFileInfo(path).fileName() : texts.footer;
    return SaveAtomic(path, [&](int fd, const std::filesystem::path&) -> std::string {
        QFile file;
        // DontCloseHandle leaves the descriptor open for WriteFileAtomic, which owns it and closes
        // it after the callback.
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return file.errorString().toStdString();
        if (!WritePdf(doc, file, texts, footer))
            return "the PDF could not be started";
        // the file's own reason (a full disk, say) shows once it is flushed
        if (!file.flush() || file.error() != QFileDevice::NoError)
            return file.errorString().toStdString();
        return {};
    });
}

} // namespace vek
