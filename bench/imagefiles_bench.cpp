// Speed of the image files: decoding a 24-megapixel camera raw file and a
// 12-megapixel JPEG 2000 file against the same photograph as JPEG, and
// writing an unwarped image as PNG with the program's writer and with Qt's
// at its default level. A build without the Qt layers compiles this file to
// nothing.

#if __has_include(<QImage>)

#include "common/testimages.h"
#include "imaging/imagefiles.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <random>

namespace {

using namespace vek;

// A photograph of the example study blown up to width x height, with a
// little sensor noise, so that the coders see a photograph.
QImage BigPhoto(int width, int height)
{
    const QImage fish = LoadImage24(std::string(VEKORA_EXAMPLES) + "/fish01.jpg");
    QImage image = fish.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB888);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> noise(-2, 2);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int i = 0; i < 3 * width; ++i)
            row[i] = static_cast<uchar>(std::clamp(row[i] + noise(rng), 0, 255));
    }
    return image;
}

// The files of one benchmark run, made once.
const std::string& File(const std::string& name)
{
    static QTemporaryDir dir;
    static std::map<std::string, std::string> files;
    auto it = files.find(name);
    if (it != files.end())
        return it->second;
    const std::string path = dir.path().toStdString() + "/" + name;
    const bool big = name.starts_with("24mp");
    static const QImage photo24 = BigPhoto(6000, 4000);
    static const QImage photo12 = BigPhoto(4000, 3000);
    const QImage& photo = big ? photo24 : photo12;
    if (name.ends_with(".dng"))
        std::ofstream(path, std::ios::binary) << vektest::Dng(vektest::Mosaic(photo), photo.width(), photo.height(), 1);
    else
        SaveImage(photo, path);
    return files.emplace(name, path).first->second;
}

void Decode(benchmark::State& state, const char* name)
{
    const std::string& path = File(name);
    for (auto _ : state) {
        QImage image = LoadImage24(path);
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK_CAPTURE(Decode, raw_24mp_dng, "24mp.dng")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, jpeg_24mp, "24mp.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, jpeg2000_12mp, "12mp.jp2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, jpeg_12mp, "12mp.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, png_12mp, "12mp.png")->Unit(benchmark::kMillisecond);

// An unwarped image of the example study's size.
const QImage& Unwarped()
{
    static const QImage image = LoadImage24(std::string(VEKORA_EXAMPLES) + "/fish02.jpg");
    return image;
}

void WritePng(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/x.png";
    for (auto _ : state)
        SaveImage(Unwarped(), path);
}
BENCHMARK(WritePng)->Unit(benchmark::kMillisecond);

void WritePngQtDefault(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(Unwarped());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(WritePngQtDefault)->Unit(benchmark::kMillisecond);

} // namespace

#endif
