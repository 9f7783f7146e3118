#include "crash/SaveImages.h"
#include "support/BoundedProcess.h"
#include "support/SettingsFileBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
    // The settings file of each record.
    const Bytes settingsFiles[] = { SettingsFileBytes::of (SaveImages::record (0)),
                                    SettingsFileBytes::of (SaveImages::record (1)) };

    class CrashSafeSaveTest : public testing::Test
    {
    protected:
        CrashSafeSaveTest()
        {
            bankFile.replaceWithData (bankImages[0].data(), bankImages[0].size());
            settingsFile.replaceWithData (settingsFiles[0].data(), settingsFiles[0].size());
        }

        // Returns once the saver has finished this many rounds, which it says
        // a line each; false if it never gets there.
        static bool waitForRounds (BoundedProcess& saver, int rounds)
        {
            for (int round = 0; round < rounds; ++round)
                if (saver.readUntilLine ("saved") != "saved")
                    return false;

            return true;
        }

        const TempFolder temp;
        const juce::File folder = temp.folder;
        juce::File bankFile = folder.getChildFile (SaveImages::bankFileName);
        juce::File settingsFile = BankLibrary (folder).getSettingsFile();
        const Bytes bankImages[2] = { bankBytes (SaveImages::bank (0)), bankBytes (SaveImages::bank (1)) };
    };
}

// The saver is killed in different rounds and at different moments of a round,
// so that the kill falls into every phase of a save: opening, writing, closing,
// renaming. A killed save leaves no file behind, but for one killed in the
// moment between its temporary file's naming and its rename: a few hundredths
// of a save on a local disk. Files made with their names, as before, were left
// by one kill in two.
TEST_F (CrashSafeSaveTest, AKillDuringSavesLeavesTheOldOrTheNewFileWholeAndNextToNothingBehind)
{
    constexpr int kills = 200;
    constexpr int mostFilesLeft = kills / 10;

    for (int kill = 0; kill < kills; ++kill)
    {
        SCOPED_TRACE ("kill " + std::to_string (kill));
        BoundedProcess saver ({ VELMORA_CRASH_SAVER, folder.getFullPathName() });
        ASSERT_TRUE (waitForRounds (saver, 1 + kill % 7));

        std::this_thread::sleep_for (std::chrono::microseconds ((kill * 173) % 2000));
        ASSERT_TRUE (saver.kill());
        ASSERT_EQ (saver.finish (std::chrono::seconds (10)), -1) << "the saver was killed, not ended of itself";

        const auto bank = readBytes (bankFile);
        EXPECT_TRUE (bank == bankImages[0] || bank == bankImages[1]) << bank.size() << " bytes";

        const auto settings = readBytes (settingsFile);
        EXPECT_TRUE (settings == settingsFiles[0] || settings == settingsFiles[1]) << settings.size() << " bytes";
    }

    const auto left = folder.findChildFiles (juce::File::findFilesAndDirectories, false);
    EXPECT_LE (left.size() - 2, mostFilesLeft) << "files left besides the bank and the settings file";
}

