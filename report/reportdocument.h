#pragma once

#include <QString>

class QDateTime;
class QTextCharFormat;
class QTextDocument;

namespace vek {

// The report as a document: paragraphs of runs (font, size, bold). These
// functions need Qt Gui only, so the report window and any other front end
// that holds a report document share them.

// Plain report lines and the document's default font.
QTextCharFormat ReportPlainFormat();
QTextCharFormat ReportHeadingFormat();
QTextCharFormat ReportTitleFormat();

// "Date/time: ..." text: the short date with a four-digit year and the long
// time, in the user's locale.
QString ReportDateTime(const QDateTime& when);

// The copyright run that follows the program name on the first line.
QString ReportCopyright(const QString& programName, const QString& copyYear);

// The three header lines as plain text, as a saved text file holds them.
QStringList ReportHeaderTexts(
    const QString& programName, const QString& version, const QString& copyYear, const QDateTime& when);

// Clears the document and writes the three header lines: the program name
// (16 points, bold) with the copyright run, the version with the date and
// time, and a rule of 74 dashes.
void ReportInitialize(QTextDocument& doc, const QString& programName, const QString& version, const QString& copyYear,
    const QDateTime& when);

// Appends one report line: "@H" and at least one more character is a
// heading (an empty line, then at most 99 characters in 14-point bold);
// any other line is written as it is in the default font. Returns the
// document's line count afterwards.
int ReportAdd(QTextDocument& doc, const QString& line);

// The files of the report. Each returns an empty text, or the message to
// show. Writers go through a temporary file and a rename, so a failure
// leaves an existing file as it was; readers leave the document unchanged
// when they fail.
QString SaveReportText(const QTextDocument& doc, const QString& path);
QString SaveReportRtf(const QTextDocument& doc, const QString& path);
QString OpenReportText(QTextDocument& doc, const QString& path);
QString OpenReportRtf(QTextDocument& doc, const QString& path);

// Header and footer of the exported pages; the page number stands at the
// bottom right.
struct TPdfTexts {
    QString header = QStringLiteral("Vekora report");
    // Empty: the name of the PDF file.
    QString footer;
};
QString ExportReportPdf(const QTextDocument& doc, const QString& path, const TPdfTexts& texts = {});

} // namespace vek
