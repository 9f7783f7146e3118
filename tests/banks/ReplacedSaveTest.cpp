#include "BankTestSupport.h"
#include "FileProperties.h"
#include "FolderSnapshot.h"
#include "OrdinaryUser.h"
#include "support/FileSystemEntries.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
using Saver = OrdinaryUser::SharedFolder::Saver;

// What a descriptor opened before the save reads: the old file's bytes if it
// was replaced, the new ones if it was written over.
Bytes readFrom (int descriptor)
{
    Bytes bytes (sizeof (VelmoraBank) * 2);
    const auto count = pread (descriptor, bytes.data(), bytes.size(), 0);
    bytes.resize (count > 0 ? (size_t) count : 0);
    return bytes;
}

// What becomes of the bank.
enum class Outcome { replaced, writtenOver, kept };

struct OddFileSystemCase
{
    const char* description;
    const char* refused; // what the runner's calls meet (support/refusals/RefusedCalls.c)
    Outcome outcome;
    bool userAttribute = false; // the bank has one before the save
};

void PrintTo (const OddFileSystemCase& c, std::ostream* out)
{
    *out << c.description;
}

const OddFileSystemCase oddFileSystemCases[] = {
    // Flags that cannot be read are not there to keep.
    { "FlagsThatCannotBeRead", "file-flags", Outcome::replaced },
    // Flags that fail to be read may be there: only the file itself keeps them.
    { "FlagsThatFailToBeRead", "failed-file-flags", Outcome::writtenOver },
    // Attributes that cannot be listed are not there to keep.
    { "AttributesThatCannotBeListed", "attribute-lists", Outcome::replaced },
    // Attributes that fail to be listed may be there, as this one is: only the file itself keeps them.
    { "AttributesThatFailToBeListed", "failed-attribute-lists", Outcome::writtenOver, true },
    { "AttributesTooManyToBeListed", "oversized-attribute-lists", Outcome::writtenOver, true },
    // The new file has the old mode already; nothing needs to change it.
    { "ModeThatCannotBeSetButAgrees", "modes", Outcome::replaced },
    // Refused by a security module: the bank is still saved, the only way left.
    { "RenameRefused", "renames", Outcome::writtenOver },
    // The new file's first write fails, as on a full disk: the old file is not
    // written over instead.
    { "WriteOfTheNewFileFails", "failed-write=1", Outcome::kept },
    // Where no file without a name can be made, the new file's name goes with it.
    { "WriteOfTheNewNamedFileFails", "anonymous-files,failed-write=1", Outcome::kept },
};

class OddFileSystems : public testing::TestWithParam<OddFileSystemCase> {};
} // namespace

// An ordinary bank, with one name, of the user who saves it.
TEST_P (OddFileSystems, LeaveAnOrdinaryBankAsTheRowSaysAndNothingElse)
{
    const auto outcome = GetParam().outcome;
    OrdinaryUser::SharedFolder shared;
    shared.refused = GetParam().refused;
    ASSERT_TRUE (shared.isReady());
    const auto bank = shared.file ("folder/bank.tcb");
    const auto oldBytes = patternBytes (40000);
    writeBytes (bank, oldBytes);
    const auto mask = umask (0);
    umask (mask);
    ASSERT_TRUE (FileSystemEntries::setMode (bank, 0666 & ~mask)) << "the mode a new file gets";

    if (GetParam().userAttribute && ! FileProperties::setAttribute (bank, "user.velmora", "kept"))
        GTEST_SKIP() << "no user attributes here";

    const int before = open (bank.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (before, 0);
    const auto inodeBefore = FileProperties::inodeOf (bank);

    EXPECT_EQ (shared.saveBank (bank, Saver::testUser), outcome == Outcome::kept ? 1 : 0);

    EXPECT_EQ (readBytes (bank), outcome == Outcome::kept ? oldBytes : defaultBankBytes());
    EXPECT_EQ (readFrom (before), outcome == Outcome::writtenOver ? defaultBankBytes() : oldBytes)
        << (outcome == Outcome::writtenOver ? "the bank was written over" : "the bank's old file is whole");
    EXPECT_EQ (FileProperties::inodeOf (bank) == inodeBefore, outcome != Outcome::replaced)
        << (outcome == Outcome::replaced ? "a new file took the bank's place" : "the bank is the same file");
    EXPECT_EQ (FileSystemEntries::modeOf (bank), (int) (0666 & ~mask));
    EXPECT_EQ (snapshotOf (bank.getParentDirectory()).size(), 1u) << "the bank, nothing else";

    if (GetParam().userAttribute)
    {
        const auto attributes = extendedAttributesOf (bank.getFullPathName().toStdString());
        const auto kept = attributes.find ("user.velmora");
        EXPECT_EQ (kept != attributes.end() ? kept->second : "lost", "kept");
    }

    close (before);
}

INSTANTIATE_TEST_SUITE_P (Library, OddFileSystems, testing::ValuesIn (oddFileSystemCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

namespace
{
// Whether another program puts a file of its own under the bank's name once
// the bank has been moved aside.
class RenamesThatMoveTheBankAside : public testing::TestWithParam<bool> {};
} // namespace

// A FUSE file system moves an open target aside, as .fuse_hidden…, before it
// renames onto it; a full FAT folder then refuses the new name. The file moved
// aside is no longer the bank, and a file that has taken the bank's name since
// is not the one the save was asked to write: no save can be reported as made.
TEST_P (RenamesThatMoveTheBankAside, ReportFailureAndLeaveEveryFileAsItWas)
{
    const bool replaced = GetParam();
    OrdinaryUser::SharedFolder shared;
    shared.refused = replaced ? "replaced-targets" : "hidden-targets";
    ASSERT_TRUE (shared.isReady());
    const auto bank = shared.file ("folder/bank.tcb");
    const auto oldBytes = patternBytes (40000);
    writeBytes (bank, oldBytes);

    EXPECT_EQ (shared.saveBank (bank, Saver::testUser), 1);

    EXPECT_EQ (readBytes (bank.getSiblingFile ("bank.tcb.hidden")), oldBytes);

    if (replaced)
    {
        EXPECT_EQ (readBytes (bank), Bytes()) << "the other program's file is not written";
    }
    else
    {
        EXPECT_FALSE (bank.exists()) << "no file is made under the bank's name";
    }

    EXPECT_EQ (snapshotOf (bank.getParentDirectory()).size(), replaced ? 2u : 1u) << "the moved bank, the other's file, nothing else";
}

INSTANTIATE_TEST_SUITE_P (Library, RenamesThatMoveTheBankAside, testing::Bool(),
                          [] (const auto& caseInfo) { return caseInfo.param ? std::string ("AndAnotherFileTakesItsName")
                                                                            : std::string ("AndNothingTakesItsName"); });

namespace
{
struct NewBankCase
{
    const char* description;
    const char* refused;     // what the runner's calls meet (support/refusals/RefusedCalls.c)
    bool throughDanglingLink; // the save is asked to write link.tcb, which points to real.tcb, not there yet
};

void PrintTo (const NewBankCase& c, std::ostream* out)
{
    *out << c.description;
}

const NewBankCase newBankCases[] = {
    { "DeniedAFileWithoutAName", "anonymous-files-denied,failed-write=1", false },
    // The new file's write comes first, and succeeds.
    { "WithoutFilesWithoutANameWhoseRenameIsRefused", "anonymous-files,renames,failed-write=2", false },
    { "DeniedAFileWithoutANameThroughADanglingLink", "anonymous-files-denied,failed-write=1", true },
    { "WithoutFilesWithoutANameWhoseRenameIsRefusedThroughADanglingLink", "anonymous-files,renames,failed-write=2", true },
};

class NewBanksWhoseWriteFails : public testing::TestWithParam<NewBankCase> {};
} // namespace

// Where no file without a name can be made, or the new file cannot take the
// bank's name, a new bank is made under its own name and written in place;
// an empty bank left there would be listed. Made through a link, the bank is
// where the link leads, and the link is the user's.
TEST_P (NewBanksWhoseWriteFails, LeaveNothingButTheLink)
{
    OrdinaryUser::SharedFolder shared;
    shared.refused = GetParam().refused;
    ASSERT_TRUE (shared.isReady());
    const auto folder = shared.folder ("work/folder");
    const auto link = folder.getChildFile ("link.tcb");

    if (GetParam().throughDanglingLink)
    {
        ASSERT_TRUE (FileSystemEntries::makeLink (link, "real.tcb"));
    }

    EXPECT_EQ (shared.saveBank (GetParam().throughDanglingLink ? link : folder.getChildFile ("bank.tcb"), Saver::testUser), 1);

    if (GetParam().throughDanglingLink)
    {
        EXPECT_EQ (namesIn (folder), std::set<std::string> { "link.tcb" }) << "nothing is left where the link leads";
        EXPECT_EQ (link.getNativeLinkedTarget(), "real.tcb") << "the link is kept as it was";
    }
    else
    {
        EXPECT_EQ (namesIn (folder), std::set<std::string>()) << "nothing is left";
    }
}

INSTANTIATE_TEST_SUITE_P (Library, NewBanksWhoseWriteFails, testing::ValuesIn (newBankCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

namespace
{
// A bank of mode 0200 of the user who saves it, with a second name or without.
class WriteOnlyBanks : public testing::TestWithParam<bool> {};
} // namespace

TEST_P (WriteOnlyBanks, AreSavedByTheirOwner)
{
    const bool withSecondName = GetParam();
    OrdinaryUser::SharedFolder shared;
    ASSERT_TRUE (shared.isReady());
    const auto bank = shared.file ("folder/bank.tcb");
    const auto second = bank.getSiblingFile ("second.tcb");
    writeBytes (bank, patternBytes (40000));

    if (geteuid() == 0)
    {
        ASSERT_TRUE (FileProperties::giveTo (bank, "nobody:nogroup"));
    }

    ASSERT_TRUE (FileSystemEntries::setMode (bank, 0200));

    if (withSecondName)
    {
        ASSERT_TRUE (FileSystemEntries::makeHardLink (bank, second));
    }

    EXPECT_EQ (shared.saveBank (bank), 0);

    EXPECT_EQ (FileSystemEntries::modeOf (bank), 0200);
    ASSERT_TRUE (geteuid() == 0 || FileSystemEntries::setMode (bank, 0600)) << "so that this user can read it";
    EXPECT_EQ (readBytes (bank), defaultBankBytes());

    if (withSecondName)
    {
        EXPECT_EQ (readBytes (second), defaultBankBytes());
    }

    EXPECT_EQ (snapshotOf (bank.getParentDirectory()).size(), withSecondName ? 2u : 1u) << "nothing else";
}

INSTANTIATE_TEST_SUITE_P (Library, WriteOnlyBanks, testing::Bool(),
                          [] (const auto& caseInfo) { return caseInfo.param ? std::string ("WithASecondName")
                                                                            : std::string ("WithOneName"); });
