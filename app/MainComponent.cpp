#include "app/MainComponent.h"

namespace
{
    // Selects, with a change notification, the first item whose text is exactly this one.
    void selectFirstItemNamed (juce::ComboBox& list, const juce::String& text)
    {
        for (int position = 0; position < list.getNumItems(); ++position)
        {
            if (list.getItemText (position) == text)
            {
                list.setSelectedItemIndex (position, juce::sendNotification);
                return;
            }
        }
    }

    juce::String selectedItemText (const juce::ComboBox& list)
    {
        const int position = list.getSelectedItemIndex();
        return position >= 0 ? list.getItemText (position) : juce::String();
    }

    // Not addItemList: that would show a port without a name as an empty item,
    // where addItem leaves it out.
    void fillPortList (juce::ComboBox& list, const juce::StringArray& names)
    {
        list.clear (juce::sendNotificationAsync);
        for (int i = 0; i < names.size(); ++i)
            list.addItem (names[i], i + 1);
    }
}

MainContentComponent::MainContentComponent()
    : MainContentComponent (BankLibrary::getApplicationFolder(), std::make_unique<JuceMidiPorts>())
{
}

MainContentComponent::MainContentComponent (const juce::File& applicationFolder, std::unique_ptr<MidiPorts> ports)
    : bankLibrary (applicationFolder),
      deviceLink (bankLibrary.mainBank, *this, *this, std::move (ports)),
      keyboard (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setSize (600, 400);

    LayoutBanks();
    LayoutButtons();
    LayoutChords (0, panelHeight - 193);

    addAndMakeVisible (keyboard);
    keyboard.setBounds (15, panelHeight - 150, 1650, 140);
    keyboard.setKeyWidth (22.0f);
    keyboardState.addListener (this);

    fillPortList (*midiInputList.comboBox, deviceLink.getMidiInputNames());
    fillPortList (*midiOutputList.comboBox, deviceLink.getMidiOutputNames());

    libraryList.comboBox->addItem ("(None)", 1);
    libraryList.comboBox->setSelectedItemIndex (0, juce::sendNotificationAsync);

    if (const auto record = bankLibrary.ReadSettings())
        ApplySettings (*record);

    mainList.LoadPatchList (&bankLibrary.mainBank);
    mainList.comboBox->setSelectedItemIndex (0, juce::sendNotificationAsync);
}

MainContentComponent::~MainContentComponent()
{
    // Nothing may reach the panel from the MIDI input thread or the hand-over
    // while its members come apart.
    deviceLink.stop();
    keyboardState.removeListener (this);
}

void MainContentComponent::ApplySettings (const SettingsRecord& record)
{
    selectFirstItemNamed (*midiInputList.comboBox, record.inputName);
    selectFirstItemNamed (*midiOutputList.comboBox, record.outputName);

    // Restored silently: the layout's own notification of this list is still
    // waiting and will report the restored position.
    channelList.comboBox->setSelectedItemIndex (record.channelIndex, juce::dontSendNotification);
    deviceLink.setCommandChannel (selectedCommandChannel());

    // A relative path would resolve against whatever folder the program was started from.
    if (record.libraryFolder.isNotEmpty() && juce::File::isAbsolutePath (record.libraryFolder))
    {
        bankLibrary.libraryFolder = juce::File (record.libraryFolder);
        FillLibraryList();
    }
}

void MainContentComponent::WriteSettings()
{
    SettingsRecord record;
    record.inputName = selectedItemText (*midiInputList.comboBox);
    record.outputName = selectedItemText (*midiOutputList.comboBox);
    record.channelIndex = channelList.comboBox->getSelectedItemIndex();
    record.libraryFolder = bankLibrary.libraryFolder.getFullPathName();
    bankLibrary.WriteSettings (record);
}

void MainContentComponent::FillLibraryList()
{
    const juce::StringArray names = bankLibrary.ReloadBankList();

    auto& list = *libraryList.comboBox;
    list.clear (juce::sendNotificationAsync);
    list.addItem ("(None)", 1);
    list.addItemList (names, 2);
    list.setSelectedItemIndex (0, juce::sendNotificationAsync);
}

void MainContentComponent::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const juce::uint8* data = message.getRawData();
    const int size = message.getRawDataSize();
    if (size > 0 && data[0] == 0xf0)
        deviceLink.ProcessSysex (data, size);
}

void MainContentComponent::handleNoteOff (juce::MidiKeyboardState*, int, int midiNoteNumber, float)
{
    deviceLink.SendKeyboardNote (midiNoteNumber, 0);
}
