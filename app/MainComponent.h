#pragma once

#include "banks/BankLibrary.h"
#include "banks/DeviceLink.h"
#include "widgets/QuillButton.h"
#include "widgets/QuillHeader.h"
#include "widgets/QuillNoteBox.h"
#include "widgets/QuillSmallLabel.h"
#include "widgets/QuillText.h"
#include "widgets/TesselComboBox.h"
#include "widgets/TesselTabButton.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The main panel: owns the banks, the device link, the on-screen keyboard and
// every control, lays them out on a fixed 1800 x panelHeight canvas scaled to
// the window, and turns the user's actions into operations on banks and device.
class MainContentComponent : public juce::Component,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener,
                             public juce::MidiInputCallback,
                             public juce::MidiKeyboardStateListener,
                             public DeviceLink::Listener
{
public:
    // The program's panel: the application's folder and the system's MIDI ports.
    MainContentComponent();
    // A panel on a folder and ports of the caller's choosing (tests use virtual ports).
    MainContentComponent (const juce::File& applicationFolder, std::unique_ptr<MidiPorts> ports);
    ~MainContentComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void patchesStored() override;
    void hereReplyReceived (int channel, int bank, int sensing, int aftertouch, int clock) override;
    void bankDownloadComplete() override;

    void ApplySettings (const SettingsRecord& record);
    void WriteSettings();
    void FillLibraryList();
    void SetCurrentPatch();

    // The text of the slot table's line for slot k, and its header.
    static juce::String BuildSlotLine (int slotNumber, const VelmoraSlot& slot);
    static const juce::String slotTableHeader;

    BankLibrary bankLibrary;
    DeviceLink deviceLink;
    juce::MidiKeyboardState keyboardState;
    juce::MidiKeyboardComponent keyboard;
    int panelHeight = 600;
    int keyCaptureMode = 0;
    juce::Colour writeColour { 0xff4151a1 };

    // Headers.
    QuillHeader copyHeader, banksHeader, mainHeader, midiPortsHeader, inHeader, outHeader,
                midiCommandHeader, sysexHeader, bankHeader, titleHeader, slotHeader;

    // Small labels.
    QuillSmallLabel channelCaption, remoteBankCaption, midiInCaption, midiOutACaption, midiOutBCaption,
                    outPortACaption, outPortBCaption, keyLowCaption, keyHighCaption, programACaption,
                    bankLowACaption, bankHighACaption, programBCaption, bankLowBCaption, bankHighBCaption,
                    assignModeCaption, modeCaption, voicesACaption, voicesBCaption,
                    sensingCaption, aftertouchCaption, clockCaption;

    // Labelled buttons.
    QuillButton updateButton, saveButton, loadMainButton, loadCopyButton, copyButton, sendBankButton,
                loadBankButton, saveNameButton, loadPatchButton, findButton, sendPatchButton, setBankButton,
                setPatchButton, saveSettingsButton, keyLowKeyboardButton, keyHighKeyboardButton,
                changeMidiChannelButton, sendSwitchesButton;

    // List boxes.
    TesselComboBox mainList, copyList, libraryList, midiInputList, midiOutputList;

    // Note boxes.
    QuillNoteBox channelList, remoteBankList, slotList,
                 midiInList, midiOutAList, midiOutBList, outPortAList, outPortBList, keyLowList, keyHighList,
                 programAList, bankLowAList, bankHighAList, programBList, bankLowBList, bankHighBList,
                 newChannelList,
                 assignModeList, modeList, voicesAList, voicesBList,
                 sensingList, aftertouchList, clockList;

    TesselTabButton writeButton;
    QuillText nameField;

private:
    void LayoutBanks();
    void LayoutButtons();
    void LayoutChords (int x, int y);
    void LoadSlotLists (int patch, int slot);

    // The editor list that shows byte b (0 to 16) of a slot.
    QuillNoteBox& slotListForByte (int byte);

    // The "CHANNEL" list's channel: 1 to 16, or 0 when nothing is selected.
    int selectedCommandChannel() const;

    // Values of keyCaptureMode.
    static constexpr int noKeyCapture = 0, keyCaptureLow = 1, keyCaptureHigh = 2;

    // Slot editor branches.
    void LoadSelectedSlot();
    void WriteSlot();
    void SaveName();
    void CopyPatchFromCopyBank();
    void StartKeyCapture (int mode);

    // Command and list branches.
    void LoadLibraryBankInto (VelmoraBank& bank, TesselComboBox& patchList);
    void SaveLibrary();
    void SendUpdate();
    void SendBankToDevice();
    void FindChannel();
    void MidiInputChosen();
    void MidiOutputChosen();
    void CommandChannelChosen();
    int selectedRemoteBank() const;
    int selectedMainPatch() const;

    juce::TooltipWindow tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
