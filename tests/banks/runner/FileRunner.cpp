// Saves a bank or writes the settings file as whatever user runs it. The bank
// tests start it as an ordinary user, since root, as which CI runs, ignores
// file modes.
//   file_runner save-bank FILE        saves the default bank to FILE
//   file_runner write-settings FOLDER writes OrdinaryUser::settingsRecord() there
// Exit status: 0 when the save gave true (write-settings: always), 1 when
// false, 2 on wrong usage.

#include "banks/OrdinaryUser.h"

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    if (argc == 3)
    {
        const juce::File path (juce::String::fromUTF8 (argv[2]));

        if (std::strcmp (argv[1], "save-bank") == 0)
            return BankLibrary (path.getParentDirectory()).SaveLibraryBank (path) ? 0 : 1;

        if (std::strcmp (argv[1], "write-settings") == 0)
        {
            BankLibrary (path).WriteSettings (OrdinaryUser::settingsRecord());
            return 0;
        }
    }

    std::fprintf (stderr, "usage: file_runner save-bank FILE | write-settings FOLDER\n");
    return 2;
}
