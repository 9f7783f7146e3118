// Start-up of Velmora against a bare JUCE window application built the same
// way: the time from launch until the window shows its first painted pixels,
// and the peak resident memory of the process by then. Needs an X display;
// run it under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/StartupBench [runs]
//
// Each program runs from a copy in a fresh folder of its own (Velmora keeps its
// settings beside itself), alternately, so that both meet the same machine.

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr unsigned long paintedColour = 0x444444;
    constexpr auto giveUpAfter = std::chrono::seconds (30);
    // Left running after the first paint, so the start-up messages are handled too.
    constexpr auto settleAfterPaint = std::chrono::milliseconds (500);

    struct Candidate
    {
        const char* label;
        juce::File program;
        const char* windowTitle;
        const char* argument;   // or null
    };

    struct Sample
    {
        double millisecondsToPaint;
        double peakMegabytes;
    };

    int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

    std::optional<Window> findWindow (Display* display, Window under, const char* title)
    {
        // JUCE names its windows in UTF-8, which XFetchName does not return.
        XTextProperty name {};
        if (XGetWMName (display, under, &name) != 0 && name.value != nullptr)
        {
            const bool matches = std::string (reinterpret_cast<const char*> (name.value), name.nitems) == title;
            XFree (name.value);
            if (matches)
                return under;
        }

        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, under, &root, &parent, &children, &count) == 0)
            return std::nullopt;

        std::optional<Window> found;
        for (unsigned int i = 0; i < count && ! found; ++i)
            found = findWindow (display, children[i], title);

        if (children != nullptr)
            XFree (children);
        return found;
    }

    bool exists (Display* display, Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes (display, window, &attributes) != 0;
    }

    // A few pixels well inside the window, where both programs paint plain background.
    bool isPainted (Display* display, Window window)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;

        for (const auto& [x, y] : { std::pair { 5, 5 }, std::pair { 1795, 595 }, std::pair { 470, 300 } })
        {
            XImage* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);
            if (image == nullptr)
                return false;
            const auto pixel = XGetPixel (image, 0, 0) & 0xffffff;
            XDestroyImage (image);
            if (pixel != paintedColour)
                return false;
        }
        return true;
    }

    std::optional<Sample> runOnce (Display* display, const Candidate& candidate, const juce::File& folder)
    {
        folder.getChildFile ("VelmoraSettings.tcs").deleteFile();
        const auto start = Clock::now();

        const pid_t child = fork();
        if (child == 0)
        {
            if (chdir (folder.getFullPathName().toRawUTF8()) == 0)
            {
                freopen ("/dev/null", "w", stdout);
                freopen ("/dev/null", "w", stderr);
                const auto path = candidate.program.getFullPathName().toStdString();
                execl (path.c_str(), path.c_str(), candidate.argument, (char*) nullptr);
            }
            _exit (127);
        }

        std::optional<double> painted;
        std::optional<Window> window;
        while (! painted && Clock::now() - start < giveUpAfter)
        {
            // JUCE may replace a window it has just made (the native title bar does), so look again
            // whenever the one found has gone.
            if (! window || ! exists (display, *window))
                window = findWindow (display, DefaultRootWindow (display), candidate.windowTitle);
            if (window && isPainted (display, *window))
                painted = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            else
                std::this_thread::sleep_for (std::chrono::microseconds (500));
        }

        if (painted)
            std::this_thread::sleep_for (settleAfterPaint);

        kill (child, SIGKILL);
        int status = 0;
        rusage usage {};
        wait4 (child, &status, 0, &usage);

        if (! painted)
            return std::nullopt;
        return Sample { *painted, (double) usage.ru_maxrss / 1024.0 };
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    }

    // A copy in a folder of its own, so that every run starts from the same state.
    juce::File installCopy (const juce::File& program, const juce::File& scratch, const char* folderName)
    {
        const auto folder = scratch.getChildFile (folderName);
        folder.createDirectory();
        const auto copy = folder.getChildFile (program.getFileName());
        program.copyFileTo (copy);
        copy.setExecutePermission (true);
        return copy;
    }
}

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 15;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "No X display: run this under xvfb-run.\n");
        return 1;
    }
    XSetErrorHandler (ignoreXErrors);

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("velmora-startup-bench", "", false);
    scratch.createDirectory();

    const auto velmora = installCopy (juce::File (VELMORA_PROGRAM), scratch, "velmora");
    const auto bare = installCopy (juce::File (BARE_WINDOW_PROGRAM), scratch, "bare");
    enum { velmoraIndex, bareIndex, bareWithTextIndex, candidateCount };
    const Candidate candidates[candidateCount] = {
        { "Velmora", velmora, "Tarnwick Tolvane", nullptr },
        { "bare JUCE window", bare, "Bare Window", nullptr },
        { "  with one text", bare, "Bare Window", "--with-text" },
    };

    std::vector<double> times[candidateCount], memories[candidateCount];
    for (int run = 0; run < runs + 1; ++run)
    {
        for (int c = 0; c < candidateCount; ++c)
        {
            const auto sample = runOnce (display, candidates[c], candidates[c].program.getParentDirectory());
            if (! sample)
            {
                std::fprintf (stderr, "%s never painted its window\n", candidates[c].label);
                scratch.deleteRecursively();
                return 1;
            }
            if (run > 0)   // the first round only warms the file cache
            {
                times[c].push_back (sample->millisecondsToPaint);
                memories[c].push_back (sample->peakMegabytes);
            }
        }
    }

    scratch.deleteRecursively();
    XCloseDisplay (display);

    std::printf ("%d runs each, medians:\n", runs);
    for (int c = 0; c < candidateCount; ++c)
        std::printf ("  %-17s first paint %7.1f ms (min %7.1f, max %7.1f)   peak memory %6.1f MB\n",
                     candidates[c].label, median (times[c]),
                     *std::min_element (times[c].begin(), times[c].end()),
                     *std::max_element (times[c].begin(), times[c].end()), median (memories[c]));

    const auto compare = [&] (int yardstick, const char* name)
    {
        const double timeRatio = median (times[velmoraIndex]) / median (times[yardstick]);
        const double extraMemory = median (memories[velmoraIndex]) - median (memories[yardstick]);
        std::printf ("against the %s: time %.2fx (target at most 1.30x: %s), memory %+.1f MB, %.2fx "
                     "(target at most +10 MB: %s)\n",
                     name, timeRatio, timeRatio <= 1.3 ? "met" : "MISSED", extraMemory,
                     median (memories[velmoraIndex]) / median (memories[yardstick]),
                     extraMemory <= 10.0 ? "met" : "MISSED");
    };
    compare (bareIndex, "bare window");
    compare (bareWithTextIndex, "bare window with one text");
    return 0;
}
