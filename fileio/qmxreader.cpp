/*
 * Parses a QMX text matrix into TQmxMatrix: a header line, optional blocks of row and column
 * labels, then r rows of c numeric words. It then turns each row into a specimen of c/d landmarks.
 * ReadQmxMatrix skips blank lines and lines that start with a quote until it reaches the header,
 * then reads the header's fields. It takes further words through TWordReader, so labels and values
 * can wrap across lines. Values are kept as text once they are known to parse with the context's
 * decimal character. QmxToSpecimens parses them again, fills the TdataList and averages centroids
 * and centroid sizes into TReadMeans.
 */
#include "fileio/qmxreader.h"

#include "fileio/textfile.h"
#include "fileio/tokens.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/specimen.h"

namespace vek {

namespace {

// Header integers convert as the platform converts them; the text is named.
int headerInt(const std::string& text, bool allowNegative = true)
{
    // Counts pass false, so a negative row or column count is refused before the cast to unsigned.
    const auto v = ParseInt(text);
    if (!v || (!allowNegative && *v < 0))
        throw EvekException("'" + text + "' is not a valid integer value");
    return *v;
}

// Handles ASCII letters only; every other byte is returned as it is.
char upperChar(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

// Words of the file's lines, across lines, for the label and value sections.
class TWordReader {
public:
    // Holds a reference, so the file must outlive the reader. It starts with no words, so the
    // first read has to call nextLine.
    TWordReader(TTextFile& file) : f(file) { }

    // The next word of the current line; nothing when the line is used up.
    std::optional<std::string> nextInLine()
    {
        if (pos < words.size())
            return words[pos++];
        return std::nullopt;
    }
    void dropLine()
    {
        // Drops any words left on the current line, so the next read begins on a fresh line.
        words.clear();
        pos = 0;
    }
    // Reads lines until one holds words; false at the end of the file.
    bool nextLine(bool skipEmpty)
    {
        std::string line;
        for (;;) {
            if (f.eof())
                return false;
            f.readLine(line);
            // Label blocks pass false, so an empty line counts as a line with no words; value rows
            // pass true and skip it.
            if (skipEmpty && Trim(line).empty())
                continue;
            SplitTokens(line, words);
            // Reading starts again from the first word of the new line.
            pos = 0;
            return true;
        }
    }

private:
    TTextFile& f;
    std::vector<std::string> words;
    std::size_t pos = 0;
};

void readLabels(TWordReader& w, unsigned count, std::vector<std::string>& labels, const char* eofMessage)
{
    // Each label block begins on a fresh line. Every word of each line read is taken, so for count
    // 3 the lines "a b" and "c d" give four labels.
    w.dropLine();
    while (labels.size() < count) {
        if (!w.nextLine(false))
            throw EvekException(eofMessage);
        while (auto word = w.nextInLine())
            labels.push_back(*word);
    }
}

} // namespace

bool ReadQmxMatrix(TTextFile& f, TQmxMatrix& m, const TReadContext& ctx)
{
    // The matrix is reset so nothing from an earlier read carries over.
    m = TQmxMatrix {};
    std::string header;
    bool firstLine = true;
    for (;;) {
        // Reaching the end before any header, even in a file of only comments and blank lines,
        // counts as empty.
        if (f.eof())
            throw EvekException("Empty file");
        std::string line;
        f.readLine(line);
        line = Trim(line);
        // Only the file's very first line is checked, after trimming, for a leading "LM" in any
        // case.
        if (firstLine && line.size() >= 2 && upperChar(line[0]) == 'L' && upperChar(line[1]) == 'M')
            throw EvekException("Wrong format, perhaps this is a vek file?");
        firstLine = false;
        if (line.empty() || line[0] == '"' || line[0] == '\'')
            continue;
        header = line;
        break;
    }
    std::vector<std::string> fields;
    // The header needs at least a type, a row count, a column count and a missing flag.
    if (SplitTokens(header, fields) < 4)
        throw EvekException("Bad format for QMX header line.");
    if (fields[0] != "1")
        throw EvekException("Must be Quamix matrix type = 1");

    std::string rows = fields[1];
    // A final L, B or E in any case chooses where the row labels are, but only when the field has
    // two or more characters. An unknown letter such as "12X" stays, and headerInt refuses it.
    if (rows.size() >= 2) {
        switch (upperChar(rows.back())) {
        case 'L':
            m.rowLabelWay = TQmxMatrix::LabelWay::L;
            break;
        case 'B':
            m.rowLabelWay = TQmxMatrix::LabelWay::B;
            break;
        case 'E':
            m.rowLabelWay = TQmxMatrix::LabelWay::E;
            break;
        default:
            break;
        }
        if (m.rowLabelWay != TQmxMatrix::LabelWay::None)
            rows.pop_back();
    }
    m.r = static_cast<unsigned>(headerInt(rows, false));

    std::string cols = fields[2];
    bool columnLabels = false;
    // A final L on the column count, such as "8L", means there is a block of column labels.
    if (cols.size() >= 2 && upperChar(cols.back()) == 'L') {
        columnLabels = true;
        cols.pop_back();
    }
    m.c = static_cast<unsigned>(headerInt(cols, false));

    m.missingFlag = headerInt(fields[3]);
    std::size_t next = 4;
    // Any nonzero flag, negative included, needs the missing code as the fifth field.
    if (m.missingFlag != 0) {
        if (fields.size() < 5)
            throw EvekException("Missing value code must be provided.");
        m.missingCode = fields[4];
        next = 5;
    }
    // The DIM= field is optional and may be in any case; without it d keeps its default of 2.
    if (fields.size() > next && fields[next].size() >= 4 && UpperCase(fields[next].substr(0, 4)) == "DIM=") {
        m.d = headerInt(fields[next].substr(4));
        // Only plane and space coordinates make specimens the program can use.
        if (m.d != 2 && m.d != 3)
            throw EvekException("Invalid DIM= value (" + std::to_string(m.d) + ") in QMX header line:\n"
                + "coordinates per landmark must be 2 or 3.");
    }

    TWordReader w(f);
    // When both label blocks are given, the row labels come before the column labels.
    if (m.rowLabelWay == TQmxMatrix::LabelWay::L) {
        m.rowLabels.emplace();
        readLabels(w, m.r, *m.rowLabels, "End of file reading row labels.");
    }
    if (columnLabels) {
        m.columnLabels.emplace();
        readLabels(w, m.c, *m.columnLabels, "End of file reading column labels.");
    }
    // B and E labels are gathered while the rows are read, so the list starts empty here.
    if (m.rowLabelWay == TQmxMatrix::LabelWay::B || m.rowLabelWay == TQmxMatrix::LabelWay::E)
        m.rowLabels.emplace();

    // Rows without columns read nothing from the file, however many the
    // header counts; such a matrix holds no landmarks and is refused by the
    // caller, so its rows are not stored one by one.
    if (m.c == 0)
        return true;
    const char decimal = ctx.decimal;
    // A word that is only the decimal character, such as ".", marks a missing value: it sets
    // missingFlag and is stored as missingCode.
    const std::string lone(1, decimal);
    for (unsigned k = 1; k <= m.r; ++k) {
        // Each row starts on a fresh line, and words left on the previous line are dropped.
        w.dropLine();
        std::vector<std::string> row;
        bool firstWord = true;
        unsigned j = 0;
        // j counts values only; a B label is the first word of its row and is not counted. Rows
        // may wrap, so with c = 4 the lines "1 2" and "3 4" make one row.
        while (j < m.c) {
            auto word = w.nextInLine();
            if (!word) {
                if (!w.nextLine(true))
                    throw EvekException("End of file reading row " + std::to_string(k) + ".");
                continue;
            }
            if (firstWord && m.rowLabelWay == TQmxMatrix::LabelWay::B) {
                firstWord = false;
                m.rowLabels->push_back(*word);
                continue;
            }
            firstWord = false;
            ++j;
            if (*word == lone) {
                m.missingFlag = 1;
                *word = m.missingCode;
            } else if (!ParseFloat(*word, decimal)) {
                throw EvekException("Invalid data value (" + *word + ") for row " + std::to_string(k) + ", column "
                    + std::to_string(j));
            }
            row.push_back(std::move(*word));
        }
        // The E label is the next word after the row's c values, even when it sits on the next
        // non-empty line.
        if (m.rowLabelWay == TQmxMatrix::LabelWay::E) {
            auto label = w.nextInLine();
            while (!label) {
                if (!w.nextLine(true))
                    throw EvekException("End of file reading end label for row " + std::to_string(k) + ".");
                label = w.nextInLine();
            }
            m.rowLabels->push_back(*label);
        }
        m.table.push_back(std::move(row));
    }
    return true;
}

bool QmxToSpecimens(TTextFile& f, int /*build*/, TSpecimen*& specimen, std::unique_ptr<TdataList>& data,
    TReadMeans& means, const TReadContext& ctx)
{
    TQmxMatrix m;
    ReadQmxMatrix(f, m, ctx);
    // A missing value from either source, the header flag or a lone decimal character, refuses the
    // whole file.
    if (m.missingFlag != 0)
        throw EvekException("No misssing values permitted");
    const unsigned d = static_cast<unsigned>(m.d);
    // For example, c = 9 with d = 3 gives 3 landmarks, while c = 8 is refused. c = 0 passes this
    // test but gives 0 landmarks and is refused below.
    if (m.c % d != 0)
        throw EvekException("Error: number of columns not a multple of dimensions");
    const unsigned n = m.c / d;
    if (n < 3)
        throw EvekException("Error: cannot use < 3 landmarks");
    means = TReadMeans {};
    if (!data)
        data = std::make_unique<TdataList>();
    data->setAnyImages(false);
    const char decimal = ctx.decimal;
    specimen = nullptr;
    for (unsigned k = 1; k <= m.r; ++k) {
        const auto& row = m.table[k - 1];
        auto s = std::make_unique<TSpecimen>(n, d);
        for (unsigned i = 1; i <= n; ++i)
            for (unsigned j = 1; j <= d; ++j)
                s->putXY3(i, j, *ParseFloat(row[(i - 1) * d + j - 1], decimal));
        std::string id;
        // The row's label becomes the ID when there is one; a missing or empty label gives "Spec"
        // and the row number.
        if (m.rowLabels && k <= m.rowLabels->size())
            id = (*m.rowLabels)[k - 1];
        if (id.empty())
            id = "Spec" + std::to_string(k);
        s->setID(id);
        // An ID with a period in it is also taken as the image file name.
        if (id.find('.') != std::string::npos)
            s->setImageFn(id);
        s->MinMax();
        s->setScale(0);
        // From here the code works through the reference the list holds, since s has been moved
        // into it.
        TSpecimen& added = data->Add(std::move(s));
        added.Centroids();
        // The 1-based row number is passed to CheckFiniteSize.
        CheckFiniteSize(added, static_cast<int>(k));
        means.csize += added.csize();
        means.x += added.Centroid()[0];
        means.y += added.Centroid()[1];
        if (d == 3)
            means.z += added.Centroid()[2];
        added.MinMax();
        specimen = &added;
    }
    // The sums are divided by data->Count(); an empty list is skipped so nothing is divided by
    // zero.
    if (!data->empty()) {
        const double cnt = data->Count();
        means.x /= cnt;
        means.y /= cnt;
        means.csize /= cnt;
        if (d == 3)
            means.z /= cnt;
    }
    // A header with zero rows builds nothing and returns false.
    return specimen != nullptr;
}

} // namespace vek
