#pragma once

#include "app/vekoracore.h"
#include "common/coretestaccess.h"
#include "common/scriptedui.h"
#include "fileio/inifile.h"
#include "model/numfmt.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// A started program with a settings file in a fresh folder, the report kept
// as lines and the messages kept in order. Its steps run on the test's
// thread: an action returns its outcome.
struct TAppFixture {
    QTemporaryDir dir;
    TScriptedMessages ui;
    std::unique_ptr<vek::TVekoraCore> core;
    std::vector<std::string> report;

    std::string path(const std::string& name) const
    {
        return (std::filesystem::path(dir.path().toStdString()) / name).string();
    }

    std::string write(const std::string& name, const std::string& text) const
    {
        const std::string p = path(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Photographs for VekText(n, lm, true): img0.png ... of 64 x 48 pixels.
    void writeImages(int n) const
    {
        for (int k = 0; k < n; ++k) {
            QImage img(64, 48, QImage::Format_RGB888);
            img.fill(QColor(10 * k, 100, 200));
            img.save(QString::fromStdString(path("img" + std::to_string(k) + ".png")));
        }
    }

    std::string settingsPath() const { return path("settings/Vekora.ini"); }

    void start(const std::string& settingsText = {})
    {
        if (!settingsText.empty())
            write("settings/Vekora.ini", settingsText);
        core = std::make_unique<vek::TVekoraCore>(ui);
        core->setReportProc([this](const std::string& line) { report.push_back(line); });
        vek::TStartup s;
        s.settingsFile = settingsPath();
        core->FormCreate(s);
    }

    // "Data ..." on `file`.
    vek::TOutcome openData(const std::string& file) { return core->OpenDataFile(file); }
};

// A vek text of `n` specimens of `lm` landmarks, slightly different from each other.
inline std::string VekText(int n, int lm, bool images = false)
{
    std::string s;
    for (int k = 0; k < n; ++k) {
        s += "LM=" + std::to_string(lm) + "\n";
        for (int i = 0; i < lm; ++i)
            s += std::to_string(100 + 10 * i + k) + " " + std::to_string(200 + (i * i) % 7 * 10 - k) + "\n";
        if (images)
            s += "IMAGE=img" + std::to_string(k) + ".png\n";
    }
    return s;
}
