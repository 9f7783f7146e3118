// Saves a bank or writes the settings file as whatever user runs it. The bank
// tests start it as an ordinary user, since root, as which CI runs, ignores
// file modes.
//   file_runner save-bank FILE        saves the default bank to FILE
//   file_runner save-bank-short-of-memory FILE
//                                     the same, where no more than 4 MiB can be
//                                     allocated meanwhile (any amount under
//                                     sanitizers, which need address space of their own)
//   file_runner write-settings FOLDER [INPUT]
//                                     writes OrdinaryUser::settingsRecord (INPUT) there
// Exit status: 0 when the save gave true (write-settings: always), 1 when
// false, 2 on wrong usage.

#include "banks/OrdinaryUser.h"
#include "support/AddressSpaceHeadroom.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc >= 3)
    {
        const juce::String command (argv[1]);
        const juce::File path (juce::String::fromUTF8 (argv[2]));

        if (command == "save-bank" && argc == 3)
            return BankLibrary (path.getParentDirectory()).SaveLibraryBank (path) ? 0 : 1;

        if (command == "save-bank-short-of-memory" && argc == 3)
        {
            BankLibrary library (path.getParentDirectory());
            const AddressSpaceHeadroom headroom (4 << 20);
            return library.SaveLibraryBank (path) ? 0 : 1;
        }

        if (command == "write-settings" && argc <= 4)
        {
            const auto record = argc == 4 ? OrdinaryUser::settingsRecord (juce::String::fromUTF8 (argv[3]))
                                          : OrdinaryUser::settingsRecord();
            BankLibrary (path).WriteSettings (record);
            return 0;
        }
    }

    std::fprintf (stderr, "usage: file_runner save-bank FILE | save-bank-short-of-memory FILE | write-settings FOLDER [INPUT]\n");
    return 2;
}
