#include "report/rtf.h"

#include "fileio/imagelimits.h"
#include "report/rtfunits.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

// The rich text reader of the report window: what the writer writes, and the
// paragraphs, runs, pictures and links of other files.
namespace vek {

namespace {

// Code page 1252 for the bytes 0x80..0x9F; the rest is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC,
    0xFFFD,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0xFFFD,
    0x017D,
    0xFFFD,
    0xFFFD,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0xFFFD,
    0x017E,
    0x0178,
};

QChar Cp1252(unsigned char b)
{
    if (b >= 0x80 && b < 0xA0)
        return QChar(kCp1252High[b - 0x80]);
    return QChar(static_cast<char16_t>(b));
}

enum class Dest { Text, Skip, FontTable, ColorTable, FieldInst, Pict };

struct CharState {
    int font = -1; // the default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0; // 1 subscript, 2 superscript
    int fg = 0;
    int bg = 0;

    bool operator==(const CharState&) const = default;
};

struct ParaState {
    Qt::Alignment align = Qt::AlignLeft;
    int leftTwips = 0;

    bool operator==(const ParaState&) const = default;
};

struct GroupState {
    CharState ch;
    ParaState para;
    Dest dest = Dest::Text;
    int uc = 1;
    QString href;
};

// The control words the reader acts on; every other word changes nothing it
// keeps.
enum class Word {
    Unknown,
    SkippedDestination, // never text of the document
    FontTable,
    ColorTable,
    FieldInst,
    FieldResult,
    Pict,
    ShpPict,
    FontNumber,
    FontAlternative,
    Red,
    Green,
    Blue,
    PictKnown,
    PictWidth,
    PictHeight,
    DefaultFont,
    Plain,
    FontSize,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Sub,
    Super,
    NoSuperSub,
    TextColor,
    BackColor,
    Pard,
    AlignLeft,
    AlignCenter,
    AlignRight,
    Justify,
    LeftIndent,
    UnicodeSkip,
    Unicode,
    Paragraph,
    Symbol, // a character of its own
};

struct WordInfo {
    Word word = Word::Unknown;
    char16_t symbol = 0;
};

const QHash<QByteArray, WordInfo>& Words()
{
    static const QHash<QByteArray, WordInfo> words = [] {
        QHash<QByteArray, WordInfo> w;
        for (const char* d : {"stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
                 "footerr", "footerf", "footnote", "annotation", "object", "nonshppict", "xe", "tc", "txe", "rxe",
                 "private", "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator", "themedata",
                 "colorschememapping", "latentstyles", "datastore", "filetbl", "pgdsctbl", "xmlnstbl", "mmathPr",
                 "template", "userprops", "docvar", "fchars", "lchars", "author", "operator", "title", "subject",
                 "keywords", "comment", "doccomm", "company", "bkmkstart", "bkmkend", "background", "atnid",
                 "atnauthor", "pn", "pntxta", "pntxtb"})
            w.insert(d, {Word::SkippedDestination});
        const std::pair<const char*, Word> plain[] = {{"fonttbl", Word::FontTable}, {"colortbl", Word::ColorTable},
            {"fldinst", Word::FieldInst}, {"fldrslt", Word::FieldResult}, {"pict", Word::Pict},
            {"shppict", Word::ShpPict}, {"f", Word::FontNumber}, {"panose", Word::FontAlternative},
            {"falt", Word::FontAlternative}, {"red", Word::Red}, {"green", Word::Green}, {"blue", Word::Blue},
            {"pngblip", Word::PictKnown}, {"jpegblip", Word::PictKnown}, {"picwgoal", Word::PictWidth},
            {"pichgoal", Word::PictHeight}, {"deff", Word::DefaultFont}, {"plain", Word::Plain}, {"fs", Word::FontSize},
            {"b", Word::Bold}, {"i", Word::Italic}, {"ul", Word::Underline}, {"uld", Word::Underline},
            {"uldb", Word::Underline}, {"ulw", Word::Underline}, {"uldash", Word::Underline}, {"ulth", Word::Underline},
            {"ulnone", Word::UnderlineNone}, {"strike", Word::Strike}, {"striked", Word::Strike}, {"sub", Word::Sub},
            {"super", Word::Super}, {"nosupersub", Word::NoSuperSub}, {"cf", Word::TextColor},
            {"highlight", Word::BackColor}, {"cb", Word::BackColor}, {"chcbpat", Word::BackColor}, {"pard", Word::Pard},
            {"ql", Word::AlignLeft}, {"qc", Word::AlignCenter}, {"qr", Word::AlignRight}, {"qj", Word::Justify},
            {"li", Word::LeftIndent}, {"uc", Word::UnicodeSkip}, {"u", Word::Unicode}, {"par", Word::Paragraph},
            {"sect", Word::Paragraph}, {"page", Word::Paragraph}, {"row", Word::Paragraph}};
        for (const auto& [name, word] : plain)
            w.insert(name, {word});
        const std::pair<const char*, char16_t> symbols[]
            = {{"line", QChar::LineSeparator}, {"tab", u'\t'}, {"cell", u'\t'}, {"emdash", 0x2014}, {"endash", 0x2013},
                {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C},
                {"rdblquote", 0x201D}, {"emspace", u' '}, {"enspace", u' '}, {"qmspace", u' '}};
        for (const auto& [name, symbol] : symbols)
            w.insert(name, {Word::Symbol, symbol});
        return w;
    }();
    return words;
}

// The words that change the character format; false for any other word.
bool SetCharacterFormat(CharState& ch, Word word, int p)
{
    switch (word) {
    case Word::Plain:
        ch = CharState {};
        return true;
    case Word::FontNumber:
        ch.font = p;
        return true;
    case Word::FontSize:
        if (p > 0)
            ch.halfPoints = p;
        return true;
    case Word::Bold:
        ch.bold = p != 0;
        return true;
    case Word::Italic:
        ch.italic = p != 0;
        return true;
    case Word::Underline:
        ch.underline = p != 0;
        return true;
    case Word::UnderlineNone:
        ch.underline = false;
        return true;
    case Word::Strike:
        ch.strike = p != 0;
        return true;
    case Word::Sub:
        ch.vertical = 1;
        return true;
    case Word::Super:
        ch.vertical = 2;
        return true;
    case Word::NoSuperSub:
        ch.vertical = 0;
        return true;
    case Word::TextColor:
        ch.fg = p;
        return true;
    case Word::BackColor:
        ch.bg = p;
        return true;
    default:
        return false;
    }
}

// The words that change the paragraph format; false for any other word.
bool SetParagraphFormat(ParaState& para, Word word, std::optional<int> param)
{
    switch (word) {
    case Word::Pard:
        para = ParaState {};
        return true;
    case Word::AlignLeft:
        para.align = Qt::AlignLeft;
        return true;
    case Word::AlignCenter:
        para.align = Qt::AlignHCenter;
        return true;
    case Word::AlignRight:
        para.align = Qt::AlignRight;
        return true;
    case Word::Justify:
        para.align = Qt::AlignJustify;
        return true;
    case Word::LeftIndent:
        para.leftTwips = param.value_or(0);
        return true;
    default:
        return false;
    }
}

// The target of a HYPERLINK field instruction: in quotes, or up to the next
// blank; nothing for any other field.
std::optional<QString> HyperlinkTarget(const QString& instruction)
{
    static const QRegularExpression re(QStringLiteral("HYPERLINK\\s+(?:\\\\\\S+\\s+)*(?:\"([^\"]*)\"|([^\"\\s]+))"));
    const auto m = re.match(instruction);
    if (!m.hasMatch())
        return std::nullopt;
    return m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2);
}

// What a rich text file may cost the reader. Groups nest some twenty deep in
// the files of word processors. A paragraph costs the document a block (and
// its window a layout): beyond the first ones, one per 16 bytes of the file,
// where the writer spends more than 16 on the emptiest. A picture may have no
// more pixels than the program decodes from any image file (MaxImagePixels,
// 512 MB of 32-bit pixels); all of a file's pictures together
// may take 16 MB and 16 bytes of pixels per byte of the file, which the
// photographs of a report stay well within and a picture that claims
// 11000 x 11000 pixels in a few kilobytes does not.
constexpr qsizetype kMaxDepth = 512;
constexpr qsizetype kFreeParagraphs = 4096;
constexpr qsizetype kBytesPerParagraph = 16;
constexpr qint64 kFreePictureBytes = qint64 {16} << 20;
constexpr qint64 kPictureBytesPerByte = 16;

// The reason a file is refused.
struct Refused {
    QString why;
};

class RtfReader {
public:
    // Without a document the reader only checks that the file keeps within
    // its bounds (and raises Refused when it does not); with one it builds it.
    RtfReader(const QByteArray& data, QTextDocument* doc)
        : FData(data), FDoc(doc), FMaxParagraphs(kFreeParagraphs + data.size() / kBytesPerParagraph),
          FPictureBudget(kFreePictureBytes + kPictureBytesPerByte * data.size())
    {
    }

    void read()
    {
        if (FDoc) {
            FDoc->clear();
            FCursor = QTextCursor(FDoc);
            // One edit block: the document lays itself out once, at the end.
            FCursor.beginEditBlock();
        }
        FStack.push_back(GroupState {});
        const qsizetype n = FData.size();
        qsizetype i = 0;
        while (i < n) {
            const char c = FData[i];
            if (c == '{') {
                ++i;
                FSkipChars = 0;
                if (static_cast<qsizetype>(FStack.size()) > kMaxDepth)
                    throw Refused {QStringLiteral("its groups are nested more than %1 deep").arg(kMaxDepth)};
                FStack.push_back(FStack.back());
            } else if (c == '}') {
                ++i;
                FSkipChars = 0;
                closeGroup();
                if (FStack.size() <= 1)
                    break; // whatever follows the document is not part of it
            } else if (c == '\\') {
                i = readControl(i + 1);
            } else if (c == '\r' || c == '\n') {
                ++i;
            } else {
                ++i;
                character(static_cast<unsigned char>(c));
            }
        }
        finishDocument();
    }

private:
    GroupState& st() { return FStack.back(); }

    void closeGroup()
    {
        if (FStack.size() <= 1)
            return;
        // The last paragraph has no \par: it takes the paragraph state in
        // force when the document's group ends.
        if (FStack.size() == 2)
            finishDocument();
        const GroupState closing = FStack.back();
        if (closing.dest == Dest::Pict && FStack[FStack.size() - 2].dest != Dest::Pict)
            finishPicture();
        FStack.pop_back();
    }

    // Reads the control word or symbol after a backslash; returns the index
    // after it.
    qsizetype readControl(qsizetype i)
    {
        const qsizetype n = FData.size();
        if (i >= n)
            return i;
        const char c = FData[i];
        if (std::isalpha(static_cast<unsigned char>(c))) {
            qsizetype j = i;
            while (j < n && std::isalpha(static_cast<unsigned char>(FData[j])))
                ++j;
            const QByteArray word = FData.mid(i, j - i);
            std::optional<int> param;
            qsizetype k = j;
            if (k < n && (FData[k] == '-' || std::isdigit(static_cast<unsigned char>(FData[k])))) {
                const bool neg = FData[k] == '-';
                if (neg)
                    ++k;
                long long v = 0;
                while (k < n && std::isdigit(static_cast<unsigned char>(FData[k]))) {
                    if (v < 100000000)
                        v = v * 10 + (FData[k] - '0');
                    ++k;
                }
                param = static_cast<int>(neg ? -v : v);
            }
            if (k < n && FData[k] == ' ')
                ++k;
            if (word == "bin") {
                // Binary data: skip it whatever the destination.
                const qsizetype len = param.value_or(0) > 0 ? *param : 0;
                return std::min(n, k + len);
            }
            const bool starred = FStarred;
            FStarred = false;
            if (FSkipChars > 0) {
                --FSkipChars;
                return k;
            }
            controlWord(Words().value(word), param, starred);
            return k;
        }
        ++i;
        if (c == '\'') {
            bool ok = false;
            const int v = FData.mid(i, 2).toInt(&ok, 16);
            if (ok)
                character(static_cast<unsigned char>(v), true);
            return std::min(n, i + 2);
        }
        if (c == '*') {
            FStarred = true;
            return i;
        }
        if (FSkipChars > 0) {
            --FSkipChars;
            return i;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            character(static_cast<unsigned char>(c));
            break;
        case '~':
            put(QChar::Nbsp);
            break;
        case '_':
            put(QChar(0x2011));
            break;
        case '\n':
        case '\r':
            paragraph();
            break;
        default: // \- optional hyphen, \| \: and others: nothing to show
            break;
        }
        return i;
    }

    // A control word, by the destination it stands in.
    void controlWord(const WordInfo& info, std::optional<int> param, bool starred)
    {
        if (unicodeWord(info.word, param))
            return;
        if (starred) {
            starredDestination(info.word);
            return;
        }
        const int p = param.value_or(1);
        switch (st().dest) {
        case Dest::Skip:
        case Dest::FieldInst:
            return;
        case Dest::FontTable:
            fontTableWord(info.word, p);
            return;
        case Dest::ColorTable:
            colorTableWord(info.word, p);
            return;
        case Dest::Pict:
            pictureWord(info.word, p);
            return;
        case Dest::Text:
            textWord(info, param);
            return;
        }
    }

    // \uc and \uN hold in every destination: font names and link targets
    // have characters beyond ASCII too. True when the word is one of them.
    bool unicodeWord(Word word, std::optional<int> param)
    {
        if (word == Word::UnicodeSkip) {
            st().uc = std::max(0, param.value_or(1));
            return true;
        }
        if (word != Word::Unicode)
            return false;
        if (param) {
            put(QChar(static_cast<char16_t>(*param < 0 ? *param + 65536 : *param)));
            FSkipChars = st().uc;
        }
        return true;
    }

    // The only starred destinations we read: field instructions and the
    // picture wrapper of newer word processors.
    void starredDestination(Word word)
    {
        if (word == Word::FieldInst)
            startFieldInstruction();
        else if (word != Word::ShpPict)
            st().dest = Dest::Skip;
    }

    void fontTableWord(Word word, int p)
    {
        if (word == Word::FontNumber) {
            FFontNumber = p;
            FFontName.clear();
        } else if (word == Word::SkippedDestination || word == Word::FontAlternative) {
            st().dest = Dest::Skip;
        }
    }

    void colorTableWord(Word word, int p)
    {
        const int v = std::clamp(p, 0, 255);
        if (word == Word::Red)
            FColor.setRed(v);
        else if (word == Word::Green)
            FColor.setGreen(v);
        else if (word == Word::Blue)
            FColor.setBlue(v);
        else
            return;
        FColorSet = true;
    }

    void pictureWord(Word word, int p)
    {
        if (word == Word::PictKnown)
            FPictKnown = true;
        else if (word == Word::PictWidth)
            FPictW = p;
        else if (word == Word::PictHeight)
            FPictH = p;
    }

    // A word of the document's text: a change of the character or paragraph
    // format, a destination it opens, a paragraph or a character.
    void textWord(const WordInfo& info, std::optional<int> param)
    {
        GroupState& s = st();
        const int p = param.value_or(1);
        if (SetCharacterFormat(s.ch, info.word, p) || SetParagraphFormat(s.para, info.word, param))
            return;
        switch (info.word) {
        case Word::FontTable:
            s.dest = Dest::FontTable;
            break;
        case Word::ColorTable:
            s.dest = Dest::ColorTable;
            FColors.clear();
            FColor = QColor(0, 0, 0);
            FColorSet = false;
            break;
        case Word::FieldInst:
            startFieldInstruction();
            break;
        case Word::FieldResult:
            if (auto target = HyperlinkTarget(FFieldInst))
                s.href = std::move(*target);
            break;
        case Word::Pict:
            s.dest = Dest::Pict;
            FPictHex.clear();
            FPictKnown = false;
            FPictW = FPictH = 0;
            break;
        case Word::SkippedDestination:
            s.dest = Dest::Skip;
            break;
        case Word::DefaultFont:
            FDefaultFont = p;
            break;
        case Word::Paragraph:
            paragraph();
            break;
        case Word::Symbol:
            text(QString(QChar(info.symbol)));
            break;
        default:
            break;
        }
    }

    void startFieldInstruction()
    {
        st().dest = Dest::FieldInst;
        FFieldInst.clear();
    }

    // A character of the file, decoded, where the destination keeps one.
    void put(QChar c)
    {
        // Control characters have no place in a paragraph, a font name or a
        // link, and an object mark stands for a picture (the writer drops
        // both).
        if ((c.unicode() < 0x20 && !(c == u'\t' && st().dest == Dest::Text)) || c == QChar::ObjectReplacementCharacter)
            return;
        switch (st().dest) {
        case Dest::Text:
            // Paragraph and frame marks would make blocks of their own.
            if (c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
                return;
            text(QString(c));
            return;
        case Dest::FontTable:
            FFontName += c;
            return;
        case Dest::FieldInst:
            FFieldInst += c;
            return;
        default:
            return;
        }
    }

    // A plain character or a \'hh byte.
    void character(unsigned char b, bool fromHex = false)
    {
        if (FSkipChars > 0) {
            --FSkipChars;
            return;
        }
        switch (st().dest) {
        case Dest::FontTable:
            if (b == ';') {
                if (FFontNumber >= 0)
                    FFonts[FFontNumber] = FFontName.trimmed();
                FFontName.clear();
                return;
            }
            break;
        case Dest::ColorTable:
            if (b == ';') {
                FColors << (FColorSet ? FColor : QColor());
                FColor = QColor(0, 0, 0);
                FColorSet = false;
            }
            return;
        case Dest::Pict:
            if (!fromHex && std::isxdigit(b))
                FPictHex += static_cast<char>(b);
            return;
        default:
            break;
        }
        put(Cp1252(b));
    }

    QTextCharFormat charFormat()
    {
        const CharState& c = st().ch;
        QTextCharFormat fmt;
        QString family = FFonts.value(c.font < 0 ? FDefaultFont : c.font);
        if (family.isEmpty())
            family = FFonts.value(FDefaultFont);
        if (family.isEmpty())
            family = FDoc->defaultFont().family();
        fmt.setFontFamilies({family});
        fmt.setFontPointSize(c.halfPoints / 2.0);
        fmt.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
        fmt.setFontItalic(c.italic);
        fmt.setFontUnderline(c.underline);
        fmt.setFontStrikeOut(c.strike);
        if (c.vertical == 1)
            fmt.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        else if (c.vertical == 2)
            fmt.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        // \cfN and \highlightN count the colour table's entries from 0, the
        // automatic colour, which leaves the text as it is.
        if (c.fg > 0 && c.fg < FColors.size() && FColors[c.fg].isValid())
            fmt.setForeground(FColors[c.fg]);
        if (c.bg > 0 && c.bg < FColors.size() && FColors[c.bg].isValid())
            fmt.setBackground(FColors[c.bg]);
        if (!st().href.isEmpty()) {
            fmt.setAnchor(true);
            fmt.setAnchorHref(st().href);
        }
        return fmt;
    }

    QTextBlockFormat blockFormat()
    {
        QTextBlockFormat bf;
        bf.setAlignment(st().para.align);
        if (st().para.leftTwips > 0)
            bf.setIndent(static_cast<int>(std::lround(static_cast<double>(st().para.leftTwips) / kTwipsPerIndent)));
        return bf;
    }

    void text(const QString& t)
    {
        if (!FDoc)
            return;
        // Building a format is dear: only a change of state makes a new run.
        if (FPending.isEmpty() || st().ch != FPendingState || st().href != FPendingHref) {
            flush();
            FPendingState = st().ch;
            FPendingHref = st().href;
            FPendingFormat = charFormat();
        }
        FPending += t;
    }

    void flush()
    {
        if (FPending.isEmpty())
            return;
        FCursor.insertText(FPending, FPendingFormat);
        FPending.clear();
    }

    void paragraph()
    {
        if (++FParagraphs > FMaxParagraphs)
            throw Refused {
                QStringLiteral("it holds more paragraphs than a file of its size can (%1)").arg(FMaxParagraphs)};
        if (!FDoc)
            return;
        flush();
        const QTextBlockFormat bf = blockFormat();
        if (!(st().para == FBlockPara))
            FCursor.setBlockFormat(bf);
        FBlockPara = st().para;
        FCursor.insertBlock(bf);
    }

    void finishDocument()
    {
        if (FFinished || !FDoc)
            return;
        FFinished = true;
        flush();
        FCursor.setBlockFormat(blockFormat());
        FCursor.endEditBlock();
    }

    void finishPicture()
    {
        if (!FPictKnown)
            return;
        const QByteArray bytes = QByteArray::fromHex(FPictHex);
        FPictHex.clear();
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The size from the header, before any pixel is decoded.
        const QSize size = reader.size();
        if (!size.isValid())
            return;
        const qint64 pixels = qint64 {size.width()} * size.height();
        if (pixels > MaxImagePixels)
            throw Refused {QStringLiteral("a picture of %1 x %2 pixels is beyond the limit of %3 megapixels")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(MaxImagePixels / 1000000)};
        FPictureBytes += 4 * pixels;
        if (FPictureBytes > FPictureBudget)
            throw Refused {QStringLiteral("its pictures (%1 x %2 pixels the last) need more memory than a "
                                          "file of its size may")
                               .arg(size.width())
                               .arg(size.height())};
        if (!FDoc)
            return;
        QImage image;
        if (!reader.read(&image) || image.isNull())
            return;
        flush();
        const QString name = QStringLiteral("rtfimage%1").arg(++FPictures);
        FDoc->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat fmt;
        fmt.setName(name);
        fmt.setWidth(FPictW > 0 ? FPictW / double(kTwipsPerPixel) : image.width());
        fmt.setHeight(FPictH > 0 ? FPictH / double(kTwipsPerPixel) : image.height());
        FCursor.insertImage(fmt);
    }

    const QByteArray& FData;
    QTextDocument* FDoc;
    QTextCursor FCursor;
    std::vector<GroupState> FStack;
    bool FStarred = false;
    bool FFinished = false;
    int FSkipChars = 0;
    qsizetype FParagraphs = 0;
    const qsizetype FMaxParagraphs;
    qint64 FPictureBytes = 0;
    const qint64 FPictureBudget;

    QMap<int, QString> FFonts;
    int FDefaultFont = 0;
    int FFontNumber = -1;
    QString FFontName;

    QList<QColor> FColors;
    QColor FColor;
    bool FColorSet = false;

    QString FFieldInst;

    QByteArray FPictHex;
    bool FPictKnown = false;
    int FPictW = 0;
    int FPictH = 0;
    int FPictures = 0;

    ParaState FBlockPara; // the paragraph state the current block was made with
    QString FPending;
    CharState FPendingState;
    QString FPendingHref;
    QTextCharFormat FPendingFormat;
};

// Where the document's group starts: after a byte-order mark and blanks,
// which are harmless and no part of the text.
qsizetype rtfStart(const QByteArray& data)
{
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
        ++i;
    return i;
}
} // namespace

bool IsRtf(const QByteArray& data) { return data.mid(rtfStart(data), 5) == "{\\rtf"; }

QString ReadRtf(const QByteArray& data, QTextDocument& doc, const QString& name)
{
    if (!IsRtf(data))
        return QStringLiteral("Not a rich text file: %1").arg(name);
    const QByteArray body = data.mid(rtfStart(data));
    // A first reading checks the file's bounds, so that a file refused
    // leaves the document as it was.
    try {
        RtfReader(body, nullptr).read();
    } catch (const Refused& refused) {
        return QStringLiteral("Cannot read %1:\n%2").arg(name, refused.why);
    }
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    RtfReader(body, &doc).read();
    doc.setUndoRedoEnabled(undo);
    doc.setModified(false);
    return {};
}

} // namespace vek
