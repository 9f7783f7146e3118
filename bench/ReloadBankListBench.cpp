// Times the library listing against find(1) on the same tree. The listing holds
// the message thread, so a slow walk freezes the window while it runs.

#include "banks/BankLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
constexpr int topFolders = 200;
constexpr int subfoldersEach = 9;   // 200 + 200 * 9 = 2 000 folders
constexpr int filesPerFolder = 10;  // 20 000 files, one bank among each ten
constexpr int repetitions = 7;

void fillFolder (const juce::File& folder, int& serial)
{
    folder.createDirectory();

    for (int i = 0; i < filesPerFolder; ++i, ++serial)
        folder.getChildFile ("file" + juce::String (serial) + (i == 0 ? ".tcb" : ".txt")).create();
}

void createTree (const juce::File& root)
{
    int serial = 0;

    for (int t = 0; t < topFolders; ++t)
    {
        const auto top = root.getChildFile ("folder" + juce::String (t));
        fillFolder (top, serial);

        for (int s = 0; s < subfoldersEach; ++s)
            fillFolder (top.getChildFile ("sub" + juce::String (s)), serial);
    }
}

struct Timing
{
    double best, median;
};

Timing timeMilliseconds (const std::function<void()>& run)
{
    run(); // warm the caches for both contenders alike

    std::vector<double> times;

    for (int i = 0; i < repetitions; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (times.begin(), times.end());
    return { times.front(), times[times.size() / 2] };
}
} // namespace

int main()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("velmora-listing-bench", "", false);
    createTree (root);

    BankLibrary library (root);
    int listed = 0;
    const auto listing = timeMilliseconds ([&] { listed = library.ReloadBankList().size(); });

    const auto command = "find '" + root.getFullPathName().toStdString() + "' -name '*.tcb' -type f > /dev/null";
    int findStatus = 0;
    const auto find = timeMilliseconds ([&] { findStatus = std::system (command.c_str()); });

    root.deleteRecursively();

    std::printf ("tree: %d folders, %d files, %d listed banks\n",
                 topFolders * (1 + subfoldersEach), topFolders * (1 + subfoldersEach) * filesPerFolder, listed);
    std::printf ("ReloadBankList: best %.1f ms, median %.1f ms\n", listing.best, listing.median);
    std::printf ("find:           best %.1f ms, median %.1f ms (exit status %d)\n", find.best, find.median, findStatus);
    std::printf ("ratio:          best %.2fx, median %.2fx\n", listing.best / find.best, listing.median / find.median);

    return listed == topFolders * (1 + subfoldersEach) && findStatus == 0 ? 0 : 1;
}
