// Measures what keeping the progress bar and status line painted costs a run: the same search over a tree of
// many folders with the window shown (painting) and hidden (no painting), the best of five interleaved rounds each.
#include "Drives.h"
#include "hauptunit.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

double RunSeconds()
{
    const auto start = std::chrono::steady_clock::now();
    MainForm->BitBtn1Click(MainForm->BitBtn1);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SetShown(bool shown)
{
    MainForm->setVisible(shown);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

}  // namespace

int main(int /*argc*/, char* argv[])
{
    TApplication application(argv[0]);
    Application->Initialize();
    QTemporaryDir dir;
    const fs::path root = fs::path(dir.path().toStdString()) / "C";
    const int folders = 20000;
    for (int i = 0; i < folders; ++i) {
        const fs::path sub = root / ("g" + std::to_string(i / 100)) / ("d" + std::to_string(i));
        fs::create_directories(sub);
        if (i % 50 == 0)
            std::ofstream(sub / "prefs.js") << "// preferences\n";
    }
    ReplaceDriveTable({{'C', root.string() + "/", winapi::DRIVE_FIXED}});
    Application->CreateForm(MainForm);

    MainForm->Show();
    double hidden = 1e9, shown = 1e9;
    for (int round = 0; round < 5; ++round) {  // interleaved, so that cache and clock drift hit both alike
        SetShown(false);
        hidden = std::min(hidden, RunSeconds());
        SetShown(true);
        shown = std::min(shown, RunSeconds());
    }

    std::printf("folders listed per run     %d\n", folders + folders / 100 + 1);
    std::printf("run, window hidden         %.3f s\n", hidden);
    std::printf("run, window shown          %.3f s\n", shown);
    std::printf("painting / walk            %.1f %% (goal: under 5 %%)\n", 100.0 * (shown - hidden) / hidden);

    // The bound that does not depend on the walk's noise: one paint of the bar, at most once per interval.
    MainForm->ProgressBar1->SetVisible(true);
    const int paints = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < paints; ++i) {
        MainForm->ProgressBar1->Bar()->setValue(i * 50);
        MainForm->ProgressBar1->Bar()->repaint();
    }
    const double perPaint = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / paints;
    const double interval = std::chrono::duration<double>(TProgressBar::RepaintInterval).count();
    std::printf("one paint of the bar       %.3f ms\n", perPaint * 1000);
    std::printf("paint / repaint interval   %.1f %% (goal: under 5 %%)\n", 100.0 * perPaint / interval);
    return 0;
}
