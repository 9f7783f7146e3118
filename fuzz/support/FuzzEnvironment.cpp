#include "FuzzEnvironment.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace FuzzEnvironment
{
    void startMessageThread()
    {
        // Never shut down: libFuzzer leaves through exit(), and JUCE's
        // singletons must outlive every input run until then.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    void dispatchPostedMessages()
    {
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });

        // A zero time dispatches what is pending without waiting for more.
        while (! reached)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    namespace
    {
        struct ScratchFolder
        {
            ScratchFolder()  { folder.createDirectory(); }
            ~ScratchFolder() { folder.deleteRecursively(); }

            // In memory where the system offers it: the targets write a file for every input.
            static juce::File parentFolder()
            {
                const juce::File memory ("/dev/shm");
                return memory.isDirectory() ? memory : juce::File::getSpecialLocation (juce::File::tempDirectory);
            }

            juce::File folder = parentFolder().getChildFile ("velmora-fuzz-" + juce::String ((int) getpid()));
        };
    }

    const juce::File& scratchFolder()
    {
        static ScratchFolder scratch;
        return scratch.folder;
    }

    void writeFile (const juce::File& file, const std::uint8_t* data, std::size_t size)
    {
        auto* stream = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
        require (stream != nullptr, "the input file can be written");

        const bool written = size == 0 || std::fwrite (data, 1, size, stream) == size;
        require (std::fclose (stream) == 0 && written, "the input file is written whole");
    }

    void require (bool condition, const char* rule)
    {
        if (condition)
            return;

        std::fprintf (stderr, "\nbroken rule: %s\n", rule);
        std::abort();
    }
}
