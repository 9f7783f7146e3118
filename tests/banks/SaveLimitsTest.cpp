#include "BankTestSupport.h"
#include "FolderSnapshot.h"
#include "OrdinaryUser.h"
#include "banks/FileReplacement.h"
#include "support/FileSystemEntries.h"
#include "support/SettingsFileBytes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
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

struct MovedAsideCase
{
    const char* description;
    const char* refused;   // besides the announced lock wait
    bool secondName;       // the bank has one; else it is written in place because its rename is refused
    bool otherFileTakesTheName;
};

void PrintTo (const MovedAsideCase& c, std::ostream* out)
{
    *out << c.description;
}

const MovedAsideCase movedAsideCases[] = {
    { "WithASecondNameAndAnotherFileUnderItsName", "", true, true },
    { "WithASecondNameAndNothingUnderItsName", "", true, false },
    { "AfterARefusedRenameAndAnotherFileUnderItsName", "renames,", false, true },
    { "AfterARefusedRenameAndNothingUnderItsName", "renames,", false, false },
};

class BanksMovedAsideDuringTheLockWait : public testing::TestWithParam<MovedAsideCase> {};

// What another program puts under the bank's name once it has moved the bank aside.
const Bytes otherBytes { 'o', 't', 'h', 'e', 'r' };

void moveAside (const juce::File& bank, const juce::File& moved, bool putAnotherFileInItsPlace)
{
    EXPECT_TRUE (bank.moveFileTo (moved));

    if (putAnotherFileInItsPlace)
        writeBytes (bank, otherBytes);
}
} // namespace

// While the save waits for another program's lock on the bank, that program
// moves the bank aside, and may put a file of its own under the bank's name.
// The file moved aside is no longer the bank: writing it would save nothing
// under the bank's name, and the other's file is not the save's to write.
TEST_P (BanksMovedAsideDuringTheLockWait, AreNotWrittenAndTheSaveGivesFalse)
{
    OrdinaryUser::SharedFolder shared;
    shared.refused = juce::String (GetParam().refused) + "announced-lock-waits";
    ASSERT_TRUE (shared.isReady());
    const auto bank = shared.file ("folder/bank.tcb");
    const auto moved = bank.getSiblingFile ("moved.tcb");
    const auto second = bank.getSiblingFile ("second.tcb");
    const auto oldBytes = patternBytes (40000);
    writeBytes (bank, oldBytes);

    if (GetParam().secondName)
    {
        ASSERT_TRUE (FileSystemEntries::makeHardLink (bank, second));
    }

    HeldLock lock (bank);
    ASSERT_TRUE (lock.locked);
    const auto saver = shared.start ({ "save-bank", bank.getFullPathName() }, Saver::testUser);
    EXPECT_EQ (saver->readUntilLine ("waiting for the lock"), "waiting for the lock");

    moveAside (bank, moved, GetParam().otherFileTakesTheName);
    lock.letGo();

    EXPECT_EQ (saver->finish(), 1);
    EXPECT_EQ (readBytes (moved), oldBytes) << "the bank moved aside is not written";

    if (GetParam().secondName)
    {
        EXPECT_EQ (readBytes (second), oldBytes);
    }

    if (GetParam().otherFileTakesTheName)
    {
        EXPECT_EQ (readBytes (bank), otherBytes) << "the other program's file is not written";
    }
    else
    {
        EXPECT_FALSE (bank.exists()) << "no file is made under the bank's name";
    }

    const auto expectedEntries = 1u + (GetParam().secondName ? 1u : 0u) + (GetParam().otherFileTakesTheName ? 1u : 0u);
    EXPECT_EQ (snapshotOf (bank.getParentDirectory()).size(), expectedEntries) << "nothing else is left";
}

INSTANTIATE_TEST_SUITE_P (Library, BanksMovedAsideDuringTheLockWait, testing::ValuesIn (movedAsideCases),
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

    moveAside (bank, moved, true);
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
