#include "app/MainComponent.h"

namespace
{
    juce::StringArray numberItems (int first, int last)
    {
        juce::StringArray items;
        for (int n = first; n <= last; ++n)
            items.add (juce::String (n));
        return items;
    }

    juce::StringArray bankHighItems()
    {
        auto items = numberItems (0, 128);
        items.addArray (juce::StringArray { "OBS", "OBM", "OB1" });
        return items;
    }

    const juce::StringArray offOn { "Off", "On" };

    void place (juce::Component& panel, juce::Component& control, int x, int y)
    {
        panel.addAndMakeVisible (control);
        control.setTopLeftPosition (x, y);
    }

    template <typename CaptionWidget>
    void layoutCaption (juce::Component& panel, CaptionWidget& widget, int x, int y, const juce::String& caption)
    {
        place (panel, widget, x, y);
        widget.setLabel (caption);
    }

    void layoutButton (MainContentComponent& panel, QuillButton& button, int x, int y,
                       const juce::String& caption, const juce::String& tooltip = {})
    {
        place (panel, button, x, y);
        button.setLabel (caption);
        button.textButton->addListener (&panel);
        if (tooltip.isNotEmpty())
            button.textButton->setTooltip (tooltip);
    }

    void layoutListBox (MainContentComponent& panel, TesselComboBox& list, int x, int y)
    {
        place (panel, list, x, y);
        list.comboBox->addListener (&panel);
    }

    // The patch lists are narrower than the widget's own size; sizing the widget
    // puts its list back to full width, so the list is sized after it.
    void layoutPatchListBox (MainContentComponent& panel, TesselComboBox& list, int x, int y)
    {
        place (panel, list, x, y);
        list.setSize (200, 24);
        list.comboBox->setSize (200, 24);
        list.comboBox->addListener (&panel);
    }

    // Replaces the note names a note box comes with by the row's own items; an
    // item's id is its position + 1.
    void layoutNoteBox (MainContentComponent& panel, QuillNoteBox& box, int x, int y,
                        const juce::StringArray& items, int startPosition = 0)
    {
        place (panel, box, x, y);
        auto& list = *box.comboBox;
        list.addListener (&panel);
        list.clear (juce::dontSendNotification);
        list.addItemList (items, 1);
        list.setSelectedItemIndex (startPosition, juce::sendNotificationAsync);
    }
}

void MainContentComponent::LayoutBanks()
{
    addAndMakeVisible (titleHeader);
    titleHeader.label->setFont (juce::Font (72.0f, juce::Font::bold));
    titleHeader.label->setSize (350, 80);
    titleHeader.setTopLeftPosition (8, 25);
    titleHeader.setLabel ("Tolvane");

    layoutCaption (*this, banksHeader, 315, 20, "Banks");
    layoutListBox (*this, libraryList, 425, 20);
    layoutButton (*this, loadMainButton, 435, 55, "Load Main", "Loads Library Bank into Main");
    layoutButton (*this, loadCopyButton, 570, 55, "Load Copy", "Loads Library Bank into Copy for Reordering Patches");
    layoutCaption (*this, copyHeader, 780, 13, "Copy");
    layoutPatchListBox (*this, copyList, 890, 13);
    layoutButton (*this, copyButton, 1165, 13, "-> COPY ->");
    layoutCaption (*this, mainHeader, 1280, 13, "Main");
    layoutPatchListBox (*this, mainList, 1390, 13);
    layoutCaption (*this, midiPortsHeader, 780, 65, "MIDI");
    layoutCaption (*this, inHeader, 875, 65, "IN");
    layoutListBox (*this, midiInputList, 970, 65);
    layoutCaption (*this, outHeader, 1235, 65, "OUT");
    layoutListBox (*this, midiOutputList, 1340, 65);
}

void MainContentComponent::LayoutButtons()
{
    // The command column.
    layoutCaption (*this, sysexHeader, 1670, 5, "SYSEX");
    layoutButton (*this, updateButton, 1700, 30, "Update", "Send Update File");
    layoutCaption (*this, bankHeader, 1671, 85, "BANK");
    layoutButton (*this, saveButton, 1700, 110, "Save", "Save Current Bank");
    layoutCaption (*this, midiCommandHeader, 1670, 135, "MIDI");
    layoutCaption (*this, channelCaption, 1695, 195, "CHANNEL");
    layoutNoteBox (*this, channelList, 1715, 165, numberItems (1, 16));
    layoutButton (*this, findButton, 1700, 215, "Find", "Find Lanterra Command Channel");
    layoutCaption (*this, remoteBankCaption, 1695, 280, "REMOTE BANK");
    layoutNoteBox (*this, remoteBankList, 1715, 250, numberItems (0, 13));
    layoutButton (*this, sendPatchButton, 1700, 305, "Send Patch", "Send Current Patch to Selected Bank");
    layoutButton (*this, loadPatchButton, 1700, 335, "Load Patch", "Loads Current Patch from Selected Bank");
    layoutButton (*this, sendBankButton, 1700, 365, "Send Bank", "Send All Patches to Selected Bank");
    layoutButton (*this, loadBankButton, 1700, 395, "Load Bank", "Loads Selected Bank");
    layoutButton (*this, setBankButton, 1700, 425, "Set Bank", "Changes Rempote Current Bank");
    layoutButton (*this, setPatchButton, 1700, 455, "Set Patch", "Changes Rempote Current Patch");
    layoutButton (*this, saveSettingsButton, 1700, 485, "Save Settings",
                  "Set Current Bank, Patch and Midi Port as Startup Default");
    layoutNoteBox (*this, newChannelList, 1715, 535, numberItems (1, 16));
    layoutButton (*this, changeMidiChannelButton, 1700, 565, "Change Midi Ch", "Change Lanterra Command Channel");

    // The slot editor: each list stands 20 right of and 20 below its caption.
    layoutCaption (*this, slotHeader, -35, 112, "SLOT");
    layoutNoteBox (*this, slotList, 75, 112, numberItems (0, 15));

    struct KeyboardButton
    {
        QuillButton& button;
        int x, y;
        const char* tooltip;
    };

    struct SlotListRow
    {
        QuillSmallLabel& caption;
        QuillNoteBox& list;
        const char* name;
        int x, y;
        juce::StringArray items;
        int startPosition;
        const KeyboardButton* followedBy;
    };

    const KeyboardButton keyLowKeyboard { keyLowKeyboardButton, 277, 192, "Changes Key Low from Keyboard" };
    const KeyboardButton keyHighKeyboard { keyHighKeyboardButton, 387, 192, "Changes Key High from Keyboard" };
    const auto channels = numberItems (1, 16);
    const auto ports = juce::StringArray { "A", "B" };
    const auto keys = numberItems (0, 127);
    const auto programs = numberItems (0, 128);
    const auto bankHighs = bankHighItems();
    const auto voices = numberItems (0, 8);

    const SlotListRow rows[] = {
        { midiInCaption,     midiInList,     "MIDI IN",     25,  142, channels,  0,   nullptr },
        { midiOutACaption,   midiOutAList,   "MIDI OUT A",  105, 142, channels,  0,   nullptr },
        { outPortACaption,   outPortAList,   "OUT PORT A",  185, 142, ports,     0,   nullptr },
        { assignModeCaption, assignModeList, "ASSIGN MODE", 25,  192, { "Off", "ON" }, 0, nullptr },
        { midiOutBCaption,   midiOutBList,   "MIDI OUT B",  105, 192, channels,  0,   nullptr },
        { outPortBCaption,   outPortBList,   "OUT PORT B",  185, 192, ports,     0,   nullptr },
        { keyLowCaption,     keyLowList,     "KEY LOW",     275, 142, keys,      0,   &keyLowKeyboard },
        { keyHighCaption,    keyHighList,    "KEY HIGH",    385, 142, keys,      127, &keyHighKeyboard },
        { programACaption,   programAList,   "PROGRAM A",   25,  242, programs,  0,   nullptr },
        { bankLowACaption,   bankLowAList,   "BANK LOW A",  105, 242, programs,  0,   nullptr },
        { bankHighACaption,  bankHighAList,  "BANK HIGH A", 185, 242, bankHighs, 0,   nullptr },
        { programBCaption,   programBList,   "PROGRAM B",   25,  292, programs,  0,   nullptr },
        { bankLowBCaption,   bankLowBList,   "BANK LOW B",  105, 292, programs,  0,   nullptr },
        { bankHighBCaption,  bankHighBList,  "BANK HIGH B", 185, 292, bankHighs, 0,   nullptr },
        { modeCaption,       modeList,       "MODE",        25,  342, { "Dual", "Over", "Alter" }, 0, nullptr },
        { voicesACaption,    voicesAList,    "VOICES A",    105, 342, voices,    0,   nullptr },
        { voicesBCaption,    voicesBList,    "VOICES B",    185, 342, voices,    0,   nullptr },
    };

    for (const auto& row : rows)
    {
        layoutCaption (*this, row.caption, row.x, row.y, row.name);
        layoutNoteBox (*this, row.list, row.x + 20, row.y + 20, row.items, row.startPosition);
        if (row.followedBy != nullptr)
            layoutButton (*this, row.followedBy->button, row.followedBy->x, row.followedBy->y,
                          "KEYBOARD", row.followedBy->tooltip);
    }

    place (*this, writeButton, 385, 295);
    writeButton.setLabel ("WRITE");
    writeButton.setColor (writeColour);
    writeButton.toggleButton->addListener (this);
    writeButton.toggleButton->setTooltip ("Save All Settings to Current Patch Slot");
    writeButton.hasLED (false);
}

void MainContentComponent::LayoutChords (int x, int y)
{
    place (*this, nameField, x + 815, y + 5);
    layoutButton (*this, saveNameButton, x + 1080, y + 5, "Save Name");
    layoutCaption (*this, sensingCaption, x, y + 10, "ALLOW   SENSING");
    layoutNoteBox (*this, sensingList, x + 100, y + 5, offOn);
    layoutCaption (*this, aftertouchCaption, x + 160, y + 10, "AFTERTOUCH");
    layoutNoteBox (*this, aftertouchList, x + 250, y + 5, offOn);
    layoutCaption (*this, clockCaption, x + 300, y + 10, "CLOCK");
    layoutNoteBox (*this, clockList, x + 370, y + 5, offOn);
    layoutButton (*this, sendSwitchesButton, x + 460, y + 5, "Send", "Send Midi Filter Switches");
}
