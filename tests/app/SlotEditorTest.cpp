#include "ConnectedPanel.h"

class SlotEditorTest : public ConnectedPanel
{
protected:
    VelmoraSlot& slotOf (int patch, int slot)
    {
        return panel->bankLibrary.mainBank.patches[(size_t) patch].slots[(size_t) slot];
    }

    // Loads a Main patch into the editor, as a refill from the bank does.
    void reloadMainList()
    {
        panel->mainList.LoadPatchList (&panel->bankLibrary.mainBank);
        settle();
    }

    void pressWrite() { click (*panel->writeButton.toggleButton); }
};

// One row for each slot byte: the list that edits it, a position to choose and the byte it must give.
TEST_F (SlotEditorTest, WriteStoresEachListIntoItsOwnByte)
{
    auto& p = startConnected (0);
    choose (list (p.mainList), 12);
    choose (list (p.slotList), 7);

    const struct { juce::ComboBox& list; int position; int byte; int value; } rows[] = {
        { list (p.midiInList), 2, 0, 3 },       { list (p.midiOutAList), 10, 1, 11 },
        { list (p.outPortAList), 1, 2, 1 },     { list (p.midiOutBList), 15, 3, 16 },
        { list (p.outPortBList), 1, 4, 1 },     { list (p.keyLowList), 36, 5, 36 },
        { list (p.keyHighList), 84, 6, 84 },    { list (p.programAList), 128, 7, 128 },
        { list (p.bankHighAList), 131, 8, 131 },{ list (p.bankLowAList), 9, 9, 9 },
        { list (p.programBList), 17, 10, 17 },  { list (p.bankHighBList), 129, 11, 129 },
        { list (p.bankLowBList), 77, 12, 77 },  { list (p.assignModeList), 1, 13, 1 },
        { list (p.modeList), 2, 14, 2 },        { list (p.voicesAList), 8, 15, 8 },
        { list (p.voicesBList), 5, 16, 5 },
    };

    for (const auto& row : rows)
        choose (row.list, row.position);

    const auto otherSlot = slotOf (12, 6).bytes;
    listChanges.clear();
    pressWrite();

    for (const auto& row : rows)
        EXPECT_EQ (slotOf (12, 7).bytes[(size_t) row.byte], row.value) << "byte " << row.byte;

    EXPECT_EQ (slotOf (12, 6).bytes, otherSlot);
    EXPECT_FALSE (p.writeButton.toggleButton->getToggleState());
    EXPECT_TRUE (listChanges.empty());
    EXPECT_EQ (list (p.slotList).getSelectedItemIndex(), 7);
    EXPECT_EQ (selectedText (list (p.bankHighAList)), "OB1");
    EXPECT_TRUE (device->receivedMessages.empty());
}

TEST_F (SlotEditorTest, BytesWithoutAnItemShowNothingAndWriteBackAsNoSelection)
{
    auto& p = startConnected (0);
    auto& bytes = slotOf (2, 3).bytes;
    bytes[0] = 0;      // MIDI in channel 0
    bytes[3] = 17;     // out B channel 17
    bytes[4] = 7;      // out B port 7
    bytes[7] = 200;    // program A 200
    bytes[8] = 130;    // bank high A "OBM"
    const auto before = bytes;

    choose (list (p.mainList), 2);
    choose (list (p.slotList), 3);

    EXPECT_EQ (selectedText (list (p.midiInList)), "");
    EXPECT_EQ (selectedText (list (p.midiOutBList)), "");
    EXPECT_EQ (selectedText (list (p.outPortBList)), "");
    EXPECT_EQ (selectedText (list (p.programAList)), "");
    EXPECT_EQ (selectedText (list (p.bankHighAList)), "OBM");

    pressWrite();

    auto expected = before;
    expected[0] = 0;      // a channel list without a selection stores 0
    expected[3] = 0;
    expected[4] = 255;    // any other list without a selection stores 255
    expected[7] = 255;
    EXPECT_EQ (bytes, expected);
}

TEST_F (SlotEditorTest, ChoosingASlotLoadsItAndNothingElse)
{
    auto& p = startConnected (0);

    choose (list (p.slotList), 9);

    EXPECT_EQ (selectedText (list (p.midiInList)), "10");
    EXPECT_EQ (selectedText (list (p.midiOutAList)), "10");
    EXPECT_EQ (selectedText (list (p.midiOutBList)), "10");
    EXPECT_EQ (selectedText (list (p.keyHighList)), "127");
    EXPECT_EQ (list (p.mainList).getSelectedItemIndex(), 0);
}

TEST_F (SlotEditorTest, AnotherMainPatchLoadsItsNameAndSlotZero)
{
    auto& p = startConnected (0);
    slotOf (4, 0).bytes[5] = 33;
    p.bankLibrary.mainBank.patches[4].name = { 'F', 'o', 'u', 'r' };
    reloadMainList();
    choose (list (p.slotList), 5);

    choose (list (p.mainList), 4);

    EXPECT_EQ (p.nameField.textEditor->getText(), "Four");
    EXPECT_EQ (list (p.slotList).getSelectedItemIndex(), 0);
    EXPECT_EQ (selectedText (list (p.midiInList)), "1");
    EXPECT_EQ (selectedText (list (p.keyLowList)), "33");
}

struct NameCase
{
    const char* name;
    juce::String typed;
    std::array<juce::uint8, 16> stored;
    juce::String itemText;
};

static void PrintTo (const NameCase& c, std::ostream* out)
{
    *out << c.name;
}

class SaveNameTest : public SlotEditorTest,
                     public ::testing::WithParamInterface<NameCase> {};

TEST_P (SaveNameTest, StoresTheLowBytesOfTheFirstSixteenCharacters)
{
    const auto& c = GetParam();
    auto& p = startConnected (0);
    choose (list (p.mainList), 5);
    choose (list (p.slotList), 2);
    p.nameField.textEditor->setText (c.typed);

    press (p.saveNameButton);

    EXPECT_EQ (p.bankLibrary.mainBank.patches[5].name, c.stored);
    EXPECT_EQ (selectedText (list (p.mainList)), c.itemText);
    EXPECT_EQ (p.nameField.textEditor->getText(), TesselComboBox::patchNameText (p.bankLibrary.mainBank.patches[5]));
    EXPECT_EQ (list (p.slotList).getSelectedItemIndex(), 0);
    EXPECT_TRUE (prompts.messages.empty());
}

INSTANTIATE_TEST_SUITE_P (Cases, SaveNameTest, ::testing::Values (
    NameCase { "TwentyCharacters", "ABCDEFGHIJKLMNOPQRST",
               { 'A','B','C','D','E','F','G','H','I','J','K','L','M','N','O','P' }, "  5  ABCDEFGHIJKLMNOP" },
    NameCase { "Empty", "", {}, "  5  " },
    NameCase { "AccentedE", juce::String::charToString ((juce::juce_wchar) 0xE9) + "t" + juce::String::charToString ((juce::juce_wchar) 0xE9),
               { 0xE9, 't', 0xE9 },
               "  5  " + juce::String::charToString ((juce::juce_wchar) 0xE9) + "t" + juce::String::charToString ((juce::juce_wchar) 0xE9) },
    NameCase { "WideCharacterKeepsLowByte", juce::String::charToString ((juce::juce_wchar) 0x2141), { 0x41 }, "  5  A" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (SlotEditorTest, SaveNameWithoutAPatchSaysSoAndChangesNothing)
{
    auto& p = startConnected (0);
    list (p.mainList).setSelectedId (0, juce::dontSendNotification);
    const auto before = p.bankLibrary.mainBank;
    p.nameField.textEditor->setText ("Lost");

    press (p.saveNameButton);

    EXPECT_TRUE (prompts.showedOnly ("Error", "No Patch Selected"));
    EXPECT_TRUE (sameBank (p.bankLibrary.mainBank, before));
}

enum class KeyboardButton { keyLow, keyHigh };

struct KeyCaptureCase
{
    const char* name;
    std::vector<KeyboardButton> pressed;   // the "KEYBOARD" buttons, in order
    const char* keyLowShown;
    const char* keyHighShown;
};

static void PrintTo (const KeyCaptureCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeyCaptureTest : public SlotEditorTest,
                       public ::testing::WithParamInterface<KeyCaptureCase> {};

// The next key goes to the list of the last "KEYBOARD" button pressed, and the key after it to neither.
TEST_P (KeyCaptureTest, TakesOnlyTheNextKeyForTheLastButtonPressed)
{
    const auto& c = GetParam();
    auto& p = startConnected (2);

    for (auto button : c.pressed)
        press (button == KeyboardButton::keyLow ? p.keyLowKeyboardButton : p.keyHighKeyboardButton);
    EXPECT_TRUE (listChanges.empty());

    p.keyboardState.noteOn (1, 60, 0.3f);
    settle();
    EXPECT_EQ (selectedText (list (p.keyLowList)), c.keyLowShown);
    EXPECT_EQ (selectedText (list (p.keyHighList)), c.keyHighShown);

    p.keyboardState.noteOn (1, 72, 0.3f);
    settle();
    EXPECT_EQ (selectedText (list (p.keyLowList)), c.keyLowShown);
    EXPECT_EQ (selectedText (list (p.keyHighList)), c.keyHighShown);

    // Both keys sound on the device, on its command channel, at velocity 100.
    EXPECT_EQ (device->receivedMessages, (std::vector<Bytes> { { 0x92, 60, 100 }, { 0x92, 72, 100 } }));
    EXPECT_EQ (slotOf (0, 0).bytes[5], 0);
    EXPECT_EQ (slotOf (0, 0).bytes[6], 127);
}

INSTANTIATE_TEST_SUITE_P (Cases, KeyCaptureTest, ::testing::Values (
    KeyCaptureCase { "KeyLow", { KeyboardButton::keyLow }, "60", "127" },
    KeyCaptureCase { "KeyHigh", { KeyboardButton::keyHigh }, "0", "60" },
    KeyCaptureCase { "KeyLowThenKeyHigh", { KeyboardButton::keyLow, KeyboardButton::keyHigh }, "0", "60" },
    KeyCaptureCase { "KeyHighThenKeyLow", { KeyboardButton::keyHigh, KeyboardButton::keyLow }, "60", "127" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
