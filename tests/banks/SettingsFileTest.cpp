#include "BankTestSupport.h"
#include "FolderSnapshot.h"
#include "OrdinaryUser.h"
#include "support/FileSystemEntries.h"
#include "support/SettingsFileBytes.h"

#include <filesystem>
#include <functional>
#include <string>

namespace
{
SettingsRecord record (const char* input, const char* output, juce::int32 channel, const char* folder)
{
    return { juce::String::fromUTF8 (input), juce::String::fromUTF8 (output), channel, juce::String::fromUTF8 (folder) };
}

void expectEqual (const std::optional<SettingsRecord>& actual, const SettingsRecord& expected)
{
    ASSERT_TRUE (actual.has_value());
    EXPECT_EQ (actual->inputName, expected.inputName);
    EXPECT_EQ (actual->outputName, expected.outputName);
    EXPECT_EQ (actual->channelIndex, expected.channelIndex);
    EXPECT_EQ (actual->libraryFolder, expected.libraryFolder);
}

class SettingsFile : public testing::Test
{
protected:
    TempFolder temp;
    BankLibrary library { temp.folder };

    juce::File settingsFile() const { return temp.folder.getChildFile ("VelmoraSettings.tcs"); }
};

struct ExactBytesCase
{
    const char* description;
    SettingsRecord record;
    Bytes bytes;
};

void PrintTo (const ExactBytesCase& c, std::ostream* out)
{
    *out << c.description;
}

class ExactBytes : public SettingsFile, public testing::WithParamInterface<ExactBytesCase> {};

const ExactBytesCase exactBytesCases[] = {
    { "PortsAndChannelOne", record ("IN", "OUT", 0, "/L"),
      { 0x01, 0x00, 0x00, 0x00,  0x02, 0x00, 0x00, 0x00,  0x49, 0x4E,  0x03, 0x00, 0x00, 0x00,  0x4F, 0x55, 0x54,
        0x00, 0x00, 0x00, 0x00,  0x02, 0x00, 0x00, 0x00,  0x2F, 0x4C } },
    { "NoPortsNoChannel", record ("", "", -1, "/L"),
      { 0x01, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,  0x00, 0x00, 0x00, 0x00,
        0xFF, 0xFF, 0xFF, 0xFF,  0x02, 0x00, 0x00, 0x00,  0x2F, 0x4C } },
};
} // namespace

TEST_P (ExactBytes, WriteGivesTheseBytes)
{
    library.WriteSettings (GetParam().record);

    EXPECT_EQ (readBytes (settingsFile()), GetParam().bytes);
}

TEST_P (ExactBytes, ReadGivesThisRecord)
{
    writeBytes (settingsFile(), GetParam().bytes);

    expectEqual (library.ReadSettings(), GetParam().record);
}

INSTANTIATE_TEST_SUITE_P (Settings, ExactBytes, testing::ValuesIn (exactBytesCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

TEST_F (SettingsFile, SettingsFileLiesInTheSettingsFolder)
{
    library.libraryFolder = temp.folder.getChildFile ("elsewhere");

    EXPECT_EQ (library.getSettingsFile().getFullPathName(), temp.folder.getFullPathName() + "/VelmoraSettings.tcs");
}

static void PrintTo (const SettingsRecord& record, std::ostream* out)
{
    *out << "in \"" << record.inputName << "\", out \"" << record.outputName << "\", channel position "
         << record.channelIndex << ", folder \"" << record.libraryFolder << "\"";
}

namespace
{
class RoundTrips : public SettingsFile, public testing::WithParamInterface<SettingsRecord> {};

const SettingsRecord roundTripCases[] = {
    record ("Eingang Überall", "Sortie \xc3\xa9t\xc3\xa9 \xe2\x99\xaa", 3, "/home/m\xc3\xbcller/B\xc3\xa4nke"),
    record ("IN", "OUT", 16, "/L"),
    record ("IN", "OUT", -1, ""),
    record ("IN", "OUT", -5, "/L"),
    record ("", "", 0x7FFFFFFF, "/a folder/with blanks"),
};
} // namespace

TEST_P (RoundTrips, ReadsBackWhatWasWrittenWithUtf8ByteCounts)
{
    const auto& written = GetParam();
    library.WriteSettings (written);

    const auto bytes = readBytes (settingsFile());
    const auto len1 = written.inputName.getNumBytesAsUTF8();
    const auto len2 = written.outputName.getNumBytesAsUTF8();
    const auto len3 = written.libraryFolder.getNumBytesAsUTF8();
    ASSERT_EQ (bytes.size(), 20 + len1 + len2 + len3);
    EXPECT_EQ (Bytes (bytes.begin() + 4, bytes.begin() + 8), SettingsFileBytes().i32 ((juce::int64) len1).bytes);
    expectEqual (library.ReadSettings(), written);
}

INSTANTIATE_TEST_SUITE_P (Settings, RoundTrips, testing::ValuesIn (roundTripCases));

TEST_F (SettingsFile, NonAsciiNamesAreCountedInBytesNotCharacters)
{
    const auto name = juce::String::fromUTF8 ("\xc3\x9c\xe2\x99\xaa"); // two characters, five bytes
    library.WriteSettings ({ name, {}, -1, {} });

    EXPECT_EQ (readBytes (settingsFile()), SettingsFileBytes().i32 (1).text ("\xc3\x9c\xe2\x99\xaa").i32 (0).i32 (-1).i32 (0).bytes);
}

TEST_F (SettingsFile, WritingOverALongerFileLeavesOnlyTheNewRecord)
{
    writeBytes (settingsFile(), patternBytes (5000));

    library.WriteSettings (record ("IN", "OUT", 0, "/L"));

    EXPECT_EQ (readBytes (settingsFile()), exactBytesCases[0].bytes);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";
}

namespace
{
struct FailedWriteCase
{
    const char* description;
    void (*arrange) (const OrdinaryUser::SharedFolder& shared, const juce::File& settingsFile);
    size_t fileSizeLimit;     // 0: none
    bool asOrdinaryUser;      // for the checks of permissions, which root ignores
};

void PrintTo (const FailedWriteCase& c, std::ostream* out)
{
    *out << c.description;
}

const Bytes oldSettingsBytes = SettingsFileBytes().i32 (1).text ("OLD IN").text ("OLD OUT").i32 (5).text ("/old").bytes;

void oldFile (const juce::File& settingsFile, int mode)
{
    writeBytes (settingsFile, oldSettingsBytes);
    ASSERT_TRUE (FileSystemEntries::setMode (settingsFile, mode));
}

// The settings folder is shared.work; anyone may write to it unless a case closes it.
class FailedSettingsWrites : public testing::TestWithParam<FailedWriteCase>
{
protected:
    OrdinaryUser::SharedFolder shared;
    BankLibrary library { shared.work };
};

const FailedWriteCase failedWriteCases[] = {
    { "ContentPassesTheFileSizeLimit", [] (const auto&, const auto& file) { oldFile (file, 0666); }, 10, false },
    { "SettingsFileIsAnEmptyFolder", [] (const auto&, const auto& file) { ASSERT_TRUE (file.createDirectory()); }, 0, false },
    { "SettingsFileIsALinkToAFolder", [] (const auto& shared, const auto& file)
      {
          shared.folder ("work/folder");
          ASSERT_TRUE (FileSystemEntries::makeLink (file, "folder"));
      }, 0, false },
    { "SettingsFileIsALinkToItself", [] (const auto&, const auto& file)
      { ASSERT_TRUE (FileSystemEntries::makeLink (file, file.getFileName())); }, 0, false },
    { "SettingsFileIsANamedPipe", [] (const auto&, const auto& file) { ASSERT_TRUE (FileSystemEntries::makeNamedPipe (file)); }, 0, false },
    { "ReadOnlyFileInAWritableFolder", [] (const auto&, const auto& file) { oldFile (file, 0444); }, 0, true },
    { "ReadOnlyFileInAReadOnlyFolder", [] (const auto&, const auto& file)
      {
          oldFile (file, 0444);
          ASSERT_TRUE (FileSystemEntries::setMode (file.getParentDirectory(), 0555));
      }, 0, true },
    { "NewFileInAReadOnlyFolder", [] (const auto&, const auto& file)
      { ASSERT_TRUE (FileSystemEntries::setMode (file.getParentDirectory(), 0555)); }, 0, true },
};
} // namespace

TEST_P (FailedSettingsWrites, LeaveEverythingAsItWas)
{
    ASSERT_TRUE (shared.isReady());
    GetParam().arrange (shared, library.getSettingsFile());
    const auto before = snapshotOf (shared.work);

    if (GetParam().asOrdinaryUser)
    {
        EXPECT_EQ (shared.writeSettings (shared.work), 0);
    }
    else
    {
        std::unique_ptr<FileSizeLimit> limit;

        if (GetParam().fileSizeLimit > 0)
            limit = std::make_unique<FileSizeLimit> (GetParam().fileSizeLimit);

        library.WriteSettings (record ("A much longer input name", "OUT", 0, "/L"));
    }

    EXPECT_EQ (snapshotOf (shared.work), before) << "no bytes, modes or entries change, and nothing is left behind";
}

INSTANTIATE_TEST_SUITE_P (Settings, FailedSettingsWrites, testing::ValuesIn (failedWriteCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

TEST_F (SettingsFile, ALinkIsWrittenThroughAndKept)
{
    const auto linked = temp.file ("elsewhere/settings");

    for (const auto& target : { juce::String ("elsewhere/settings"), linked.getFullPathName() })
    {
        SCOPED_TRACE (target);
        settingsFile().deleteFile();
        writeBytes (linked, oldSettingsBytes);
        ASSERT_TRUE (FileSystemEntries::makeLink (settingsFile(), target));

        library.WriteSettings (record ("IN", "OUT", 0, "/L"));

        EXPECT_EQ (readBytes (linked), exactBytesCases[0].bytes);
        EXPECT_TRUE (FileSystemEntries::isLink (settingsFile()));
        EXPECT_EQ (snapshotOf (temp.folder).size(), 3u) << "no temporary file is left";
    }
}

TEST_F (SettingsFile, AReplacedFileKeepsItsMode)
{
    writeBytes (settingsFile(), oldSettingsBytes);
    ASSERT_TRUE (FileSystemEntries::setMode (settingsFile(), 0640));

    library.WriteSettings (record ("IN", "OUT", 0, "/L"));

    EXPECT_EQ (readBytes (settingsFile()), exactBytesCases[0].bytes);
    EXPECT_EQ (FileSystemEntries::modeOf (settingsFile()), 0640);
}

TEST_F (SettingsFile, MissingFileGivesNoRecord)
{
    EXPECT_FALSE (library.ReadSettings().has_value());
}

// Only a regular file is read: start-up never waits on a pipe.
TEST_F (SettingsFile, WhatCannotBeOpenedGivesNoRecord)
{
    using Arrange = std::function<void (const juce::File&)>;
    const std::pair<const char*, Arrange> cases[] = {
        { "folder", [] (const juce::File& file) { ASSERT_TRUE (file.createDirectory()); } },
        { "named pipe", [] (const juce::File& file) { ASSERT_TRUE (FileSystemEntries::makeNamedPipe (file)); } },
        { "socket", [] (const juce::File& file) { ASSERT_TRUE (FileSystemEntries::makeSocketFile (file)); } },
        { "link to a device", [] (const juce::File& file) { ASSERT_TRUE (FileSystemEntries::makeLink (file, "/dev/zero")); } },
    };

    for (const auto& [description, arrange] : cases)
    {
        SCOPED_TRACE (description);
        const auto file = settingsFile();
        std::error_code error;
        std::filesystem::remove (file.getFullPathName().toStdString(), error);
        arrange (file);

        std::optional<SettingsRecord> actual;
        EXPECT_TRUE (FileSystemEntries::returnsWithoutAWriter (file, [&] { actual = library.ReadSettings(); }))
            << "the read waited for a writer";
        EXPECT_FALSE (actual.has_value());
    }
}

TEST_F (SettingsFile, ALinkToASettingsFileIsRead)
{
    writeBytes (temp.file ("elsewhere/settings"), exactBytesCases[0].bytes);
    ASSERT_TRUE (FileSystemEntries::makeLink (settingsFile(), "elsewhere/settings"));

    expectEqual (library.ReadSettings(), exactBytesCases[0].record);
}

namespace
{
struct ReadCase
{
    const char* description;
    Bytes bytes;
    std::optional<SettingsRecord> expected;
    std::uintmax_t sparseFileSize = 0; // when not 0, the file is made this long with a hole after the bytes
};

void PrintTo (const ReadCase& c, std::ostream* out)
{
    *out << c.description;
}

class ReadCases : public SettingsFile, public testing::WithParamInterface<ReadCase> {};

const SettingsFileBytes wellFormed = SettingsFileBytes().i32 (1).text ("IN").text ("OUT").i32 (0).text ("/L");

// The longest text a settings file may hold, and one byte more, with all its bytes really there.
const std::string longestText (4096, 'L');
const std::string tooLongText (4097, 'L');

const ReadCase readCases[] = {
    { "EmptyFile", {}, std::nullopt },
    { "ShorterThanTheVersion", { 0x01, 0x00, 0x00 }, std::nullopt },
    { "VersionTwo", SettingsFileBytes().i32 (2).text ("IN").text ("OUT").i32 (0).text ("/L").bytes, std::nullopt },
    { "VersionZero", SettingsFileBytes().i32 (0).text ("IN").text ("OUT").i32 (0).text ("/L").bytes, std::nullopt },
    { "TrailingBytesAreNotRead", SettingsFileBytes (wellFormed).raw ("more").bytes, record ("IN", "OUT", 0, "/L") },
    { "ZeroBytesInsideTexts", SettingsFileBytes().i32 (1).text (std::string ("I\0N", 3)).text (std::string ("\0OUT\0", 5))
                                             .i32 (2).text (std::string ("/\0L", 3)).bytes, record ("IN", "OUT", 2, "/L") },
    { "LengthsOfZeroOrLessAreEmptyTexts", SettingsFileBytes().i32 (1).i32 (0).i32 (-1).i32 (7).i32 ((juce::int64) 0x80000000).bytes,
      record ("", "", 7, "") },
    { "CutInsideTheFirstLength", SettingsFileBytes().i32 (1).raw ("\x02\x00").bytes, std::nullopt },
    { "CutInsideAText", SettingsFileBytes().i32 (1).i32 (2).raw ("I").bytes, std::nullopt },
    { "CutBeforeTheChannel", SettingsFileBytes().i32 (1).text ("IN").text ("OUT").bytes, std::nullopt },
    { "CutInsideTheChannel", SettingsFileBytes().i32 (1).text ("IN").text ("OUT").raw ("\x00\x00").bytes, std::nullopt },
    { "CutBeforeTheFolder", SettingsFileBytes().i32 (1).text ("IN").text ("OUT").i32 (0).bytes, std::nullopt },
    { "CutInsideTheFolder", SettingsFileBytes().i32 (1).text ("IN").text ("OUT").i32 (0).i32 (2).raw ("/").bytes, std::nullopt },
    { "HugeFirstLength", SettingsFileBytes().i32 (1).i32 (0x7FFFFFFF).raw ("IN").text ("OUT").i32 (0).text ("/L").bytes, std::nullopt },
    { "HugeFolderLength", SettingsFileBytes().i32 (1).text ("IN").text ("OUT").i32 (0).i32 (0x7FFFFFFF).raw ("/L").bytes, std::nullopt },
    { "LengthOneBeyondTheEnd", SettingsFileBytes().i32 (1).text ("IN").text ("OUT").i32 (0).i32 (3).raw ("/L").bytes, std::nullopt },
    { "TextsOfTheLongestLength", SettingsFileBytes().i32 (1).text (longestText).text (longestText).i32 (0).text (longestText).bytes,
      record (longestText.c_str(), longestText.c_str(), 0, longestText.c_str()) },
    { "FirstTextOneByteTooLong", SettingsFileBytes().i32 (1).text (tooLongText).text ("OUT").i32 (0).text ("/L").bytes, std::nullopt },
    { "SecondTextOneByteTooLong", SettingsFileBytes().i32 (1).text ("IN").text (tooLongText).i32 (0).text ("/L").bytes, std::nullopt },
    { "FolderOneByteTooLong", SettingsFileBytes().i32 (1).text ("IN").text ("OUT").i32 (0).text (tooLongText).bytes, std::nullopt },
    // The file does hold as many bytes as the text claims, but they are a hole that costs no disk.
    { "HugeClaimInATwoGiBSparseFile", SettingsFileBytes().i32 (1).i32 (2147483632).bytes, std::nullopt, std::uintmax_t (1) << 31 },
};
} // namespace

TEST_P (ReadCases, GiveTheExpectedRecordOrNone)
{
    writeBytes (settingsFile(), GetParam().bytes);

    if (GetParam().sparseFileSize > 0)
        std::filesystem::resize_file (settingsFile().getFullPathName().toStdString(), GetParam().sparseFileSize);

    std::optional<SettingsRecord> actual;
    {
        // A stored length must not make the reader allocate more than a text can
        // hold, even when the file is that long.
        AddressSpaceHeadroom headroom (256 << 20);
        actual = library.ReadSettings();
    }

    if (GetParam().expected)
        expectEqual (actual, *GetParam().expected);
    else
        EXPECT_FALSE (actual.has_value());
}

INSTANTIATE_TEST_SUITE_P (Settings, ReadCases, testing::ValuesIn (readCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });
