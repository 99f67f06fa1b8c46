#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace vek {

// Rich text files of the report window. Qt reads and writes HTML and
// Markdown only, so the report carries its own small RTF writer and reader.
//
// The writer keeps paragraphs (alignment, indent) and runs (font, size, bold,
// italic, underline, strike-out, sub- and superscript, text and background
// colour, hyperlinks) and embeds pictures as PNG. List items are written as
// plain paragraphs that start with their marker text.
QByteArray WriteRtf(const QTextDocument& doc);

// True when the data begins like a rich text file ("{\rtf").
bool IsRtf(const QByteArray& data);

// Replaces the document's content by the rich text in data. Everything the
// writer produces comes back, and what is read, written and read again is
// the same; of other files the paragraphs and their runs (font, size, bold,
// colours, ...), pictures in PNG or JPEG and hyperlinks are kept, unknown
// control words and destinations are skipped. A file that would cost far
// more than its size (groups nested more than 512 deep, more paragraphs than
// one per 16 bytes, pictures beyond the program's image limit or beyond what
// a file of its size may hold) is refused. Returns an empty text, or the
// reason the data was refused (the document is then unchanged); name is the
// file name the message shows.
QString ReadRtf(const QByteArray& data, QTextDocument& doc, const QString& name);

} // namespace vek
