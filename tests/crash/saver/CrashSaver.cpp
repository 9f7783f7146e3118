// Saves, until it is killed, the two banks and the two settings records of
// SaveImages.h in turn into the folder given as its argument. It prints a
// line after each round, so that the test can choose the round to kill it in.

#include "crash/SaveImages.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: crash_saver FOLDER\n");
        return 2;
    }

    BankLibrary library { juce::File (juce::String::fromUTF8 (argv[1])) };
    const auto bankFile = library.settingsFolder.getChildFile (SaveImages::bankFileName);
    const VelmoraBank banks[] = { SaveImages::bank (0), SaveImages::bank (1) };
    const SettingsRecord records[] = { SaveImages::record (0), SaveImages::record (1) };

    for (long round = 0;; ++round)
    {
        const auto which = (size_t) (round % 2);
        library.mainBank = banks[which];

        if (! library.SaveLibraryBank (bankFile))
        {
            std::fprintf (stderr, "cannot save %s\n", bankFile.getFullPathName().toRawUTF8());
            return 1;
        }

        library.WriteSettings (records[which]);
        std::puts ("saved");
        std::fflush (stdout);
    }
}
