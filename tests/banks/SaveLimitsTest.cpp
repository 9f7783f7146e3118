#include "BankTestSupport.h"
#include "FolderSnapshot.h"
#include "OrdinaryUser.h"
#include "SavedFileIn.h"
#include "banks/FileReplacement.h"
#include "support/FileSystemEntries.h"
#include "support/SettingsFileBytes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Another program's hold on a file's lock, as flock(1) takes it: a lock of
// another open file, which conflicts with the save's own even in this process.
class HeldLock
{
public:
    explicit HeldLock (const juce::File& file)
        : descriptor (open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC))
    {
        locked = descriptor >= 0 && flock (descriptor, LOCK_EX) == 0;
    }

    ~HeldLock() { letGo(); }

    void letGo()
    {
        if (descriptor >= 0)
            close (descriptor);

        descriptor = -1;
    }

    bool locked = false;

private:
    int descriptor;
};

struct LockCase
{
    const char* description;
    milliseconds heldFor; // after the save starts; 0: until it has ended
    bool saved;
};

void PrintTo (const LockCase& c, std::ostream* out)
{
    *out << c.description;
}

const LockCase lockCases[] = {
    { "HeldPastTheLimit", milliseconds (0), false },
    // Two writers must still never mix: a lock let go in time is waited for.
    { "LetGoAfterHalfTheLimit", FileReplacement::lockWaitLimit / 2, true },
};

// A file with a second name is written in place, under its lock.
class LockedFiles : public testing::TestWithParam<LockCase>
{
protected:
    // How long the step took, while another holds the file's lock as the row says.
    template <typename Step>
    milliseconds timeWhileLocked (const juce::File& file, Step&& step)
    {
        HeldLock lock (file);
        EXPECT_TRUE (lock.locked);
        std::thread letGo;

        if (const auto heldFor = GetParam().heldFor; heldFor.count() > 0)
            letGo = std::thread ([&lock, heldFor] { std::this_thread::sleep_for (heldFor); lock.letGo(); });

        const auto start = Clock::now();
        step();
        const auto took = std::chrono::duration_cast<milliseconds> (Clock::now() - start);

        if (letGo.joinable())
            letGo.join();

        return took;
    }

    void expectWaitedAsLongAsTheRowSays (milliseconds took)
    {
        if (GetParam().saved)
        {
            EXPECT_GE (took, GetParam().heldFor) << "the save waited for the lock";
            return;
        }

        EXPECT_GE (took, FileReplacement::lockWaitLimit) << "the save waited for the lock";
        EXPECT_LT (took, FileReplacement::lockWaitLimit + std::chrono::seconds (1)) << "the save gave up in time";
        // Not only in step with the limit: a program held up for a minute by
        // another's lock would look hung, whatever the limit says.
        EXPECT_LT (took, std::chrono::seconds (10)) << "the save gave up within ten seconds";
    }

    void linkSecondName (const juce::File& file)
    {
        ASSERT_TRUE (FileSystemEntries::makeHardLink (file, temp.file ("second name")));
    }

    void expectBothNamesHold (const juce::File& file, const Bytes& bytes)
    {
        EXPECT_EQ (readBytes (file), bytes);
        EXPECT_EQ (readBytes (temp.file ("second name")), bytes);
        EXPECT_EQ (snapshotOf (temp.folder).size(), 2u) << "the two names, nothing else";
    }

    TempFolder temp;
    BankLibrary library { temp.folder };
};
} // namespace

TEST_P (LockedFiles, ABankSaveWaitsForTheLockOnlySoLong)
{
    const auto bank = temp.file ("bank.tcb");
    const auto oldBytes = patternBytes (40000);
    writeBytes (bank, oldBytes);
    linkSecondName (bank);
    bool saved = false;

    const auto took = timeWhileLocked (bank, [&] { saved = library.SaveLibraryBank (bank); });

    EXPECT_EQ (saved, GetParam().saved);
    expectWaitedAsLongAsTheRowSays (took);
    expectBothNamesHold (bank, saved ? bankBytes (library.mainBank) : oldBytes);
}

// The program writes its settings as it starts and as it closes: a lock that
// another program keeps must hold up neither for long.
TEST_P (LockedFiles, ASettingsWriteWaitsForTheLockOnlySoLong)
{
    const auto settings = library.getSettingsFile();
    const auto oldBytes = SettingsFileBytes::of ({ "OLD IN", "OLD OUT", 3, "/old" });
    writeBytes (settings, oldBytes);
    linkSecondName (settings);
    const SettingsRecord record { "IN", "OUT", 0, "/L" };

    const auto took = timeWhileLocked (settings, [&] { library.WriteSettings (record); });

    expectWaitedAsLongAsTheRowSays (took);
    expectBothNamesHold (settings, GetParam().saved ? SettingsFileBytes::of (record) : oldBytes);
}

INSTANTIATE_TEST_SUITE_P (Library, LockedFiles, testing::ValuesIn (lockCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

namespace
{
using Saver = OrdinaryUser::SharedFolder::Saver;

// What another program puts under a bank's name once it has moved the bank
// aside, or where it points a link the user saved through.
const Bytes otherBytes { 'o', 't', 'h', 'e', 'r' };

// Runs the runner, as the tests' own user, while another program holds the
// lock on this file: once the runner says it waits for the lock, whatever the
// other program does meanwhile is done, then the lock is let go. The runner
// polls for the lock, so the two cannot miss each other. Gives the runner's
// exit status.
template <typename Meanwhile>
int runWhileLocked (OrdinaryUser::SharedFolder& shared, const juce::File& locked, const juce::StringArray& arguments,
                    Meanwhile&& meanwhile)
{
    shared.refuse ("announced-lock-waits");
    HeldLock lock (locked);
    EXPECT_TRUE (lock.locked);
    const auto runner = shared.start (arguments, Saver::testUser);
    EXPECT_EQ (runner->readUntilLine ("waiting for the lock"), "waiting for the lock");

    meanwhile();
    lock.letGo();
    return runner->finish();
}

// Why the bank is written in place, not replaced.
enum class InPlaceBecause { secondName, refusedRename };

// What the other program does while it holds the bank's lock.
enum class Meanwhile { nothing, movedAside, movedAsideAndReplaced, linkPointedElsewhere };

struct LockWaitNameCase
{
    const char* description;
    InPlaceBecause inPlaceBecause;
    bool throughLink; // the save is asked to write link.tcb, which points to bank.tcb
    Meanwhile meanwhile;
};

void PrintTo (const LockWaitNameCase& c, std::ostream* out)
{
    *out << c.description;
}

const LockWaitNameCase lockWaitNameCases[] = {
    { "WithASecondNameAndAnotherFileUnderItsName", InPlaceBecause::secondName, false, Meanwhile::movedAsideAndReplaced },
    { "WithASecondNameAndNothingUnderItsName", InPlaceBecause::secondName, false, Meanwhile::movedAside },
    { "AfterARefusedRenameAndAnotherFileUnderItsName", InPlaceBecause::refusedRename, false, Meanwhile::movedAsideAndReplaced },
    { "AfterARefusedRenameAndNothingUnderItsName", InPlaceBecause::refusedRename, false, Meanwhile::movedAside },
    // The name checked is the link's, its links followed: the link itself is
    // not the bank, and what it pointed to at the start may no longer be.
    { "ThroughALinkWithASecondName", InPlaceBecause::secondName, true, Meanwhile::nothing },
    { "ThroughALinkAfterARefusedRename", InPlaceBecause::refusedRename, true, Meanwhile::nothing },
    { "ThroughALinkPointedElsewhereWithASecondName", InPlaceBecause::secondName, true, Meanwhile::linkPointedElsewhere },
    { "ThroughALinkPointedElsewhereAfterARefusedRename", InPlaceBecause::refusedRename, true, Meanwhile::linkPointedElsewhere },
};

class BankNamesDuringTheLockWait : public testing::TestWithParam<LockWaitNameCase>
{
protected:
    void doMeanwhile() const
    {
        switch (GetParam().meanwhile)
        {
            case Meanwhile::nothing:
                break;
            case Meanwhile::movedAside:
            case Meanwhile::movedAsideAndReplaced:
                EXPECT_TRUE (bank.moveFileTo (moved));

                if (GetParam().meanwhile == Meanwhile::movedAsideAndReplaced)
                    writeBytes (bank, otherBytes);

                break;
            case Meanwhile::linkPointedElsewhere:
            {
                // Replaced in one step: the link's name is never missing.
                const auto newLink = link.getSiblingFile ("new link");
                EXPECT_TRUE (FileSystemEntries::makeLink (newLink, other.getFileName()));
                EXPECT_EQ (rename (newLink.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
                break;
            }
        }
    }

    // The names the folder holds at the end.
    std::set<std::string> expectedNames() const
    {
        std::set<std::string> names { GetParam().meanwhile == Meanwhile::movedAside ? "moved.tcb" : "bank.tcb" };

        if (GetParam().meanwhile == Meanwhile::movedAsideAndReplaced)
            names.insert ("moved.tcb");

        if (GetParam().inPlaceBecause == InPlaceBecause::secondName)
            names.insert ("second.tcb");

        if (GetParam().throughLink)
            names.insert ({ "link.tcb", "other.tcb" });

        return names;
    }

    OrdinaryUser::SharedFolder shared;
    const juce::File bank = shared.file ("folder/bank.tcb");
    const juce::File moved = bank.getSiblingFile ("moved.tcb");
    const juce::File second = bank.getSiblingFile ("second.tcb");
    const juce::File link = bank.getSiblingFile ("link.tcb");
    const juce::File other = bank.getSiblingFile ("other.tcb");
};
} // namespace

// While the save waits for another program's lock on the bank, that program
// may move the bank aside and put a file of its own under its name, or point
// the link that the user saved through at another file. The file the save
// found at the start is then no longer the bank: writing it would save
// nothing under the name the user chose, and the other's file is not the
// save's to write. Where the name still leads to the bank, it is saved.
TEST_P (BankNamesDuringTheLockWait, AreLookedAtOnceTheLockIsHeld)
{
    const bool saved = GetParam().meanwhile == Meanwhile::nothing;
    shared.refused = GetParam().inPlaceBecause == InPlaceBecause::refusedRename ? "renames" : "";

    ASSERT_TRUE (shared.isReady());
    const auto oldBytes = patternBytes (40000);
    writeBytes (bank, oldBytes);

    if (GetParam().inPlaceBecause == InPlaceBecause::secondName)
    {
        ASSERT_TRUE (FileSystemEntries::makeHardLink (bank, second));
    }

    if (GetParam().throughLink)
    {
        ASSERT_TRUE (FileSystemEntries::makeLink (link, bank.getFileName()));
        writeBytes (other, otherBytes);
    }

    const auto status = runWhileLocked (shared, bank, { "save-bank", (GetParam().throughLink ? link : bank).getFullPathName() },
                                        [this] { doMeanwhile(); });

    EXPECT_EQ (status, saved ? 0 : 1);
    const auto expectedBytes = saved ? defaultBankBytes() : oldBytes;
    const auto& oldBank = moved.exists() ? moved : bank;
    EXPECT_EQ (readBytes (oldBank), expectedBytes) << oldBank.getFileName();

    if (GetParam().inPlaceBecause == InPlaceBecause::secondName)
    {
        EXPECT_EQ (readBytes (second), expectedBytes);
    }

    if (GetParam().meanwhile == Meanwhile::movedAsideAndReplaced)
    {
        EXPECT_EQ (readBytes (bank), otherBytes) << "the other program's file is not written";
    }

    if (GetParam().throughLink)
    {
        EXPECT_TRUE (FileSystemEntries::isLink (link));
        EXPECT_EQ (readBytes (other), otherBytes) << "the file the link now points to is not written";
    }

    EXPECT_EQ (namesIn (bank.getParentDirectory()), expectedNames()) << "nothing is made, and nothing else is left";
}

INSTANTIATE_TEST_SUITE_P (Library, BankNamesDuringTheLockWait, testing::ValuesIn (lockWaitNameCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

namespace
{
struct LockWaitModeCase
{
    const char* description;
    SavedFile file;
    InPlaceBecause inPlaceBecause;
    const char* refused; // besides what makes it written in place
    int oldMode;
    int modeGiven;       // by the other program while it holds the lock
    bool saved;
};

void PrintTo (const LockWaitModeCase& c, std::ostream* out)
{
    *out << c.description;
}

const LockWaitModeCase lockWaitModeCases[] = {
    // Closed to others while the save waited: opened again by the save, it
    // would give everyone the bank to read.
    { "BankWithASecondName", SavedFile::bank, InPlaceBecause::secondName, "", 0644, 0600, true },
    { "BankWhoseRenameIsRefused", SavedFile::bank, InPlaceBecause::refusedRename, "", 0644, 0600, true },
    // A failed save puts back the mode too, which is the one it found under the lock.
    { "BankWithASecondNameWhoseSyncFails", SavedFile::bank, InPlaceBecause::secondName, "failed-sync=1", 0644, 0600, false },
    // The new file's sync, before the refused rename, is the first.
    { "BankWhoseRenameIsRefusedAndWhoseSyncFails", SavedFile::bank, InPlaceBecause::refusedRename, "failed-sync=2", 0644, 0600, false },
    // A bit that the other program took away is not given back either.
    { "SetGroupIdBankWithASecondName", SavedFile::bank, InPlaceBecause::secondName, "", 02775, 0775, true },
    { "SettingsFileWithASecondName", SavedFile::settings, InPlaceBecause::secondName, "", 0644, 0600, true },
};

class ModesChangedDuringTheLockWait : public testing::TestWithParam<LockWaitModeCase>
{
protected:
    OrdinaryUser::SharedFolder shared;
    const SavedFileIn saved { GetParam().file, shared.folder ("work/folder") };
};
} // namespace

// Another program changes the mode while it holds the lock that the save
// waits for: the mode the save keeps, and puts back after a write or a
// failure, is the one the file has once the save holds the lock.
TEST_P (ModesChangedDuringTheLockWait, AreKept)
{
    const bool secondName = GetParam().inPlaceBecause == InPlaceBecause::secondName;
    shared.refused = secondName ? "" : "renames";
    shared.refuse (GetParam().refused);
    ASSERT_TRUE (shared.isReady());
    const auto file = saved.path();
    const auto oldBytes = patternBytes (40000);
    writeBytes (file, oldBytes);
    ASSERT_TRUE (FileSystemEntries::setMode (file, GetParam().oldMode));

    if (secondName)
    {
        ASSERT_TRUE (FileSystemEntries::makeHardLink (file, file.getSiblingFile ("second")));
    }

    const auto status = runWhileLocked (shared, file, saved.runnerArguments(),
                                        [&] { EXPECT_TRUE (FileSystemEntries::setMode (file, GetParam().modeGiven)); });

    // The settings are written without a word of failure to the runner.
    EXPECT_EQ (status, GetParam().saved || ! saved.isTheBank() ? 0 : 1);
    const auto octal = [] (int mode) { std::ostringstream out; out << std::oct << mode; return out.str(); };
    EXPECT_EQ (octal (FileSystemEntries::modeOf (file)), octal (GetParam().modeGiven));
    EXPECT_EQ (readBytes (file), GetParam().saved ? saved.newBytes() : oldBytes);
}

INSTANTIATE_TEST_SUITE_P (Library, ModesChangedDuringTheLockWait, testing::ValuesIn (lockWaitModeCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

// Where no file without a name can be made and the rename is refused, a new
// bank is made under its own name and written in place. Moved aside before
// the save locks it, with another program's file put in its place, the bank
// is not written, and the other's file is not taken away with it.
TEST (NewBanks, MovedAsideBeforeTheyAreLockedAreNeitherWrittenNorTakenAway)
{
    OrdinaryUser::SharedFolder shared;
    shared.refused = "anonymous-files,renames,paused-locks";
    ASSERT_TRUE (shared.isReady());
    const auto bank = shared.file ("folder/bank.tcb");
    const auto moved = bank.getSiblingFile ("moved.tcb");

    const auto saver = shared.start ({ "save-bank", bank.getFullPathName() }, Saver::testUser);
    const auto paused = saver->readUntilLine ("paused: ");
    const auto pid = paused.fromFirstOccurrenceOf ("paused: ", false, false).getIntValue();
    ASSERT_GT (pid, 0) << "the saver paused before its lock";

    EXPECT_TRUE (bank.moveFileTo (moved));
    writeBytes (bank, otherBytes);
    kill (pid, SIGUSR1);

    EXPECT_EQ (saver->finish(), 1);
    EXPECT_EQ (readBytes (bank), otherBytes) << "the other program's file is neither written nor removed";
    EXPECT_EQ (readBytes (moved), Bytes()) << "the bank made by the save is not written once moved aside";
    EXPECT_EQ (snapshotOf (bank.getParentDirectory()).size(), 2u) << "nothing else is left";
}

namespace
{
struct FileSizeLimitCase
{
    const char* description;
    size_t oldBankBytes;
    long limit;
    bool withSecondName;
    bool saved;                 // the new bank is saved; else the save gives false and keeps every byte
    bool onlySoftLimit = false; // the hard limit is unlimited
};

void PrintTo (const FileSizeLimitCase& c, std::ostream* out)
{
    *out << c.description;
}

constexpr long newBankBytes = (long) sizeof (VelmoraBank);

const FileSizeLimitCase fileSizeLimitCases[] = {
    // The new bank is larger than the limit.
    { "OrdinaryBank", 10000, 16 * 1024, false, false },
    { "BankWithASecondName", 10000, 16 * 1024, true, false },
    // The new bank keeps within the limit, but putting back the old one after
    // a failure part-way would not: a bank written in place is not touched.
    { "LongerBankWithASecondName", 60000, 40 * 1024, true, false },
    // A file may grow to the limit itself.
    { "LimitTheNewBankJustFits", 10000, newBankBytes, false, true },
    { "LimitOneByteShortOfTheNewBank", 10000, newBankBytes - 1, false, false },
    // The soft limit is the one that sends SIGXFSZ.
    { "SoftLimitUnderAnUnlimitedHardOne", 10000, 16 * 1024, true, false, true },
};

// Saved by a program that does not ignore SIGXFSZ: a write past the limit
// would end it part-way through the save.
class FileSizeLimitedSaves : public testing::TestWithParam<FileSizeLimitCase> {};
} // namespace

TEST_P (FileSizeLimitedSaves, SaveWithinTheLimitOrKeepEveryByte)
{
    const bool withSecondName = GetParam().withSecondName;
    OrdinaryUser::SharedFolder shared;
    ASSERT_TRUE (shared.isReady());
    shared.fileSizeLimit = GetParam().limit;
    shared.onlySoftFileSizeLimit = GetParam().onlySoftLimit;
    const auto bank = shared.file ("folder/bank.tcb");
    const auto second = bank.getSiblingFile ("second.tcb");
    const auto oldBytes = patternBytes (GetParam().oldBankBytes);
    writeBytes (bank, oldBytes);

    if (withSecondName)
    {
        ASSERT_TRUE (FileSystemEntries::makeHardLink (bank, second));
    }

    EXPECT_EQ (shared.saveBank (bank, OrdinaryUser::SharedFolder::Saver::testUser), GetParam().saved ? 0 : 1)
        << "the saver ran to its end";

    const auto expected = GetParam().saved ? defaultBankBytes() : oldBytes;
    EXPECT_EQ (readBytes (bank), expected);

    if (withSecondName)
    {
        EXPECT_EQ (readBytes (second), expected);
    }

    EXPECT_EQ (snapshotOf (bank.getParentDirectory()).size(), withSecondName ? 2u : 1u) << "nothing is left behind";
}

INSTANTIATE_TEST_SUITE_P (Library, FileSizeLimitedSaves, testing::ValuesIn (fileSizeLimitCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });
