#pragma once

#include "BankTestSupport.h"
#include "OrdinaryUser.h"
#include "support/SettingsFileBytes.h"

// The bank, bank.tcb, or the settings file in a folder, as the file runner
// saves it.
struct SavedFileIn
{
    SavedFile file;
    juce::File folder;

    bool isTheBank() const { return file == SavedFile::bank; }

    juce::File path() const
    {
        return isTheBank() ? folder.getChildFile ("bank.tcb") : BankLibrary (folder).getSettingsFile();
    }

    juce::StringArray runnerArguments() const
    {
        if (isTheBank())
            return { "save-bank", path().getFullPathName() };

        return { "write-settings", folder.getFullPathName() };
    }

    // What the runner's save puts there.
    Bytes newBytes() const
    {
        return isTheBank() ? defaultBankBytes() : SettingsFileBytes::of (OrdinaryUser::settingsRecord());
    }
};
