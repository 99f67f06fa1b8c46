// Rich text of 1 MiB made to cost the reader as much as it lets it: groups
// opened to the file's end, paragraphs as dense as it takes them, a picture
// as large as a file of that size may hold. Each must stay under a second
// and 64 MB (the counter is the heap the document holds after the read).
// A build without the Qt layers compiles this file to nothing.

#if __has_include(<QTextDocument>)

#include "report/rtf.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

constexpr qsizetype kMiB = qsizetype {1} << 20;

double HeapMB()
{
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / double(kMiB);
}

// The piece repeated to 1 MiB after the head, and the tail.
QByteArray Repeated(const QByteArray& head, const QByteArray& piece, const QByteArray& tail = "}")
{
    QByteArray s = head;
    while (s.size() + piece.size() + tail.size() <= kMiB)
        s += piece;
    return s + tail;
}

void Read(benchmark::State& state, const QByteArray& rtf)
{
    for (auto _ : state) {
        const double before = HeapMB();
        QTextDocument doc;
        const QString refused = vek::ReadRtf(rtf, doc, QStringLiteral("bench.rtf"));
        state.counters["heap_MB"] = HeapMB() - before;
        state.counters["refused"] = refused.isEmpty() ? 0 : 1;
        benchmark::DoNotOptimize(doc.blockCount());
    }
}

void BM_RtfOpenGroups(benchmark::State& state) { Read(state, Repeated("{\\rtf1 ", "{", "")); }
BENCHMARK(BM_RtfOpenGroups)->Unit(benchmark::kMillisecond);

// Paragraphs of 16 bytes, as many as a file of 1 MiB is allowed.
void BM_RtfDenseParagraphs(benchmark::State& state) { Read(state, Repeated("{\\rtf1 ", "\\par abcdefghijk")); }
BENCHMARK(BM_RtfDenseParagraphs)->Unit(benchmark::kMillisecond);

// A picture of 2896 x 2896 pixels (32 MB at four bytes a pixel), what a file
// of 1 MiB may hold, in a few kilobytes of PNG.
void BM_RtfLargestPicture(benchmark::State& state)
{
    QByteArray png;
    {
        QImage image(2896, 2896, QImage::Format_RGB32);
        image.fill(Qt::white);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(image);
    }
    const QByteArray head = "{\\rtf1 {\\pict\\pngblip " + png.toHex() + "}";
    Read(state, Repeated(head, " "));
}
BENCHMARK(BM_RtfLargestPicture)->Unit(benchmark::kMillisecond);

} // namespace

#endif
