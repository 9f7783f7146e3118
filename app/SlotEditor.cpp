#include "app/MainComponent.h"
#include "banks/Prompts.h"

namespace
{
constexpr int nameLength = 16;
constexpr int bytesPerSlot = 17;

// The channel bytes (MIDI in, out A, out B) hold channel numbers 1 to 16, shown
// from position 0; every other byte is its list position. With this one offset a
// list without a selection (-1) stores 0 in a channel byte and 255 elsewhere.
int positionOffsetOfByte (int byte)
{
    return (byte == 0 || byte == 1 || byte == 3) ? 1 : 0;
}

int selectedPosition (const QuillNoteBox& list) { return list.comboBox->getSelectedItemIndex(); }
} // namespace

QuillNoteBox& MainContentComponent::slotListForByte (int byte)
{
    // In slot-record order: on screen the bank lists stand low before high, in the record high comes first.
    QuillNoteBox* const listsInByteOrder[bytesPerSlot] = {
        &midiInList, &midiOutAList, &outPortAList, &midiOutBList, &outPortBList,
        &keyLowList, &keyHighList,
        &programAList, &bankHighAList, &bankLowAList,
        &programBList, &bankHighBList, &bankLowBList,
        &assignModeList, &modeList, &voicesAList, &voicesBList
    };

    jassert (byte >= 0 && byte < bytesPerSlot);
    return *listsInByteOrder[byte];
}

void MainContentComponent::SetCurrentPatch()
{
    auto patch = selectedMainPatch();

    if (patch < 0)
        return;

    nameField.textEditor->setText (TesselComboBox::patchNameText (bankLibrary.mainBank.patches[(size_t) patch]), true);
    slotList.comboBox->setSelectedItemIndex (0, juce::sendNotificationAsync);
    LoadSlotLists (patch, 0);
    repaint();
}

// A byte whose position lies outside its list clears that list's selection.
void MainContentComponent::LoadSlotLists (int patch, int slot)
{
    const auto& bytes = bankLibrary.mainBank.patches[(size_t) patch].slots[(size_t) slot].bytes;

    for (int byte = 0; byte < bytesPerSlot; ++byte)
        slotListForByte (byte).comboBox->setSelectedItemIndex (bytes[(size_t) byte] - positionOffsetOfByte (byte),
                                                                juce::sendNotificationAsync);
}

void MainContentComponent::LoadSelectedSlot()
{
    auto patch = selectedMainPatch();
    auto slot = selectedPosition (slotList);

    if (patch >= 0 && slot >= 0)
        LoadSlotLists (patch, slot);
}

void MainContentComponent::WriteSlot()
{
    // The click has just switched the tab's invisible toggle on.
    writeButton.setSelected (false);

    auto patch = selectedMainPatch();
    auto slot = selectedPosition (slotList);

    if (patch < 0 || slot < 0)
        return;

    auto& bytes = bankLibrary.mainBank.patches[(size_t) patch].slots[(size_t) slot].bytes;

    for (int byte = 0; byte < bytesPerSlot; ++byte)
        bytes[(size_t) byte] = (juce::uint8) ((selectedPosition (slotListForByte (byte)) + positionOffsetOfByte (byte)) & 0xff);

    repaint();
}

void MainContentComponent::SaveName()
{
    auto patch = selectedMainPatch();

    if (patch < 0)
    {
        Prompts::showMessage ("Error", "No Patch Selected");
        return;
    }

    auto text = nameField.textEditor->getText();
    auto length = juce::jmin (text.length(), nameLength);
    auto& name = bankLibrary.mainBank.patches[(size_t) patch].name;

    for (int i = 0; i < nameLength; ++i)
        name[(size_t) i] = i < length ? (juce::uint8) (text[i] & 0xff) : 0;

    mainList.LoadPatchList (&bankLibrary.mainBank);
}

void MainContentComponent::CopyPatchFromCopyBank()
{
    auto source = copyList.comboBox->getSelectedItemIndex();
    auto target = selectedMainPatch();

    if (source < 0 || target < 0)
        return;

    bankLibrary.mainBank.patches[(size_t) target] = bankLibrary.copyBank.patches[(size_t) source];
    mainList.LoadPatchList (&bankLibrary.mainBank);
}

void MainContentComponent::StartKeyCapture (int mode)
{
    keyCaptureMode = mode;
}

void MainContentComponent::handleNoteOn (juce::MidiKeyboardState*, int, int midiNoteNumber, float)
{
    if (keyCaptureMode == keyCaptureLow)
        keyLowList.comboBox->setSelectedItemIndex (midiNoteNumber, juce::sendNotificationAsync);
    else if (keyCaptureMode == keyCaptureHigh)
        keyHighList.comboBox->setSelectedItemIndex (midiNoteNumber, juce::sendNotificationAsync);

    keyCaptureMode = noKeyCapture;
    deviceLink.SendKeyboardNote (midiNoteNumber, 100);
}
