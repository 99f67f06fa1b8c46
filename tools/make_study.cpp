// Writes a study for timing and memory runs: study.vek with COUNT specimens
// of a fish-like outline of LANDMARKS landmarks and photo01.jpg ... (DISTINCT
// JPEG photographs of WIDTH x HEIGHT that the specimens name in turn).
//
//     make_study FOLDER COUNT WIDTH HEIGHT [--landmarks N] [--distinct K]
//                [--no-image I]... [--type jpg|png|bmp]
//
// --no-image I leaves specimen I (from 1) without a photograph. The
// photographs are smooth shading with stripes, a dark outline and a little
// sensor noise, so that the image coders see something like a photograph.
// The output is deterministic (fixed seeds).

#include "imaging/imagefiles.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

QImage photograph(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    QImage image(width, height, QImage::Format_RGB888);
    const double cx = width / 2.0, cy = height / 2.0;
    const double rx = width * 0.35, ry = height * 0.25;
    for (int r = 0; r < height; ++r) {
        uchar* row = image.scanLine(r);
        for (int x = 0; x < width; ++x) {
            const double ex = (x - cx) / rx, ey = (r - cy) / ry;
            const double e = ex * ex + ey * ey;
            int rgb[3];
            if (e < 1) { // the body: a gradient with stripes
                const double t = (r - (cy - ry)) / (2 * ry);
                const bool stripe = static_cast<int>((x + 0.3 * r) / (width / 18.0)) % 2 == 0;
                rgb[0] = static_cast<int>(70 + 160 * t) - (stripe ? 40 : 0);
                rgb[1] = static_cast<int>(90 + 130 * t) - (stripe ? 40 : 0);
                rgb[2] = static_cast<int>(40 + 150 * t) - (stripe ? 30 : 0);
            } else if (e < 1.04) { // its outline
                rgb[0] = rgb[1] = rgb[2] = 30;
            } else { // soft ground
                rgb[0] = 180 + (x * 20) / width + static_cast<int>(seed % 7);
                rgb[1] = 200 + (r * 20) / height;
                rgb[2] = 215;
            }
            // scales and grain: detail at every scale, as in a photograph
            const int texture = static_cast<int>(10 * std::sin(x * 0.7 + std::sin(r * 0.3) * 2) * std::cos(r * 0.5));
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uchar>(std::clamp(rgb[c] + texture + noise(rng), 0, 255));
        }
    }
    return image;
}

int usage()
{
    std::cerr << "usage: make_study FOLDER COUNT WIDTH HEIGHT [--landmarks N] [--distinct K] [--no-image I]... "
                 "[--type jpg|png|bmp]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return usage();
    const std::string dir = argv[1];
    const int count = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    int landmarks = 20;
    int distinct = 10;
    std::string type = "jpg";
    std::set<int> noImage;
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return usage();
        if (a == "--landmarks")
            landmarks = std::atoi(argv[++i]);
        else if (a == "--distinct")
            distinct = std::atoi(argv[++i]);
        else if (a == "--no-image")
            noImage.insert(std::atoi(argv[++i]));
        else if (a == "--type")
            type = argv[++i];
        else
            return usage();
    }
    if (count < 1 || width < 16 || height < 16 || landmarks < 3 || distinct < 1)
        return usage();
    distinct = std::min(distinct, count);
    try {
        vek::SetImageLimits();
        for (int k = 1; k <= distinct; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%02d.%s", k, type.c_str());
            vek::SaveImage(photograph(width, height, static_cast<unsigned>(k)), dir + "/" + name);
        }
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(-0.5, 0.5);
        std::ofstream vek(dir + "/study.vek", std::ios::binary);
        const double cx = width / 2.0, cy = height / 2.0;
        for (int k = 1; k <= count; ++k) {
            // a similarity of the outline with a little noise: each
            // specimen's own size, position, tilt and shape
            const double a = 0.2 * u(rng), s = 1 + 0.2 * u(rng);
            const double dx = 0.05 * width * u(rng), dy = 0.05 * height * u(rng);
            vek << "LM=" << landmarks << '\n';
            for (int i = 0; i < landmarks; ++i) {
                const double t = 2 * kPi * i / landmarks;
                // a wobbly ellipse, so that no three landmarks lie on a line
                const double rho = 1 + 0.08 * std::sin(3 * t) + 0.02 * u(rng);
                const double x = 0.33 * width * rho * std::cos(t), y = 0.23 * height * rho * std::sin(t);
                char line[64];
                std::snprintf(line, sizeof line, "%.3f %.3f\n", cx + dx + s * (std::cos(a) * x - std::sin(a) * y),
                    cy + dy + s * (std::sin(a) * x + std::cos(a) * y));
                vek << line;
            }
            if (!noImage.count(k)) {
                char name[32];
                std::snprintf(name, sizeof name, "photo%02d.%s", (k - 1) % distinct + 1, type.c_str());
                vek << "IMAGE=" << name << '\n';
            }
            vek << "ID=S" << k << '\n';
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
