// Runs the finder once over a folder with the main window's settings and handlers' work, for bench/run.
// Usage: findfile_bench DIRECTORY [--list|--visits]   (--list prints every path found, one per line;
// --visits every folder visited, in order, then the paths found). READ_AHEAD=0 in the environment keeps
// the walk on one thread, to measure what the second one gains.
#include "FindFile.h"
#include "OpenFolders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY [--list]\n", argv[0]);
        return 2;
    }
    if (const char* readAhead = std::getenv("READ_AHEAD"); readAhead && std::strcmp(readAhead, "0") == 0)
        SetReadAheadUse(TReadAheadUse::Never);
    TzkFindFile finder(nullptr);
    finder.Attributes = {ffHidden, ffSysFile};
    finder.Filter = "prefs.js";
    finder.Recurse = true;
    finder.StrictRO = true;
    finder.Directory = argv[1];

    const bool list = argc > 2 && std::strcmp(argv[2], "--list") == 0;
    const bool visits = argc > 2 && std::strcmp(argv[2], "--visits") == 0;
    int position = 0;  // the progress bar of the main window
    TMemoLines found;  // its found-file list
    finder.OnNewPath = [&](TObject*, const std::string& path, bool&) {
        position = position == 10000 ? 0 : position + 1;
        if (visits)
            std::printf("%s\n", path.c_str());
    };
    finder.AfterExecute = [&](TObject*) {
        for (int i = 0; i < finder.Files->Count(); ++i)
            found.Add(finder.Files->Strings(i));
    };
    finder.Execute();

    if (list || visits)
        for (int i = 0; i < found.Count(); ++i)
            std::printf("%s\n", found.Strings(i).c_str());
    else
        std::printf("%d files\n", found.Count());
    return 0;
}
