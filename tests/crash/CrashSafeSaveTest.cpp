#include "crash/SaveImages.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    Bytes bytesOf (const VelmoraBank& bank)
    {
        const auto* raw = reinterpret_cast<const juce::uint8*> (&bank);
        return Bytes (raw, raw + sizeof (bank));
    }

    Bytes contentOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        const auto* raw = static_cast<const juce::uint8*> (block.getData());
        return Bytes (raw, raw + block.getSize());
    }

    // The settings file of each record, byte by byte.
    const Bytes settingsFiles[] = {
        { 0x01, 0, 0, 0,  0x02, 0, 0, 0, 'I', 'N',  0x03, 0, 0, 0, 'O', 'U', 'T',  0x00, 0, 0, 0,
          0x02, 0, 0, 0, '/', 'L' },
        { 0x01, 0, 0, 0,  0x07, 0, 0, 0, 'P', 'o', 'r', 't', ' ', 0xC3, 0x9C,  0x00, 0, 0, 0,  0x0F, 0, 0, 0,
          0x12, 0, 0, 0, '/', 't', 'm', 'p', '/', 'B', 'a', 'n', 'k', 's', ' ', 'L', 'i', 'b', 'r', 'a', 'r', 'y' },
    };

    class CrashSafeSaveTest : public testing::Test
    {
    protected:
        CrashSafeSaveTest()
        {
            folder.createDirectory();
            bankFile.replaceWithData (bankImages[0].data(), bankImages[0].size());
            settingsFile.replaceWithData (settingsFiles[0].data(), settingsFiles[0].size());
        }

        ~CrashSafeSaveTest() override
        {
            folder.deleteRecursively();
        }

        // Starts the saver and returns once it has finished this many rounds; false if it never gets there.
        bool startSaver (juce::ChildProcess& saver, int rounds)
        {
            if (! saver.start (juce::StringArray { VELMORA_CRASH_SAVER, folder.getFullPathName() },
                               juce::ChildProcess::wantStdOut))
                return false;

            // One line a round; the read waits for the whole line.
            for (int round = 0; round < rounds; ++round)
            {
                char line[6];

                if (saver.readProcessOutput (line, (int) sizeof (line)) != (int) sizeof (line)
                    || juce::String (line, sizeof (line)) != "saved\n")
                    return false;
            }

            return true;
        }

        juce::File folder = makeUniqueTempFolder ("velmora-crash-test");
        juce::File bankFile = folder.getChildFile (SaveImages::bankFileName);
        juce::File settingsFile = BankLibrary (folder).getSettingsFile();
        const Bytes bankImages[2] = { bytesOf (SaveImages::bank (0)), bytesOf (SaveImages::bank (1)) };
    };
}

// The saver is killed in different rounds and at different moments of a round,
// so that the kill falls into every phase of a save: opening, writing, closing, renaming.
TEST_F (CrashSafeSaveTest, AKillDuringSavesLeavesTheOldOrTheNewFileWhole)
{
    constexpr int kills = 100;

    for (int kill = 0; kill < kills; ++kill)
    {
        SCOPED_TRACE ("kill " + std::to_string (kill));
        juce::ChildProcess saver;
        ASSERT_TRUE (startSaver (saver, 1 + kill % 7));

        std::this_thread::sleep_for (std::chrono::microseconds ((kill * 173) % 2000));
        ASSERT_TRUE (saver.kill());
        ASSERT_TRUE (saver.waitForProcessToFinish (10000));

        const auto bank = contentOf (bankFile);
        EXPECT_TRUE (bank == bankImages[0] || bank == bankImages[1]) << bank.size() << " bytes";

        const auto settings = contentOf (settingsFile);
        EXPECT_TRUE (settings == settingsFiles[0] || settings == settingsFiles[1]) << settings.size() << " bytes";
    }
}

