#include "BankLibrary.h"
#include "FileReplacement.h"
#include "RegularFileInputStream.h"

#include <algorithm>

namespace
{
constexpr juce::int32 settingsVersion = 1;
const char* const bankFileWildcard = "*.tcb";
const char* const settingsFileName = "VelmoraSettings.tcs";

VelmoraPatch makeDefaultPatch()
{
    VelmoraPatch patch {};
    patch.name = { 'N', 'E', 'W' };

    for (juce::uint8 k = 0; k < 16; ++k)
    {
        auto& bytes = patch.slots[k].bytes;
        const auto channel = (juce::uint8) (k + 1);
        bytes[0] = channel; // MIDI in
        bytes[1] = channel; // output A; its port byte stays 0, port A
        bytes[3] = channel; // output B; likewise on port A
        bytes[6] = 127;     // key high, so the range is the whole keyboard
    }

    return patch;
}

void writeText (juce::MemoryOutputStream& out, const juce::String& text)
{
    const auto numBytes = text.getNumBytesAsUTF8();
    out.writeInt ((int) numBytes);
    out.write (text.toRawUTF8(), numBytes);
}

// Reads the settings fields without ever going past the end of the file or
// trusting a stored length further than the bytes that are really there.
class SettingsReader
{
public:
    explicit SettingsReader (juce::InputStream& source) : in (source) {}

    // 4096 bytes: a folder path on Linux is at most PATH_MAX (4096) bytes and
    // MIDI port names are far shorter, so a longer text can only be damage. It
    // is turned down before anything is allocated for it; otherwise a huge
    // sparse file would cost its whole size in memory at every start.
    static constexpr juce::int32 maxTextBytes = 4096;

    std::optional<juce::int32> readInt()
    {
        char bytes[4];

        if (in.read (bytes, 4) != 4)
            return std::nullopt;

        return (juce::int32) juce::ByteOrder::littleEndianInt (bytes);
    }

    std::optional<juce::String> readText()
    {
        const auto length = readInt();

        if (! length)
            return std::nullopt;

        if (*length <= 0)
            return juce::String();

        if (*length > maxTextBytes || *length > in.getNumBytesRemaining())
            return std::nullopt;

        std::string bytes ((size_t) *length, '\0');

        if (in.read (bytes.data(), *length) != *length)
            return std::nullopt;

        // A stored zero byte would end the text early; it adds nothing instead.
        bytes.erase (std::remove (bytes.begin(), bytes.end(), '\0'), bytes.end());
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    }

private:
    juce::InputStream& in;
};
} // namespace

void FillDefaultBank (VelmoraBank& bank)
{
    bank.patches.fill (makeDefaultPatch());
}

BankLibrary::BankLibrary() : BankLibrary (getApplicationFolder()) {}

BankLibrary::BankLibrary (const juce::File& applicationFolder)
    : settingsFolder (applicationFolder),
      libraryFolder (applicationFolder),
      mainBank(),
      copyBank()
{
    FillDefaultBank (mainBank);
}

juce::File BankLibrary::getApplicationFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentApplicationFile).getParentDirectory();
}

// Linked folders are not descended into: a link back into the tree would
// otherwise list its banks again, or never end.
juce::StringArray BankLibrary::ReloadBankList()
{
    juce::StringArray names;
    listedBankFiles.clearQuick();

    for (const auto& entry : juce::RangedDirectoryIterator (libraryFolder, true, bankFileWildcard, juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto& file = entry.getFile();
        names.add (file.getFileNameWithoutExtension());
        listedBankFiles.add (file);
    }

    return names;
}

// The directory iterator's own rule: letter case counts where the platform's
// file names are case-sensitive.
bool BankLibrary::isListedAsBank (const juce::String& fileName)
{
    return fileName.matchesWildcard (bankFileWildcard, ! juce::File::areFileNamesCaseSensitive());
}

juce::File BankLibrary::getLibraryBankFile (const juce::String& name) const
{
    return juce::File (libraryFolder.getFullPathName() + "/" + name + ".tcb");
}

juce::File BankLibrary::getListedBankFile (int index) const
{
    return listedBankFiles[index];
}

void BankLibrary::LoadLibraryBank (const juce::File& file, VelmoraBank& bank)
{
    if (auto stream = RegularFileInputStream::open (file))
        stream->read (&bank, (int) sizeof (bank));
}

// The library moves to the folder of the name the user gave, also when that
// name is a link to a bank elsewhere: that is the folder the user chose, and
// its listing shows the link.
bool BankLibrary::SaveLibraryBank (const juce::File& file)
{
    if (! FileReplacement::replaceContent (file, &mainBank, sizeof (mainBank)))
        return false;

    libraryFolder = file.getParentDirectory();
    return true;
}

juce::File BankLibrary::getSettingsFile() const
{
    return juce::File (settingsFolder.getFullPathName() + "/" + settingsFileName);
}

std::optional<SettingsRecord> BankLibrary::ReadSettings() const
{
    auto stream = RegularFileInputStream::open (getSettingsFile());

    if (stream == nullptr)
        return std::nullopt;

    SettingsReader reader (*stream);

    if (reader.readInt() != settingsVersion)
        return std::nullopt;

    auto inputName = reader.readText();
    auto outputName = inputName ? reader.readText() : std::nullopt;
    auto channelIndex = outputName ? reader.readInt() : std::nullopt;
    auto folder = channelIndex ? reader.readText() : std::nullopt;

    if (! folder)
        return std::nullopt;

    return SettingsRecord { *inputName, *outputName, *channelIndex, *folder };
}

void BankLibrary::WriteSettings (const SettingsRecord& record) const
{
    juce::MemoryOutputStream out;
    out.writeInt (settingsVersion);
    writeText (out, record.inputName);
    writeText (out, record.outputName);
    out.writeInt (record.channelIndex);
    writeText (out, record.libraryFolder);

    FileReplacement::replaceContent (getSettingsFile(), out.getData(), out.getDataSize());
}
