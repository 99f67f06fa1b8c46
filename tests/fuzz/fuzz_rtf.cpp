// The report's RTF reader on any bytes. What it reads, the RTF writer writes
// so that it reads back with the same paragraphs and runs, and a second pass
// writes the same file again.

#include "fuzzsupport.h"
#include "report/rtf.h"

#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    // The document lays its text out with fonts, which need the application;
    // no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "fuzz_rtf";
    static char* argv[] = {name, nullptr};
    static const auto app = std::make_unique<QGuiApplication>(argc, argv);
    return 0;
}

namespace {

// A paragraph and its runs as the file keeps them: alignment and indent, then
// for each run its text and a description of its look. Control characters
// other than tabs have no place in a paragraph and are not written; runs
// that look the same are one.
QStringList Paragraphs(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
        const char* a = align & Qt::AlignHCenter ? "c"
            : align & Qt::AlignRight             ? "r"
            : align & Qt::AlignJustify           ? "j"
                                                 : "l";
        QString paragraph = QStringLiteral("[%1 %2]").arg(QLatin1String(a)).arg(std::max(0, bf.indent()));
        QString lastLook;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            QString text = frag.text();
            QString look;
            if (f.isImageFormat()) {
                look = QStringLiteral("picture %1x%2")
                           .arg(std::lround(f.toImageFormat().width()))
                           .arg(std::lround(f.toImageFormat().height()));
            } else {
                text.removeIf([](QChar c) {
                    return (c.unicode() < 0x20 && c != u'\t') || c == QChar::ObjectReplacementCharacter;
                });
                const QStringList families = f.fontFamilies().toStringList();
                const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
                const bool bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() > QFont::Medium
                                                                         : doc.defaultFont().bold();
                const auto colour = [&f](QTextFormat::Property p) {
                    return f.hasProperty(p) && f.brushProperty(p).style() != Qt::NoBrush
                        ? f.brushProperty(p).color().name()
                        : QString();
                };
                look = QStringLiteral("%1 %2 %3%4%5%6 %7 %8 %9 %10")
                           .arg(families.isEmpty() || families.first().isEmpty() ? doc.defaultFont().family()
                                                                                 : families.first())
                           .arg(std::lround(pt * 2))
                           .arg(bold)
                           .arg(f.fontItalic())
                           .arg(f.fontUnderline())
                           .arg(f.fontStrikeOut())
                           .arg(static_cast<int>(f.verticalAlignment()))
                           .arg(colour(QTextFormat::ForegroundBrush), colour(QTextFormat::BackgroundBrush),
                               f.isAnchor() ? f.anchorHref() : QString());
            }
            if (text.isEmpty() && !f.isImageFormat())
                continue;
            if (look != lastLook || f.isImageFormat())
                paragraph += QStringLiteral("{") + look + QStringLiteral("}");
            paragraph += text;
            lastLook = f.isImageFormat() ? QString() : look;
        }
        out << paragraph;
    }
    return out;
}

// A font name as a font table can hold it: no control characters, nothing
// after a semicolon (which ends the name), no blanks at either end.
QString FontName(QString name)
{
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c == QChar::ObjectReplacementCharacter; });
    return name.section(u';', 0, 0).trimmed();
}

// Gives every run a font name the file can hold (the document's font when
// nothing is left of it); what the writer cannot write is not its promise.
void KeepWritableFontNames(QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            QTextCharFormat f = frag.charFormat();
            const QStringList families = f.fontFamilies().toStringList();
            if (families.isEmpty() || f.isImageFormat())
                continue;
            QString name = FontName(families.first());
            if (name.isEmpty())
                name = doc.defaultFont().family();
            if (name == families.first())
                continue;
            f.setFontFamilies({name});
            QTextCursor c(&doc);
            c.setPosition(frag.position());
            c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument doc;
    const QString refused = vek::ReadRtf(bytes, doc, QStringLiteral("fuzz.rtf"));
    if (!refused.isEmpty()) {
        // A file beyond the reader's bounds (nesting, paragraphs, pictures)
        // is refused with the reason; every other rich text file is read.
        if (vek::IsRtf(bytes) && !refused.startsWith(QStringLiteral("Cannot read fuzz.rtf:\n")))
            vek::fuzz::Fail("a rich text file was refused: " + refused.toStdString());
        return 0;
    }
    KeepWritableFontNames(doc);
    const QByteArray written = vek::WriteRtf(doc);
    QTextDocument back;
    if (!vek::ReadRtf(written, back, QStringLiteral("back.rtf")).isEmpty())
        vek::fuzz::Fail("what the writer wrote is not a rich text file");
    if (const QStringList a = Paragraphs(doc), b = Paragraphs(back); a != b)
        vek::fuzz::Fail("the paragraphs differ after writing:\n" + a.join(u'\n').toStdString() + "\n---\n"
            + b.join(u'\n').toStdString() + "\n---\n" + written.toStdString());
    const QByteArray again = vek::WriteRtf(back);
    QTextDocument third;
    vek::ReadRtf(again, third, QStringLiteral("again.rtf"));
    if (const QByteArray last = vek::WriteRtf(third); last != again)
        vek::fuzz::Fail("a third pass writes another text:\n" + again.toStdString() + "---\n" + last.toStdString());
    return 0;
}
