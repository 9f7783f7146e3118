#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <optional>

// The device's own byte images. One and the same layout is the bank in memory,
// a library file and, a patch at a time, the payload of the device's dumps, so
// these records must stay plain bytes with no padding.
struct VelmoraSlot
{
    std::array<juce::uint8, 17> bytes;
};

struct VelmoraPatch
{
    std::array<juce::uint8, 16> name;
    std::array<VelmoraSlot, 16> slots;
};

struct VelmoraBank
{
    std::array<VelmoraPatch, 128> patches;
};

static_assert (sizeof (VelmoraSlot) == 17, "a slot is 17 bytes on the wire and on disk");
static_assert (sizeof (VelmoraPatch) == 288, "a patch is 288 bytes on the wire and on disk");
static_assert (sizeof (VelmoraBank) == 36864, "a bank file is exactly one bank image");

// The four values kept between runs.
struct SettingsRecord
{
    juce::String inputName;
    juce::String outputName;
    juce::int32 channelIndex = -1;
    juce::String libraryFolder;
};

// Writes the default patch into all 128 patches of a bank.
void FillDefaultBank (VelmoraBank& bank);

class BankLibrary
{
public:
    // Both folders are the folder that holds the application.
    BankLibrary();
    // The same, with the folder given: tests run the library in a folder of their own.
    explicit BankLibrary (const juce::File& applicationFolder);

    juce::File settingsFolder;
    juce::File libraryFolder;
    VelmoraBank mainBank;
    VelmoraBank copyBank;

    // Found by the last listing, in listing order, one for each listed name;
    // names alone are ambiguous once two folders hold a bank of the same name.
    juce::Array<juce::File> listedBankFiles;

    // The names, without extension, of the bank files under libraryFolder.
    juce::StringArray ReloadBankList();
    // Whether a file of this name would be found by the listing.
    static bool isListedAsBank (const juce::String& fileName);
    juce::File getLibraryBankFile (const juce::String& name) const;
    // The file of the listed name at this position, or juce::File() when there is none.
    juce::File getListedBankFile (int index) const;
    void LoadLibraryBank (const juce::File& file, VelmoraBank& bank);
    bool SaveLibraryBank (const juce::File& file);

    std::optional<SettingsRecord> ReadSettings() const;
    void WriteSettings (const SettingsRecord& record) const;

    juce::File getSettingsFile() const;

    static juce::File getApplicationFolder();
};
