// Measures what keeping the progress bar and status line painted costs a run: the same run over one tree with
// the window shown (painting) and hidden (no painting), the best of five interleaved rounds each.
// Usage: mainform_paint_bench TREE [LABEL]. The tree stands in for the only fixed drive. The run's message
// boxes are counted instead of shown, as in the window tests, so nothing waits for a click.
#include "Dialogs.h"
#include "Drives.h"
#include "QtBridge.h"
#include "hauptunit.h"

#include <QApplication>
#include <QProgressBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

int folders = 0;  // listed in the last run
int boxes = 0;    // asked for in the last run

double RunSeconds()
{
    folders = 0;
    boxes = 0;
    const auto start = std::chrono::steady_clock::now();
    MainForm->BitBtn1Click(MainForm->BitBtn1);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The window shown or hidden, and every paint that follows from it done before the next run begins: the
// first paint of a window just shown is not the run's (the offscreen platform paints it from a timer, well
// after a few turns of the loop).
void SetShown(bool shown)
{
    MainForm->SetVisible(shown);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The bound that does not depend on the walk's noise: one paint of the bar, at most once per interval.
double PaintShareOfInterval()
{
    MainForm->ProgressBar1->SetVisible(true);
    const int paints = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < paints; ++i) {
        BarOf(*MainForm->ProgressBar1)->setValue(i * 50);
        BarOf(*MainForm->ProgressBar1)->repaint();
    }
    const double perPaint = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / paints;
    MainForm->ProgressBar1->SetVisible(false);
    std::printf("one paint of the bar       %.3f ms\n", perPaint * 1000);
    return perPaint / std::chrono::duration<double>(TProgressBar::RepaintInterval).count();
}

int Measure(const std::string& tree, const std::string& label)
{
    ReplaceDriveTable({{'C', tree.back() == '/' ? tree : tree + "/", winapi::DRIVE_FIXED}});
    SetMessageBoxHandler([](const TMessageBoxRequest&) { ++boxes; });
    Application->CreateForm(MainForm);
    TNewPathEvent onNewPath = MainForm->zkFindFile1->OnNewPath;
    MainForm->zkFindFile1->OnNewPath = [onNewPath](TObject* Sender, const std::string& NewPath, bool& Abort) {
        ++folders;
        onNewPath(Sender, NewPath, Abort);
    };

    MainForm->Show();
    RunSeconds();  // warms the cache; a first run also patches the tree's files, which later runs only read
    double hidden = 1e9, shown = 1e9;
    for (int round = 0; round < 5; ++round) {  // interleaved, so that cache and clock drift hit both alike
        SetShown(false);
        hidden = std::min(hidden, RunSeconds());
        SetShown(true);
        shown = std::min(shown, RunSeconds());
    }
    std::printf("folders listed per run     %d\n", folders);
    std::printf("message boxes per run      %d (counted, not shown)\n", boxes);
    std::printf("run, window hidden         %.3f s\n", hidden);
    std::printf("run, window shown          %.3f s\n", shown);
    std::printf("painting / walk            %.1f %% (goal: under 5 %%)\n", 100.0 * (shown - hidden) / hidden);
    const double share = PaintShareOfInterval();
    std::printf("paint / repaint interval   %.1f %% (goal: under 5 %%)\n", 100.0 * share);
    std::printf("ratio shown/hidden %s %.2f\n", label.c_str(), shown / hidden);
    std::printf("ratio paint/interval %s %.3f\n", label.c_str(), share);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || !fs::is_directory(argv[1])) {
        std::fprintf(stderr, "usage: %s TREE [LABEL]  (TREE: an existing folder)\n", argv[0]);
        return 2;
    }
    TApplication application(argv[0]);
    Application->Initialize();
    try {
        return Measure(fs::absolute(argv[1]).string(), argc > 2 ? argv[2] : "tree");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "paint benchmark: %s\n", e.what());
        return 1;
    }
}
