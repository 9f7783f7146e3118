#pragma once

#include "banks/BankLibrary.h"
#include "support/TestBytes.h"

#include <cstring>

// The two banks and the two settings records that the saver writes in turn
// and that the crash test expects to find, whole, after killing it.
namespace SaveImages
{
    inline const char* const bankFileName = "Crash.tcb";

    // 0: the default bank. 1: a bank whose every byte differs from the default
    // one, so that a file mixing the two cannot pass for either.
    inline VelmoraBank bank (int which)
    {
        VelmoraBank image;
        FillDefaultBank (image);

        if (which == 1)
            std::memcpy (&image, patternBytes (sizeof (image)).data(), sizeof (image));

        return image;
    }

    // Of different lengths, so that a file cut short or mixing the two shows.
    inline SettingsRecord record (int which)
    {
        if (which == 0)
            return { "IN", "OUT", 0, "/L" };

        return { juce::String::fromUTF8 ("Port \xc3\x9c"), "", 15, "/tmp/Banks Library" };
    }
}
