#include "report/rtf.h"

#include "report/rtfunits.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <cmath>
#include <optional>

// The rich text writer of the report: paragraphs, runs, links and pictures.
namespace vek {

namespace {

// The first family the run names wins; an empty list or an empty first name falls back to the
// document's default family, so every run maps to a named font table entry.
QString FontFamily(const QTextCharFormat& fmt, const QTextDocument& doc)
{
    const QStringList families = fmt.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return doc.defaultFont().family();
}

// A size of zero or less counts as unset. If the default font has no point size either (pointSizeF
// gives -1 for a pixel-sized font), 12 points is used.
double PointSize(const QTextCharFormat& fmt, const QTextDocument& doc)
{
    if (fmt.hasProperty(QTextFormat::FontPointSize) && fmt.fontPointSize() > 0)
        return fmt.fontPointSize();
    const double pt = doc.defaultFont().pointSizeF();
    return pt > 0 ? pt : 12.0;
}

// Weights above Medium count as bold, so DemiBold and heavier are written as \b; without a weight
// on the run, the default font's bold flag decides.
bool IsBold(const QTextCharFormat& fmt, const QTextDocument& doc)
{
    if (fmt.hasProperty(QTextFormat::FontWeight))
        return fmt.fontWeight() > QFont::Medium;
    return doc.defaultFont().bold();
}

// Gives a colour only when the run sets the brush itself and that brush paints; an unset property
// or Qt::NoBrush yields nothing, so no colour control word is written.
std::optional<QColor> BrushColor(const QTextCharFormat& fmt, QTextFormat::Property p)
{
    if (!fmt.hasProperty(p))
        return std::nullopt;
    const QBrush brush = fmt.brushProperty(p);
    if (brush.style() == Qt::NoBrush)
        return std::nullopt;
    return brush.color();
}

void AppendEscaped(QByteArray& out, const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Backslash and braces are RTF syntax and need a backslash in front.
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            // LineSeparator is what a soft line break inside a block is stored as.
            out += "\\line ";
        } else if (u == QChar::Nbsp) {
            out += "\\~";
        } else if (u == QChar::ObjectReplacementCharacter || u < 0x20) {
            // Pictures are written from their format; other control
            // characters have no place in a paragraph.
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            // \uN takes a signed 16-bit number; "?" is the fallback that
            // readers without Unicode show.
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
        }
    }
}

// Its font and colour lists only grow, so one writer serves one write call.
class RtfWriter {
public:
    explicit RtfWriter(const QTextDocument& doc) : FDoc(doc) { }

    QByteArray write()
    {
        // The body comes first because writing it fills FFonts and FColors, which the header
        // tables need.
        QByteArray body;
        for (QTextBlock block = FDoc.begin(); block.isValid(); block = block.next()) {
            writeBlock(body, block);
            // \par separates blocks, so the last block gets none and the file does not end with an
            // empty paragraph.
            if (block.next().isValid())
                body += "\\par\n";
        }
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < FFonts.size(); ++i) {
            // Family names containing courier or mono are marked fixed-pitch, others unknown;
            // "Courier new" becomes \fmodern.
            const bool mono = FFonts[i].contains(QLatin1String("courier"), Qt::CaseInsensitive)
                || FFonts[i].contains(QLatin1String("mono"), Qt::CaseInsensitive);
            out += "{\\f" + QByteArray::number(i) + (mono ? "\\fmodern" : "\\fnil") + "\\fcharset0 ";
            AppendEscaped(out, FFonts[i]);
            out += ";}";
        }
        out += "}\n";
        // Without any coloured run no table is written, and the body holds no \cf or \highlight
        // that would need one.
        if (!FColors.isEmpty()) {
            // The empty entry before the first ';' is colour 0, the automatic colour, so
            // FColors[i] is entry i + 1.
            out += "{\\colortbl;";
            for (const QColor& c : FColors)
                out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
                    + QByteArray::number(c.blue()) + ';';
            out += "}\n";
        }
        out += "{\\*\\generator Vekora;}\n";
        out += body;
        out += "}\n";
        return out;
    }

private:
    // Lookup is an exact, case-sensitive match; a new family is appended and gets the next index.
    int fontIndex(const QString& family)
    {
        const auto i = FFonts.indexOf(family);
        if (i >= 0)
            return static_cast<int>(i);
        FFonts << family;
        return static_cast<int>(FFonts.size() - 1);
    }

    // Index into the colour table; entry 0 is the automatic colour.
    int colorIndex(const QColor& c)
    {
        // Colours are matched on QColor::rgb(), which drops alpha, so a translucent red reuses the
        // opaque red entry. The first new colour gets 1, a second 2, and red again gives 1.
        const QColor rgb = c.toRgb();
        for (qsizetype i = 0; i < FColors.size(); ++i)
            if (FColors[i].rgb() == rgb.rgb())
                return static_cast<int>(i + 1);
        FColors << rgb;
        return static_cast<int>(FColors.size());
    }

    // \pard\plain resets the paragraph and character formatting of the block before, so each
    // paragraph states only its own settings.
    void writeBlock(QByteArray& out, const QTextBlock& block)
    {
        const QTextBlockFormat bf = block.blockFormat();
        out += "\\pard\\plain";
        // Left writes nothing, since it is the RTF default; centre is tested before right and
        // justify.
        const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            out += "\\qc";
        else if (align & (Qt::AlignRight))
            out += "\\qr";
        else if (align & Qt::AlignJustify)
            out += "\\qj";
        // The block's own indent and its list's indent add up: block indent 1 in a list with
        // indent 1 gives 2 × 720 = \li1440.
        int indent = bf.indent();
        if (QTextList* list = block.textList())
            indent += list->format().indent();
        if (indent > 0)
            out += "\\li" + QByteArray::number(indent * kTwipsPerIndent);
        // The space ends the last control word before any text.
        out += ' ';
        if (QTextList* list = block.textList()) {
            const QTextCharFormat cf = block.charFormat();
            // Numbered styles give a marker such as "1."; bullet styles give an empty one, so a
            // U+2022 bullet stands in. Marker and tab are written as an ordinary run in the
            // block's format.
            QString marker = list->itemText(block);
            if (marker.isEmpty())
                marker = QString(QChar(0x2022));
            writeRun(out, marker + QLatin1Char('\t'), cf);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat fmt = frag.charFormat();
            if (fmt.isImageFormat()) {
                // An image fragment holds one replacement character per picture sharing that
                // format, so its length is the number of pictures written.
                for (int k = 0; k < frag.length(); ++k)
                    writeImage(out, fmt.toImageFormat());
                continue;
            }
            // An anchor with a target becomes a HYPERLINK field whose visible result is the run;
            // anchors without a target are written as plain runs.
            if (fmt.isAnchor() && !fmt.anchorHref().isEmpty()) {
                out += "{\\field{\\*\\fldinst{HYPERLINK \"";
                AppendEscaped(out, fmt.anchorHref());
                out += "\"}}{\\fldrslt";
                writeRun(out, frag.text(), fmt);
                out += "}}";
            } else {
                writeRun(out, frag.text(), fmt);
            }
        }
    }

    void writeRun(QByteArray& out, const QString& text, const QTextCharFormat& fmt)
    {
        // Each run is a brace group, so its formatting ends with it and the next run starts from
        // the paragraph's plain state.
        out += "{\\f" + QByteArray::number(fontIndex(FontFamily(fmt, FDoc)));
        // \fs counts half points: 10.5 pt gives lround(21.0) = 21, and 10.3 pt gives lround(20.6)
        // = 21 as well.
        out += "\\fs" + QByteArray::number(static_cast<int>(std::lround(PointSize(fmt, FDoc) * 2)));
        if (IsBold(fmt, FDoc))
            out += "\\b";
        if (fmt.fontItalic())
            out += "\\i";
        if (fmt.fontUnderline())
            out += "\\ul";
        if (fmt.fontStrikeOut())
            out += "\\strike";
        if (fmt.verticalAlignment() == QTextCharFormat::AlignSubScript)
            out += "\\sub";
        else if (fmt.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            out += "\\super";
        // Colours enter the table only here, so it lists exactly the colours runs use.
        if (const auto fg = BrushColor(fmt, QTextFormat::ForegroundBrush))
            out += "\\cf" + QByteArray::number(colorIndex(*fg));
        if (const auto bg = BrushColor(fmt, QTextFormat::BackgroundBrush))
            out += "\\highlight" + QByteArray::number(colorIndex(*bg));
        out += ' ';
        AppendEscaped(out, text);
        out += '}';
    }

    void writeImage(QByteArray& out, const QTextImageFormat& fmt)
    {
        // The picture is looked up among the document's resources under its name as a URL, which
        // is where inserted pictures are kept; failing that the name is read as a file path, and a
        // picture found neither way is left out.
        const QVariant res = FDoc.resource(QTextDocument::ImageResource, QUrl(fmt.name()));
        QImage image = res.value<QImage>();
        if (image.isNull())
            image = QImage(fmt.name());
        if (image.isNull())
            return;
        // Every picture is re-encoded as PNG whatever its source format, so the data matches
        // \pngblip.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return;
        // A width or height set on the format wins over the picture's own size; a 600-pixel
        // display width gives \picwgoal9000.
        const double w = fmt.width() > 0 ? fmt.width() : image.width();
        const double h = fmt.height() > 0 ? fmt.height() : image.height();
        out += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich"
            + QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(std::lround(w * kTwipsPerPixel))
            + "\\pichgoal" + QByteArray::number(std::lround(h * kTwipsPerPixel)) + '\n';
        // The hex data is split into 128-character lines; readers ignore the newlines inside
        // \pict.
        const QByteArray hex = png.toHex();
        for (qsizetype i = 0; i < hex.size(); i += 128)
            out += hex.mid(i, 128) + '\n';
        out += '}';
    }

    const QTextDocument& FDoc;
    QStringList FFonts;
    QList<QColor> FColors;
};

} // namespace

// A fresh writer per call, so tables never carry over between documents.
QByteArray WriteRtf(const QTextDocument& doc) { return RtfWriter(doc).write(); }

} // namespace vek
