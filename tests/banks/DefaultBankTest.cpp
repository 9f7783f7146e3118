#include "BankTestSupport.h"

namespace
{
struct DefaultSlotCase
{
    int slot;
    Bytes bytes;
};

const DefaultSlotCase defaultSlots[] = {
    { 0,  { 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    { 7,  { 0x08, 0x08, 0x00, 0x08, 0x00, 0x00, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    { 15, { 0x10, 0x10, 0x00, 0x10, 0x00, 0x00, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
};

const Bytes defaultName = { 'N', 'E', 'W', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
} // namespace

TEST (DefaultBank, EveryPatchHasTheDefaultNameAndSlots)
{
    VelmoraBank bank {};
    FillDefaultBank (bank);

    for (const auto& patch : bank.patches)
    {
        EXPECT_EQ (Bytes (patch.name.begin(), patch.name.end()), defaultName);

        for (const auto& expected : defaultSlots)
        {
            const auto& slot = patch.slots[(size_t) expected.slot].bytes;
            EXPECT_EQ (Bytes (slot.begin(), slot.end()), expected.bytes) << "slot " << expected.slot;
        }

        for (int k = 0; k < 16; ++k)
        {
            const auto& slot = patch.slots[(size_t) k].bytes;
            EXPECT_EQ (slot[0], k + 1);
            EXPECT_EQ (slot[1], k + 1);
            EXPECT_EQ (slot[3], k + 1);
        }
    }
}

TEST (DefaultBank, SlotRecordsLieAtTheirDeviceOffsets)
{
    VelmoraBank bank {};
    FillDefaultBank (bank);
    const auto bytes = bankBytes (bank);

    // Patch 5, slot 15 begins at 288 * 5 + 16 + 17 * 15.
    const size_t slotStart = 288 * 5 + 16 + 17 * 15;
    EXPECT_EQ (bytes[288 * 5], 'N');
    EXPECT_EQ (Bytes (bytes.begin() + (long) slotStart, bytes.begin() + (long) slotStart + 17), defaultSlots[2].bytes);
}

TEST (DefaultBank, OverwritesEveryByteOfWhatTheBankHeld)
{
    VelmoraBank bank;
    std::memset (&bank, 0xAA, sizeof (bank));
    FillDefaultBank (bank);

    EXPECT_EQ (bankBytes (bank), defaultBankBytes());
}

TEST (BankLibraryConstruction, GivenFolderIsBothFoldersWithDefaultMainAndZeroCopy)
{
    const juce::File folder ("/some/application/folder");
    BankLibrary library (folder);

    EXPECT_EQ (library.settingsFolder, folder);
    EXPECT_EQ (library.libraryFolder, folder);
    EXPECT_EQ (bankBytes (library.mainBank), defaultBankBytes());
    EXPECT_EQ (bankBytes (library.copyBank), Bytes (sizeof (VelmoraBank), 0));
    EXPECT_TRUE (library.listedBankFiles.isEmpty());
}

TEST (BankLibraryConstruction, DefaultFoldersAreTheApplicationsFolder)
{
    BankLibrary library;
    const auto applicationFolder = juce::File::getSpecialLocation (juce::File::currentApplicationFile).getParentDirectory();

    EXPECT_EQ (library.settingsFolder, applicationFolder);
    EXPECT_EQ (library.libraryFolder, applicationFolder);
    EXPECT_EQ (bankBytes (library.mainBank), defaultBankBytes());
}
