#include "WidgetTestHelpers.h"
#include "widgets/QuillNoteBox.h"
#include "widgets/TesselComboBox.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>


namespace
{
struct CountingListener : juce::ComboBox::Listener
{
    void comboBoxChanged (juce::ComboBox*) override { ++calls; }
    int calls = 0;
};

VelmoraBank zeroBank()
{
    VelmoraBank bank {};
    return bank;
}

void setName (VelmoraPatch& patch, const std::vector<juce::uint8>& bytes)
{
    patch.name.fill (0);
    std::copy (bytes.begin(), bytes.end(), patch.name.begin());
}

std::vector<juce::uint8> bytesOf (const char* text)
{
    return { text, text + std::strlen (text) };
}

VelmoraBank bankOfNames (const char* name)
{
    auto bank = zeroBank();
    for (auto& patch : bank.patches)
        setName (patch, bytesOf (name));
    return bank;
}

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

bool isWellFormedText (const juce::String& text)
{
    return juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8() + 1);
}

struct ItemTextCase
{
    const char* what;
    std::vector<juce::uint8> name;
    int patch;
    juce::String expected;
};

void PrintTo (const ItemTextCase& c, std::ostream* out)
{
    *out << c.what;
}

class PatchListItemText : public testing::TestWithParam<ItemTextCase> {};

TEST_P (PatchListItemText, ShowsNumberTwoBlanksAndName)
{
    const auto& c = GetParam();
    auto bank = zeroBank();
    auto& patch = bank.patches[(size_t) c.patch];
    setName (patch, c.name);
    // The byte after a full name belongs to slot 0 and must never be read as a 17th character.
    patch.slots[0].bytes[0] = 'Z';

    TesselComboBox box;
    box.LoadPatchList (&bank);

    auto shown = box.comboBox->getItemText (c.patch);
    EXPECT_EQ (shown, c.expected) << c.what;
    EXPECT_EQ (box.comboBox->getItemId (c.patch), c.patch + 1);
    EXPECT_TRUE (isWellFormedText (shown)) << c.what;
    EXPECT_EQ (TesselComboBox::patchNameText (patch), c.expected.substring (5)) << c.what;
}

INSTANTIATE_TEST_SUITE_P (
    Names, PatchListItemText,
    testing::Values (
        ItemTextCase { "default name, one digit", bytesOf ("NEW"), 0, "  0  NEW" },
        ItemTextCase { "default name, two digits", bytesOf ("NEW"), 10, " 10  NEW" },
        ItemTextCase { "default name, three digits", bytesOf ("NEW"), 100, "100  NEW" },
        ItemTextCase { "default name, last patch", bytesOf ("NEW"), 127, "127  NEW" },
        ItemTextCase { "empty name", {}, 0, "  0  " },
        ItemTextCase { "empty name, last patch", {}, 127, "127  " },
        ItemTextCase { "sixteen bytes, no terminator", bytesOf ("ABCDEFGHIJKLMNOP"), 5, "  5  ABCDEFGHIJKLMNOP" },
        ItemTextCase { "zero byte inside", { 'A', 'B', 0, 'C', 'D' }, 3, "  3  AB" },
        ItemTextCase { "zero byte first", { 0, 'C', 'D' }, 4, "  4  " },
        ItemTextCase { "two-byte UTF-8", { 0xc3, 0xa9, 't', 0xc3, 0xa9 }, 20, utf8 (" 20  \xc3\xa9t\xc3\xa9") },
        ItemTextCase { "three-byte UTF-8", { 'E', 'U', 'R', 0xe2, 0x82, 0xac }, 21, utf8 (" 21  EUR\xe2\x82\xac") },
        ItemTextCase { "two-byte UTF-8, Cyrillic", { 0xd0, 0x94, 'A' }, 22, utf8 (" 22  \xd0\x94" "A") },
        ItemTextCase { "two-byte UTF-8, Hebrew", { 0xd7, 0xa9, 0xd7, 0x9c, 0xd7, 0x95, 0xd7, 0x9d }, 23,
                       utf8 (" 23  \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d") },
        ItemTextCase { "two-byte UTF-8, Arabic", { 0xd8, 0xb3, 0xd9, 0x84, 0xd8, 0xa7, 0xd9, 0x85 }, 24,
                       utf8 (" 24  \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85") },
        ItemTextCase { "two-byte UTF-8, last lead byte", { 0xdf, 0x80, 0xdf, 0xbf }, 25, utf8 (" 25  \xdf\x80\xdf\xbf") },
        ItemTextCase { "three-byte UTF-8, last lead byte", { 0xef, 0xbc, 0xa1, 'B' }, 35, utf8 (" 35  \xef\xbc\xa1" "B") },
        ItemTextCase { "four-byte UTF-8", { 'K', 0xf0, 0x9f, 0x8e, 0xb9 }, 26, utf8 (" 26  K\xf0\x9f\x8e\xb9") },
        ItemTextCase { "four four-byte characters fill the name", {
                           0xf0, 0x9f, 0x8e, 0xb9, 0xf0, 0x9f, 0x8e, 0xb9, 0xf0, 0x9f, 0x8e, 0xb9, 0xf0, 0x9f, 0x8e, 0xb9 },
                       27, utf8 (" 27  \xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb9") },
        ItemTextCase { "four-byte UTF-8, last plane", { 0xf4, 0x80, 0x80, 0x80, 'Z', 0xf4, 0x8f, 0xbf, 0xbd }, 28,
                       utf8 (" 28  \xf4\x80\x80\x80" "Z\xf4\x8f\xbf\xbd") },
        ItemTextCase { "lead byte F4 past the last plane", { 0xf4, 0x90, 0x80, 0x80 }, 29,
                       utf8 (" 29  \xc3\xb4\xc2\x90\xc2\x80\xc2\x80") },
        // Bytes that start no valid sequence read as Latin-1, which is also what
        // saving a typed Latin-1 name stores.
        ItemTextCase { "lone Latin-1 byte", bytesOf ("caf\xe9"), 30, utf8 (" 30  caf\xc3\xa9") },
        ItemTextCase { "lone continuation byte", { 'A', 0x80, 'B' }, 31, utf8 (" 31  A\xc2\x80" "B") },
        ItemTextCase { "truncated sequence at the end", { 'A', 0xf0, 0x9f }, 32, utf8 (" 32  A\xc3\xb0\xc2\x9f") },
        ItemTextCase { "overlong encoding", { 0xc0, 0x80 }, 33, utf8 (" 33  \xc3\x80\xc2\x80") },
        ItemTextCase { "all high bytes", std::vector<juce::uint8> (16, 0xff), 34,
                       utf8 (" 34  \xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf"
                             "\xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf") }));

TEST (PatchList, IsEmptyUntilFilledThenHoldsAllPatchesInOrder)
{
    TesselComboBox box;
    EXPECT_EQ (box.comboBox->getNumItems(), 0);

    auto bank = bankOfNames ("NEW");
    box.LoadPatchList (&bank);
    box.LoadPatchList (&bank);

    ASSERT_EQ (box.comboBox->getNumItems(), 128);
    for (int n = 0; n < 128; ++n)
    {
        EXPECT_EQ (box.comboBox->getItemId (n), n + 1);
        EXPECT_TRUE (box.comboBox->getItemText (n).endsWith ("  NEW"));
    }
}

class PatchListRefill : public testing::Test
{
protected:
    PatchListRefill()
    {
        box.LoadPatchList (&firstBank);
        runMessageLoopUntilIdle();
        box.comboBox->addListener (&owner);
        box.comboBox->addListener (&another);
    }

    ~PatchListRefill() override
    {
        box.comboBox->removeListener (&another);
        box.comboBox->removeListener (&owner);
    }

    VelmoraBank firstBank = bankOfNames ("NEW");
    VelmoraBank secondBank = bankOfNames ("OTHER");
    TesselComboBox box;
    CountingListener owner, another;
};

TEST_F (PatchListRefill, WithoutSelectionSelectsNothingAndPostsNothing)
{
    box.LoadPatchList (&secondBank);
    runMessageLoopUntilIdle();

    EXPECT_EQ (box.comboBox->getSelectedItemIndex(), -1);
    EXPECT_EQ (owner.calls, 0);
    EXPECT_EQ (another.calls, 0);
}

TEST_F (PatchListRefill, WithSelectionReselectsItAndNotifiesEveryListenerOnceLater)
{
    for (int position : { 0, 42, 127 })
    {
        box.comboBox->setSelectedItemIndex (position, juce::dontSendNotification);
        owner.calls = another.calls = 0;

        box.LoadPatchList (&secondBank);
        EXPECT_EQ (owner.calls, 0) << "the change message is asynchronous";

        runMessageLoopUntilIdle();
        EXPECT_EQ (box.comboBox->getSelectedItemIndex(), position);
        EXPECT_EQ (box.comboBox->getText(), box.comboBox->getItemText (position));
        EXPECT_TRUE (box.comboBox->getText().endsWith ("OTHER"));
        EXPECT_EQ (owner.calls, 1) << position;
        EXPECT_EQ (another.calls, 1) << position;
    }
}

TEST (NoteBox, ComesFilledWithItsOwnNoteNames)
{
    struct { int id; const char* name; } expected[] = {
        { 1, "C-2" }, { 2, "Db-2" }, { 3, "D-2" }, { 4, "Eb-2" }, { 5, "E-2" }, { 6, "F-2" },
        { 7, "F#-2" }, { 8, "G-2" }, { 9, "Ab-2" }, { 10, "A-2" }, { 11, "Bb-2" }, { 12, "B-2" },
        { 13, "C-1" }, { 24, "B-1" }, { 25, "C0" }, { 61, "C3" }, { 70, "A3" }, { 127, "F#8" }, { 128, "G8" },
    };

    QuillNoteBox box;
    ASSERT_EQ (box.comboBox->getNumItems(), 128);

    for (int position = 0; position < 128; ++position)
        EXPECT_EQ (box.comboBox->getItemId (position), position + 1);

    for (auto& e : expected)
        EXPECT_EQ (box.comboBox->getItemText (e.id - 1), e.name) << "id " << e.id;
}

TEST (ListWidgets, ConstructionSelectsNothingAndPostsNothing)
{
    TesselComboBox patchList;
    QuillNoteBox noteBox;
    CountingListener patchListener, noteListener;
    patchList.comboBox->addListener (&patchListener);
    noteBox.comboBox->addListener (&noteListener);

    runMessageLoopUntilIdle();

    for (auto* list : { patchList.comboBox.get(), noteBox.comboBox.get() })
    {
        EXPECT_EQ (list->getSelectedItemIndex(), -1);
        EXPECT_EQ (list->getText(), juce::String());
        EXPECT_FALSE (list->isTextEditable());
    }
    EXPECT_EQ (patchListener.calls, 0);
    EXPECT_EQ (noteListener.calls, 0);

    patchList.comboBox->removeListener (&patchListener);
    noteBox.comboBox->removeListener (&noteListener);
}
} // namespace
