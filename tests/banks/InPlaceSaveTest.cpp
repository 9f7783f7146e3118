#include "BankTestSupport.h"
#include "FileProperties.h"
#include "FolderSnapshot.h"
#include "OrdinaryUser.h"
#include "SavedFileIn.h"
#include "support/FileSystemEntries.h"
#include "support/SettingsFileBytes.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// The old file: pattern bytes throughout, or with a hole from 4096 on, to its
// end or to 32768, with pattern bytes again after it.
enum class Layout { filled, holeAtTheEnd, holeInTheMiddle };

constexpr size_t holeStart = 4096;
constexpr size_t middleHoleEnd = 32768;

struct InPlaceCase
{
    const char* description;
    SavedFile file;
    const char* refused;  // what the runner's calls meet (support/refusals/RefusedCalls.c)
    Layout layout;
    bool saved;           // the new bytes, or the old ones, are what every name holds afterwards
    int mode = 0;         // the old file's, set by its owner, who is not root and saves it; 0: as made
    size_t oldLength = 40000;   // of the old file
    bool shortOfMemory = false; // the saver can allocate no more than a few MiB
};

void PrintTo (const InPlaceCase& c, std::ostream* out)
{
    *out << c.description;
}

// Written in place because the file has a second name; the new content is
// shorter than the old, so a failed save that is not undone shows in its
// length as well as in its bytes.
const InPlaceCase inPlaceCases[] = {
    { "FirstWriteFails", SavedFile::bank, "short-writes=4096,failed-write=1", Layout::filled, false },
    { "LaterWriteFails", SavedFile::bank, "short-writes=4096,failed-write=5", Layout::filled, false },
    { "FirstWriteOfTheSettingsFails", SavedFile::settings, "short-writes=8,failed-write=1", Layout::filled, false },
    { "LaterWriteOfTheSettingsFails", SavedFile::settings, "short-writes=8,failed-write=3", Layout::filled, false },
    // A save that gives true has reached the disk.
    { "SyncFails", SavedFile::bank, "failed-syncs", Layout::filled, false },
    // After the cut to the new, shorter length: the part cut off comes back too.
    { "LastSyncFails", SavedFile::bank, "failed-sync=2", Layout::filled, false },
    // Far more is cut off than the new content is long; all of it comes back.
    { "LastSyncFailsAfterALongCut", SavedFile::bank, "failed-sync=2", Layout::filled, false, false, 100000 },
    // The old bytes to keep, 16 MiB past the new content's end, cannot be
    // allocated: a save that could not put them back writes none of the new.
    { "NoMemoryToKeepTheOldBytes", SavedFile::bank, "", Layout::filled, false, false, 20 << 20, true },
    { "NoRoomCanBeReserved", SavedFile::bank, "reservations", Layout::filled, true },
    { "NoLockCanBeTaken", SavedFile::bank, "locks", Layout::filled, true },
    { "LocksAreNotSupported", SavedFile::bank, "locks-unsupported", Layout::filled, true },
    // The room reserved in the hole would stay taken, though the bank never grew into it.
    { "ReservationFailsPartWay", SavedFile::bank, "reservations-part-way", Layout::holeAtTheEnd, false },
    // Reserving room, and cutting the file back, clear the bit as a write does.
    { "ReservationFailsPartWayOnASetGroupIdFile", SavedFile::bank, "reservations-part-way", Layout::filled, false, 02775 },
    // Its owner may write it but not read it, so its old bytes cannot be kept;
    // its length, room and mode still come back.
    { "FirstSyncFailsOnAWriteOnlySetGroupIdFile", SavedFile::bank, "failed-sync=1", Layout::filled, false, 02270, 5000 },
    // The old bytes go back before the room and the mode: written after them,
    // they would take the room again and clear the bit.
    { "LastSyncFailsOnASetGroupIdFile", SavedFile::bank, "failed-sync=2", Layout::filled, false, 02775 },
    { "LastSyncFailsOnASparseFile", SavedFile::bank, "failed-sync=2", Layout::holeAtTheEnd, false },
    // The new bank covers the hole and part of the bytes after it; a hole
    // punched again must end where it ended, not run on over them.
    { "LastSyncFailsOnAFileWithAHoleInTheMiddle", SavedFile::bank, "failed-sync=2", Layout::holeInTheMiddle, false },
    { "ReservationFailsPartWayOnAFileWithAHoleInTheMiddle", SavedFile::bank, "reservations-part-way", Layout::holeInTheMiddle, false },
};

class InPlaceSaves : public testing::TestWithParam<InPlaceCase>
{
protected:
    using Saver = OrdinaryUser::SharedFolder::Saver;

    SavedFileIn saved() const { return { GetParam().file, shared.folder ("work/folder") }; }
    juce::File folder() const { return saved().folder; }
    juce::File target() const { return saved().path(); }
    juce::File secondName() const { return folder().getChildFile (saved().isTheBank() ? "second.tcb" : "second.tcs"); }

    size_t holeEnd() const
    {
        return GetParam().layout == Layout::holeInTheMiddle ? middleHoleEnd : GetParam().oldLength;
    }

    Bytes oldBytes() const
    {
        auto bytes = patternBytes (GetParam().oldLength);

        if (GetParam().layout != Layout::filled)
            std::fill (bytes.begin() + (std::ptrdiff_t) holeStart, bytes.begin() + (std::ptrdiff_t) holeEnd(), 0);

        return bytes;
    }

    // A hole at the end is left by a cut to a longer length, which leaves its
    // last block, past the end, untaken as well.
    void makeOldFile (const juce::File& file) const
    {
        const auto bytes = oldBytes();
        const auto path = file.getFullPathName().toRawUTF8();

        if (GetParam().layout == Layout::holeAtTheEnd)
        {
            writeBytes (file, Bytes (bytes.begin(), bytes.begin() + (std::ptrdiff_t) holeStart));
            ASSERT_EQ (truncate (path, (off_t) bytes.size()), 0);
            return;
        }

        writeBytes (file, bytes);

        if (GetParam().layout == Layout::holeInTheMiddle)
        {
            const int descriptor = open (path, O_WRONLY | O_CLOEXEC);
            ASSERT_GE (descriptor, 0);
            fallocate (descriptor, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, (off_t) holeStart, (off_t) (holeEnd() - holeStart));
            close (descriptor);
        }
    }

    // The runner's exit status.
    int save() const
    {
        const auto saver = GetParam().mode != 0 ? Saver::ordinaryUser : Saver::testUser;

        if (GetParam().shortOfMemory)
            return shared.run ({ "save-bank-short-of-memory", target().getFullPathName() }, saver);

        return shared.run (saved().runnerArguments(), saver);
    }

    OrdinaryUser::SharedFolder shared;
};

// The room the file takes on the disk, in blocks of 512 bytes.
blkcnt_t blocksOf (const juce::File& file)
{
    struct stat status {};
    return stat (file.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_blocks : -1;
}

// Where the file's holes begin and end, as the file system reports them.
std::vector<std::pair<off_t, off_t>> holesOf (const juce::File& file)
{
    std::vector<std::pair<off_t, off_t>> holes;
    const int descriptor = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    const auto end = descriptor >= 0 ? lseek (descriptor, 0, SEEK_END) : 0;

    for (off_t position = 0; position < end;)
    {
        const auto hole = lseek (descriptor, position, SEEK_HOLE);

        if (hole < 0 || hole >= end)
            break;

        const auto data = lseek (descriptor, hole, SEEK_DATA);
        position = data < 0 ? end : data;
        holes.emplace_back (hole, position);
    }

    if (descriptor >= 0)
        close (descriptor);

    return holes;
}
} // namespace

TEST_P (InPlaceSaves, EveryNameHoldsTheWholeOldOrTheWholeNewFile)
{
   #if defined (VELMORA_SANITIZED)
    if (GetParam().shortOfMemory)
        GTEST_SKIP() << "under sanitizers a failed allocation ends the program, and no address-space limit holds";
   #endif

    shared.refused = GetParam().refused;
    ASSERT_TRUE (shared.isReady());
    const auto file = target();

    makeOldFile (file);
    const auto holesBefore = holesOf (file);

    if (GetParam().layout != Layout::filled && holesBefore.empty())
        GTEST_SKIP() << "this file system keeps no holes in files";

    if (! FileSystemEntries::makeHardLink (file, secondName()))
        GTEST_SKIP() << "the file system refused a hard link";

    if (GetParam().mode != 0)
    {
        if (geteuid() == 0)
        {
            ASSERT_TRUE (FileProperties::giveTo (file, "nobody:nogroup"));
        }

        ASSERT_TRUE (FileSystemEntries::setMode (file, GetParam().mode));
    }

    const auto blocksBefore = blocksOf (file);
    const auto before = describeWhatOthersRelyOn (file.getFullPathName().toStdString());
    const auto status = save();

    // The settings are written without a word of failure to the runner.
    EXPECT_EQ (status, GetParam().saved || ! saved().isTheBank() ? 0 : 1);
    const auto expected = GetParam().saved ? saved().newBytes() : oldBytes();
    // Where the owner could not read the old bytes, nothing promises them.
    const bool ownerReads = GetParam().mode == 0 || (GetParam().mode & S_IRUSR) != 0;

    for (const auto& name : { file, secondName() })
    {
        EXPECT_EQ (name.getSize(), (juce::int64) expected.size()) << name.getFileName();

        if (ownerReads)
        {
            const auto held = readBytes (name);
            EXPECT_EQ (held, expected) << name.getFileName() << " holds " << held.size() << " bytes";
        }
    }

    EXPECT_EQ (snapshotOf (folder()).size(), 2u) << "the two names, nothing else";
    EXPECT_EQ (describeWhatOthersRelyOn (file.getFullPathName().toStdString()), before);

    if (! GetParam().saved)
    {
        EXPECT_EQ (blocksOf (file), blocksBefore) << "the room that the failed save took is given back";
        EXPECT_EQ (holesOf (file), holesBefore) << "the holes are where they were";
    }
}

INSTANTIATE_TEST_SUITE_P (Library, InPlaceSaves, testing::ValuesIn (inPlaceCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

// The first writer's last sync fails, slowly, while the second waits for the
// lock; the first puts its old bytes back before it lets go, so the second's
// record is what both names hold at the end, not the first's put-back.
TEST (TwoInPlaceWriters, TheSecondsRecordOutlastsTheFirstsFailure)
{
    OrdinaryUser::SharedFolder first, second;
    first.refused = "failed-sync=2,slow-failed-syncs=2000";
    ASSERT_TRUE (first.isReady() && second.isReady());
    const auto folder = first.folder ("work/folder");
    const auto settings = BankLibrary (folder).getSettingsFile();
    writeBytes (settings, patternBytes (4000));
    ASSERT_TRUE (FileSystemEntries::makeHardLink (settings, folder.getChildFile ("second.tcs")));

    const auto firstWriter = first.startWritingSettings (folder, "FIRST");
    ASSERT_TRUE (firstWriter->isStarted());

    // Its bytes are there while its last sync takes its time.
    const auto firstRecord = SettingsFileBytes::of (OrdinaryUser::settingsRecord ("FIRST"));

    for (int poll = 0; poll < 3000 && readBytes (settings) != firstRecord; ++poll)
        juce::Thread::sleep (10);

    ASSERT_EQ (readBytes (settings), firstRecord) << "the first writer wrote";
    const auto secondWriter = second.startWritingSettings (folder, "SECOND");
    ASSERT_TRUE (secondWriter->isStarted());

    for (auto* writer : { firstWriter.get(), secondWriter.get() })
        EXPECT_EQ (writer->finish(), 0);

    const auto expected = SettingsFileBytes::of (OrdinaryUser::settingsRecord ("SECOND"));
    EXPECT_EQ (readBytes (settings), expected);
    EXPECT_EQ (readBytes (folder.getChildFile ("second.tcs")), expected);
}
