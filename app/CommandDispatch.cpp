#include "app/MainComponent.h"
#include "banks/Prompts.h"

#include <optional>

namespace
{
const juce::String noBankName ("(None)");

// The library list gives a listed name the id of its listing position + 2; "(None)" is id 1.
constexpr int firstListedBankId = 2;

int selectedPosition (const juce::ComboBox& list) { return list.getSelectedItemIndex(); }

// A port list gives port i the id i + 1. The id, not the place in the list, names
// the port: JUCE leaves out an item whose text is empty, so a port without a
// name would shift the places of every port after it.
int selectedPortPosition (const juce::ComboBox& list) { return list.getSelectedId() - 1; }

// A list of numbers: the selected item's text read as a number, 0 when nothing is selected.
int selectedNumber (const juce::ComboBox& list)
{
    return list.getItemText (list.getSelectedItemIndex()).getIntValue();
}

// A bank saved under a name that the listing does not take would never be
// listed or offered by the open dialog again, so it gets the extension. The
// question before an existing file is replaced is asked here, once, about the
// file that the save will write: the dialog cannot know of the extension.
// A folder is not asked about; its save fails and says so.
// Gives nothing when the user would not replace the file.
std::optional<juce::File> fileToSaveBankAs (const juce::File& chosen)
{
    const auto file = BankLibrary::isListedAsBank (chosen.getFileName()) ? chosen
                                                                          : chosen.getSiblingFile (chosen.getFileName() + ".tcb");

    if (file.existsAsFile() && ! Prompts::confirmOverwrite (file))
        return std::nullopt;

    return file;
}

} // namespace

void MainContentComponent::buttonClicked (juce::Button* button)
{
    if (button == writeButton.toggleButton.get())                 WriteSlot();
    else if (button == saveNameButton.textButton.get())           SaveName();
    else if (button == copyButton.textButton.get())               CopyPatchFromCopyBank();
    else if (button == keyLowKeyboardButton.textButton.get())     StartKeyCapture (keyCaptureLow);
    else if (button == keyHighKeyboardButton.textButton.get())    StartKeyCapture (keyCaptureHigh);
    else if (button == updateButton.textButton.get())             SendUpdate();
    else if (button == loadMainButton.textButton.get())           LoadLibraryBankInto (bankLibrary.mainBank, mainList);
    else if (button == loadCopyButton.textButton.get())           LoadLibraryBankInto (bankLibrary.copyBank, copyList);
    else if (button == saveButton.textButton.get())               SaveLibrary();
    else if (button == findButton.textButton.get())               FindChannel();
    else if (button == loadPatchButton.textButton.get())          deviceLink.RequestPatch (selectedRemoteBank(), selectedMainPatch());
    else if (button == sendPatchButton.textButton.get())          deviceLink.SendPatch (selectedRemoteBank(), selectedMainPatch());
    else if (button == sendBankButton.textButton.get())           SendBankToDevice();
    else if (button == loadBankButton.textButton.get())           deviceLink.RequestBank (selectedRemoteBank());
    else if (button == changeMidiChannelButton.textButton.get())  deviceLink.ChangeCommandChannel (selectedNumber (*newChannelList.comboBox));
    else if (button == saveSettingsButton.textButton.get())       deviceLink.StoreStartupDefaults();
    else if (button == sendSwitchesButton.textButton.get())       deviceLink.SendFilterSwitches (selectedPosition (*sensingList.comboBox),
                                                                                                 selectedPosition (*aftertouchList.comboBox),
                                                                                                 selectedPosition (*clockList.comboBox));
    else if (button == setBankButton.textButton.get())            deviceLink.SetRemoteBank (selectedRemoteBank());
    else if (button == setPatchButton.textButton.get())           deviceLink.SetRemotePatch (selectedMainPatch());
}

void MainContentComponent::comboBoxChanged (juce::ComboBox* list)
{
    if (list == midiInputList.comboBox.get())        MidiInputChosen();
    else if (list == channelList.comboBox.get())     CommandChannelChosen();
    else if (list == midiOutputList.comboBox.get())  MidiOutputChosen();
    else if (list == mainList.comboBox.get())        SetCurrentPatch();
    else if (list == slotList.comboBox.get())        LoadSelectedSlot();
}

int MainContentComponent::selectedCommandChannel() const
{
    return selectedNumber (*channelList.comboBox);
}

int MainContentComponent::selectedRemoteBank() const
{
    return selectedPosition (*remoteBankList.comboBox);
}

int MainContentComponent::selectedMainPatch() const
{
    return selectedPosition (*mainList.comboBox);
}

void MainContentComponent::MidiInputChosen()
{
    auto position = selectedPortPosition (*midiInputList.comboBox);
    deviceLink.setMidiInput (position);
    midiInputList.comboBox->setSelectedId (position + 1, juce::dontSendNotification);
    WriteSettings();
}

void MainContentComponent::MidiOutputChosen()
{
    deviceLink.setMidiOutput (selectedPortPosition (*midiOutputList.comboBox));
    WriteSettings();
}

void MainContentComponent::CommandChannelChosen()
{
    deviceLink.setCommandChannel (selectedCommandChannel());
    WriteSettings();
}

// A listed name loads the very file that the listing found for it: names alone
// cannot tell a bank of a subfolder, or the second of two equal names, apart.
void MainContentComponent::LoadLibraryBankInto (VelmoraBank& bank, TesselComboBox& patchList)
{
    const auto& list = *libraryList.comboBox;
    juce::File file;

    if (list.getItemText (list.getSelectedItemIndex()) == noBankName)
        file = Prompts::chooseFileToOpen ("Select a Lib File To Open", "*.tcb");
    else if (list.getSelectedId() >= firstListedBankId)
        file = bankLibrary.getListedBankFile (list.getSelectedId() - firstListedBankId);

    if (file != juce::File())
        bankLibrary.LoadLibraryBank (file, bank);

    // Also after a cancel or an unreadable file: the list then shows the bank as it stands.
    patchList.LoadPatchList (&bank);
}

void MainContentComponent::SaveLibrary()
{
    const auto chosen = Prompts::chooseFileToSave ("Select a Lib File To Write", "*.tcb");

    if (chosen == juce::File())
        return;

    const auto file = fileToSaveBankAs (chosen);

    if (! file)
        return;

    if (! bankLibrary.SaveLibraryBank (*file))
        return Prompts::showMessage ("Error", "Cannot Save Bank File");

    FillLibraryList();
    WriteSettings();
}

void MainContentComponent::SendUpdate()
{
    auto file = Prompts::chooseFileToOpen ("Select a Sysex Update File To Load", "*.syx");

    if (file != juce::File())
        deviceLink.SendUpdateFile (file);
}

void MainContentComponent::SendBankToDevice()
{
    switch (deviceLink.SendBank (selectedRemoteBank()))
    {
        case DeviceLink::UploadResult::completed: Prompts::showMessage ("Alert", "Bank Upload Complete"); break;
        case DeviceLink::UploadResult::noOutput:  Prompts::showMessage ("Error", "No MIDI Output Open"); break;
        case DeviceLink::UploadResult::notSent:   break;
    }
}

// The command channel follows the list at once, so the parser and the next
// command use it before the list's own announcement arrives.
void MainContentComponent::FindChannel()
{
    auto position = deviceLink.FindCommandChannel();

    if (position < 0)
        return;

    channelList.comboBox->setSelectedItemIndex (position, juce::sendNotificationAsync);
    deviceLink.setCommandChannel (selectedCommandChannel());
}

void MainContentComponent::patchesStored()
{
    mainList.LoadPatchList (&bankLibrary.mainBank);
}

// A value without an item in its list leaves that list with no selection.
void MainContentComponent::hereReplyReceived (int channel, int bank, int sensing, int aftertouch, int clock)
{
    remoteBankList.comboBox->setSelectedItemIndex (bank, juce::sendNotificationAsync);
    channelList.comboBox->setSelectedItemIndex (channel, juce::sendNotificationAsync);
    deviceLink.setCommandChannel (selectedCommandChannel());
    sensingList.comboBox->setSelectedItemIndex (sensing, juce::sendNotificationAsync);
    aftertouchList.comboBox->setSelectedItemIndex (aftertouch, juce::sendNotificationAsync);
    clockList.comboBox->setSelectedItemIndex (clock, juce::sendNotificationAsync);
}

void MainContentComponent::bankDownloadComplete()
{
    Prompts::showMessage ("Alert", "Bank Download Complete");
}
