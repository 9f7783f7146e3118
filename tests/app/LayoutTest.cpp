#include "PanelFixture.h"
#include "app/Main.h"
#include "widgets/WidgetTestHelpers.h"

namespace
{
    juce::StringArray numbers (int first, int last)
    {
        juce::StringArray items;
        for (int n = first; n <= last; ++n)
            items.add (juce::String (n));
        return items;
    }

    juce::String captionOf (juce::Component& widget)
    {
        if (auto* header = dynamic_cast<QuillHeader*> (&widget))      return header->label->getText();
        if (auto* small = dynamic_cast<QuillSmallLabel*> (&widget))   return small->label->getText();
        if (auto* button = dynamic_cast<QuillButton*> (&widget))      return button->textButton->getButtonText();
        if (auto* tab = dynamic_cast<TesselTabButton*> (&widget))     return tab->label->getText();
        return {};
    }

    juce::String tooltipOf (juce::Component& widget)
    {
        if (auto* header = dynamic_cast<QuillHeader*> (&widget))      return header->label->getTooltip();
        if (auto* small = dynamic_cast<QuillSmallLabel*> (&widget))   return small->label->getTooltip();
        if (auto* button = dynamic_cast<QuillButton*> (&widget))      return button->textButton->getTooltip();
        if (auto* tab = dynamic_cast<TesselTabButton*> (&widget))     return tab->toggleButton->getTooltip();
        if (auto* list = dynamic_cast<TesselComboBox*> (&widget))     return list->comboBox->getTooltip();
        if (auto* box = dynamic_cast<QuillNoteBox*> (&widget))        return box->comboBox->getTooltip();
        if (auto* text = dynamic_cast<QuillText*> (&widget))          return text->textEditor->getTooltip();
        return "(unknown widget)";
    }

    template <typename Widget>
    int countOf (const juce::Component& panel)
    {
        int count = 0;
        for (auto* child : panel.getChildren())
            count += dynamic_cast<Widget*> (child) != nullptr ? 1 : 0;
        return count;
    }
}

class LayoutTest : public PanelFixture
{
protected:
    void SetUp() override { startPanel(); }

    struct Placement
    {
        juce::Component& widget;
        int x, y;
        const char* caption;
        const char* tooltip;
    };

    // Every control in the order it is stacked, as the user sees it.
    std::vector<Placement> placements()
    {
        auto& p = *panel;
        return {
            { p.titleHeader, 8, 25, "Tolvane", "" },
            { p.banksHeader, 315, 20, "Banks", "" },
            { p.libraryList, 425, 20, "", "" },
            { p.loadMainButton, 435, 55, "Load Main", "Loads Library Bank into Main" },
            { p.loadCopyButton, 570, 55, "Load Copy", "Loads Library Bank into Copy for Reordering Patches" },
            { p.copyHeader, 780, 13, "Copy", "" },
            { p.copyList, 890, 13, "", "" },
            { p.copyButton, 1165, 13, "-> COPY ->", "" },
            { p.mainHeader, 1280, 13, "Main", "" },
            { p.mainList, 1390, 13, "", "" },
            { p.midiPortsHeader, 780, 65, "MIDI", "" },
            { p.inHeader, 875, 65, "IN", "" },
            { p.midiInputList, 970, 65, "", "" },
            { p.outHeader, 1235, 65, "OUT", "" },
            { p.midiOutputList, 1340, 65, "", "" },

            { p.sysexHeader, 1670, 5, "SYSEX", "" },
            { p.updateButton, 1700, 30, "Update", "Send Update File" },
            { p.bankHeader, 1671, 85, "BANK", "" },
            { p.saveButton, 1700, 110, "Save", "Save Current Bank" },
            { p.midiCommandHeader, 1670, 135, "MIDI", "" },
            { p.channelCaption, 1695, 195, "CHANNEL", "" },
            { p.channelList, 1715, 165, "", "" },
            { p.findButton, 1700, 215, "Find", "Find Lanterra Command Channel" },
            { p.remoteBankCaption, 1695, 280, "REMOTE BANK", "" },
            { p.remoteBankList, 1715, 250, "", "" },
            { p.sendPatchButton, 1700, 305, "Send Patch", "Send Current Patch to Selected Bank" },
            { p.loadPatchButton, 1700, 335, "Load Patch", "Loads Current Patch from Selected Bank" },
            { p.sendBankButton, 1700, 365, "Send Bank", "Send All Patches to Selected Bank" },
            { p.loadBankButton, 1700, 395, "Load Bank", "Loads Selected Bank" },
            { p.setBankButton, 1700, 425, "Set Bank", "Changes Rempote Current Bank" },
            { p.setPatchButton, 1700, 455, "Set Patch", "Changes Rempote Current Patch" },
            { p.saveSettingsButton, 1700, 485, "Save Settings", "Set Current Bank, Patch and Midi Port as Startup Default" },
            { p.newChannelList, 1715, 535, "", "" },
            { p.changeMidiChannelButton, 1700, 565, "Change Midi Ch", "Change Lanterra Command Channel" },

            { p.slotHeader, -35, 112, "SLOT", "" },
            { p.slotList, 75, 112, "", "" },
            { p.midiInCaption, 25, 142, "MIDI IN", "" },         { p.midiInList, 45, 162, "", "" },
            { p.midiOutACaption, 105, 142, "MIDI OUT A", "" },   { p.midiOutAList, 125, 162, "", "" },
            { p.outPortACaption, 185, 142, "OUT PORT A", "" },   { p.outPortAList, 205, 162, "", "" },
            { p.assignModeCaption, 25, 192, "ASSIGN MODE", "" }, { p.assignModeList, 45, 212, "", "" },
            { p.midiOutBCaption, 105, 192, "MIDI OUT B", "" },   { p.midiOutBList, 125, 212, "", "" },
            { p.outPortBCaption, 185, 192, "OUT PORT B", "" },   { p.outPortBList, 205, 212, "", "" },
            { p.keyLowCaption, 275, 142, "KEY LOW", "" },        { p.keyLowList, 295, 162, "", "" },
            { p.keyLowKeyboardButton, 277, 192, "KEYBOARD", "Changes Key Low from Keyboard" },
            { p.keyHighCaption, 385, 142, "KEY HIGH", "" },      { p.keyHighList, 405, 162, "", "" },
            { p.keyHighKeyboardButton, 387, 192, "KEYBOARD", "Changes Key High from Keyboard" },
            { p.programACaption, 25, 242, "PROGRAM A", "" },     { p.programAList, 45, 262, "", "" },
            { p.bankLowACaption, 105, 242, "BANK LOW A", "" },   { p.bankLowAList, 125, 262, "", "" },
            { p.bankHighACaption, 185, 242, "BANK HIGH A", "" }, { p.bankHighAList, 205, 262, "", "" },
            { p.programBCaption, 25, 292, "PROGRAM B", "" },     { p.programBList, 45, 312, "", "" },
            { p.bankLowBCaption, 105, 292, "BANK LOW B", "" },   { p.bankLowBList, 125, 312, "", "" },
            { p.bankHighBCaption, 185, 292, "BANK HIGH B", "" }, { p.bankHighBList, 205, 312, "", "" },
            { p.modeCaption, 25, 342, "MODE", "" },              { p.modeList, 45, 362, "", "" },
            { p.voicesACaption, 105, 342, "VOICES A", "" },      { p.voicesAList, 125, 362, "", "" },
            { p.voicesBCaption, 185, 342, "VOICES B", "" },      { p.voicesBList, 205, 362, "", "" },
            { p.writeButton, 385, 295, "WRITE", "Save All Settings to Current Patch Slot" },

            { p.nameField, 815, 412, "", "" },
            { p.saveNameButton, 1080, 412, "Save Name", "" },
            { p.sensingCaption, 0, 417, "ALLOW   SENSING", "" },
            { p.sensingList, 100, 412, "", "" },
            { p.aftertouchCaption, 160, 417, "AFTERTOUCH", "" },
            { p.aftertouchList, 250, 412, "", "" },
            { p.clockCaption, 300, 417, "CLOCK", "" },
            { p.clockList, 370, 412, "", "" },
            { p.sendSwitchesButton, 460, 412, "Send", "Send Midi Filter Switches" },
        };
    }

    struct ListContent
    {
        QuillNoteBox& box;
        juce::StringArray items;
        int startPosition;
    };

    std::vector<ListContent> noteBoxContents()
    {
        auto& p = *panel;
        const auto channels = numbers (1, 16);
        const auto programs = numbers (0, 128);
        auto bankHighs = programs;
        bankHighs.addArray (juce::StringArray { "OBS", "OBM", "OB1" });
        const juce::StringArray offOn { "Off", "On" };

        return {
            { p.channelList, channels, 0 },          { p.remoteBankList, numbers (0, 13), 0 },
            { p.newChannelList, channels, 0 },       { p.slotList, numbers (0, 15), 0 },
            { p.midiInList, channels, 0 },           { p.midiOutAList, channels, 0 },
            { p.outPortAList, { "A", "B" }, 0 },     { p.assignModeList, { "Off", "ON" }, 0 },
            { p.midiOutBList, channels, 0 },         { p.outPortBList, { "A", "B" }, 0 },
            { p.keyLowList, numbers (0, 127), 0 },   { p.keyHighList, numbers (0, 127), 127 },
            { p.programAList, programs, 0 },         { p.bankLowAList, programs, 0 },
            { p.bankHighAList, bankHighs, 0 },       { p.programBList, programs, 0 },
            { p.bankLowBList, programs, 0 },         { p.bankHighBList, bankHighs, 0 },
            { p.modeList, { "Dual", "Over", "Alter" }, 0 },
            { p.voicesAList, numbers (0, 8), 0 },    { p.voicesBList, numbers (0, 8), 0 },
            { p.sensingList, offOn, 0 },             { p.aftertouchList, offOn, 0 },
            { p.clockList, offOn, 0 },
        };
    }
};

TEST_F (LayoutTest, ThePanelShowsEachKindOfControlInItsNumber)
{
    EXPECT_EQ (countOf<QuillHeader> (*panel), 11);
    EXPECT_EQ (countOf<QuillSmallLabel> (*panel), 22);
    EXPECT_EQ (countOf<QuillButton> (*panel), 18);
    EXPECT_EQ (countOf<TesselComboBox> (*panel), 5);
    EXPECT_EQ (countOf<QuillNoteBox> (*panel), 24);
    EXPECT_EQ (countOf<TesselTabButton> (*panel), 1);
    EXPECT_EQ (countOf<QuillText> (*panel), 1);
    EXPECT_EQ (countOf<juce::MidiKeyboardComponent> (*panel), 1);
    EXPECT_EQ (panel->getNumChildComponents(), 83);
}

TEST_F (LayoutTest, EveryControlStandsInItsPlaceWithItsCaptionAndTooltip)
{
    const auto expected = placements();
    ASSERT_EQ (expected.size(), 82u);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        SCOPED_TRACE ("control " + std::to_string (i) + " \"" + row.caption + "\"");

        // Stacked in table order, each in front of the ones before it.
        EXPECT_EQ (panel->getChildComponent ((int) i), &row.widget);
        EXPECT_TRUE (row.widget.isVisible());
        EXPECT_EQ (row.widget.getPosition(), juce::Point<int> (row.x, row.y));
        EXPECT_EQ (captionOf (row.widget), row.caption);
        EXPECT_EQ (tooltipOf (row.widget), row.tooltip);
    }

    // The keyboard comes last, in front of everything.
    EXPECT_EQ (panel->getChildComponent (82), &panel->keyboard);
}

// The tab's body, 40 x 35 at (8, 50) of the tab, as the panel draws it.
TEST_F (LayoutTest, TheWriteTabsBodyIsPaintedInItsBlue)
{
    const juce::Colour writeBlue (0xff4151a1);
    const auto tab = panel->writeButton.getBounds();
    const auto image = panel->createComponentSnapshot (tab, true, 1.0f);

    for (auto [x, y] : { std::pair { 8, 54 }, { 47, 54 }, { 28, 70 }, { 8, 84 }, { 47, 84 } })
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), writeBlue.getARGB())
            << "(" << x << ", " << y << ") of the tab is " << image.getPixelAt (x, y).toString();
}

TEST_F (LayoutTest, NoteBoxesOfferTheirOwnItemsAndStandOnTheirStartPositions)
{
    for (const auto& row : noteBoxContents())
    {
        const auto& list = *row.box.comboBox;
        SCOPED_TRACE ("list at " + row.box.getPosition().toString().toStdString());

        EXPECT_EQ (itemTexts (list), row.items);
        for (int i = 0; i < list.getNumItems(); ++i)
            EXPECT_EQ (list.getItemId (i), i + 1);
        EXPECT_EQ (list.getSelectedItemIndex(), row.startPosition);
    }
}

TEST_F (LayoutTest, BankHighListsEndWithTheThreeNamedBanks)
{
    for (auto* box : { &panel->bankHighAList, &panel->bankHighBList })
    {
        auto& list = *box->comboBox;
        ASSERT_EQ (list.getNumItems(), 132);
        EXPECT_EQ (list.getItemText (128), "128");
        EXPECT_EQ (list.getItemText (129), "OBS");
        EXPECT_EQ (list.getItemId (129), 130);
        EXPECT_EQ (list.getItemText (130), "OBM");
        EXPECT_EQ (list.getItemText (131), "OB1");
        EXPECT_EQ (list.getItemId (131), 132);
    }
}

TEST_F (LayoutTest, SlotListsStartOnSlotZeroOfTheDefaultPatch)
{
    const auto& slot = panel->bankLibrary.mainBank.patches[0].slots[0];
    const QuillNoteBox* byteLists[] = {
        &panel->midiInList, &panel->midiOutAList, &panel->outPortAList, &panel->midiOutBList, &panel->outPortBList,
        &panel->keyLowList, &panel->keyHighList, &panel->programAList, &panel->bankHighAList, &panel->bankLowAList,
        &panel->programBList, &panel->bankHighBList, &panel->bankLowBList, &panel->assignModeList,
        &panel->modeList, &panel->voicesAList, &panel->voicesBList
    };

    for (int b = 0; b < 17; ++b)
    {
        const bool isChannel = b == 0 || b == 1 || b == 3;
        EXPECT_EQ (byteLists[b]->comboBox->getSelectedItemIndex(), slot.bytes[(size_t) b] - (isChannel ? 1 : 0))
            << "byte " << b;
    }
}

TEST_F (LayoutTest, ListBoxesStartEmptyAndThePatchListsAreNarrower)
{
    struct Size { TesselComboBox& list; int width; };
    const Size sizes[] = { { panel->mainList, 200 }, { panel->copyList, 200 }, { panel->libraryList, 250 },
                           { panel->midiInputList, 250 }, { panel->midiOutputList, 250 } };

    for (const auto& row : sizes)
    {
        EXPECT_EQ (row.list.getWidth(), row.width);
        EXPECT_EQ (row.list.getHeight(), 24);
        EXPECT_EQ (row.list.comboBox->getBounds(), juce::Rectangle<int> (0, 0, row.width, 24));
    }
    EXPECT_EQ (panel->copyList.comboBox->getNumItems(), 0);
}

TEST_F (LayoutTest, OnlyTheTitleHasTheLargeFont)
{
    auto& title = *panel->titleHeader.label;
    EXPECT_EQ (title.getFont().getHeight(), 72.0f);
    EXPECT_TRUE (title.getFont().isBold());
    EXPECT_EQ (title.getBounds(), juce::Rectangle<int> (0, 0, 350, 80));
    EXPECT_EQ (panel->titleHeader.getWidth(), 600);
    EXPECT_EQ (panel->titleHeader.getHeight(), 100);

    for (auto* header : { &panel->copyHeader, &panel->banksHeader, &panel->mainHeader, &panel->midiPortsHeader,
                          &panel->inHeader, &panel->outHeader, &panel->midiCommandHeader, &panel->sysexHeader,
                          &panel->bankHeader, &panel->slotHeader })
    {
        EXPECT_EQ (header->label->getFont().getHeight(), 20.0f);
        EXPECT_TRUE (header->label->getFont().isBold());
        EXPECT_EQ (header->label->getBounds(), juce::Rectangle<int> (0, 0, 150, 24));
    }
}

TEST_F (LayoutTest, KeyboardShowsTheWholeNoteRange)
{
    auto& keyboard = panel->keyboard;
    EXPECT_EQ (keyboard.getBounds(), juce::Rectangle<int> (15, 450, 1650, 140));
    EXPECT_EQ (keyboard.getKeyWidth(), 22.0f);
    EXPECT_EQ (keyboard.getRangeStart(), 0);
    EXPECT_EQ (keyboard.getRangeEnd(), 127);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 0);
    EXPECT_EQ (keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);
    EXPECT_EQ (keyboard.getTotalKeyboardWidth(), 1650.0f);
}

// The window's sizes after the one it opens with; the last is the size it is left at.
struct WindowSizes
{
    const char* what;
    std::vector<juce::Point<int>> sizes;
};

static void PrintTo (const WindowSizes& row, std::ostream* out)
{
    *out << row.what;
}

class WindowFit : public ::testing::TestWithParam<WindowSizes> {};

// Only a window that ends at the canvas size again leaves the panel's own bounds
// unchanged; the others are here so that every way of fitting stays covered.
TEST_P (WindowFit, PanelScalesTheCanvasExactlyToTheContentArea)
{
    const auto& row = GetParam();
    WidgetTestHelpers::ignoreXErrorsAsTheApplicationDoes();
    VelmoraApplication::MainWindow window ("Tarnwick Tolvane");

    for (auto size : row.sizes)
        window.setSize (size.x, size.y);

    const auto content = window.getContentComponentBorder().subtractedFrom (window.getLocalBounds());
    const auto last = row.sizes.empty() ? juce::Point<int> (1800, 600) : row.sizes.back();
    ASSERT_EQ (content.getWidth(), last.x);
    ASSERT_EQ (content.getHeight(), last.y);

    auto& mainPanel = window.getPanel();
    const auto scale = mainPanel.getTransform();
    EXPECT_EQ (scale.mat00, (float) content.getWidth() / 1800.0f);
    EXPECT_EQ (scale.mat11, (float) content.getHeight() / 600.0f);
    EXPECT_EQ (scale.mat01, 0.0f);
    EXPECT_EQ (scale.mat10, 0.0f);
    EXPECT_EQ (scale.mat02, 0.0f);
    EXPECT_EQ (scale.mat12, 0.0f);
    EXPECT_EQ (mainPanel.getBounds(), juce::Rectangle<int> (0, 0, 1800, 600));
}

INSTANTIATE_TEST_SUITE_P (Sizes, WindowFit, ::testing::Values (
    WindowSizes { "as it opens", {} },
    WindowSizes { "maximised and restored", { { 1920, 1050 }, { 1800, 600 } } },
    WindowSizes { "one unit narrower and back", { { 1790, 600 }, { 1800, 600 } } },
    WindowSizes { "one unit lower and back", { { 1800, 599 }, { 1800, 600 } } },
    WindowSizes { "smallest and back", { { 600, 200 }, { 1800, 600 } } },
    WindowSizes { "maximised", { { 1920, 1050 } } },
    WindowSizes { "upright", { { 1920, 1050 }, { 900, 1200 } } },
    WindowSizes { "largest", { { 600, 200 }, { 2000, 1400 } } },
    WindowSizes { "smallest", { { 2000, 1400 }, { 600, 200 } } }));
