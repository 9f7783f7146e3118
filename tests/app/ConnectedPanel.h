#pragma once

#include "PanelFixture.h"

#include <algorithm>
#include <cstring>

// A panel that has started with its settings naming both virtual ports (so the
// simulated Lanterra hears it and answers it) and a command channel, with
// everything its start-up did forgotten: no settings file, nothing received by
// the device, no pauses, no list changes, no boxes.
class ConnectedPanel : public PanelFixture
{
public:
    static constexpr int noChannel = -1;   // the "CHANNEL" position stored when none is chosen

protected:
    MainContentComponent& startConnected (int channelIndex = 0, bool withOutput = true,
                                          const juce::String& libraryFolder = {})
    {
        writeSettings ({ deviceInputName, withOutput ? deviceOutputName : juce::String(), channelIndex, libraryFolder });
        startPanelAndSettle();
        forgetStartUp();
        return *panel;
    }

    void forgetStartUp()
    {
        settingsFile().deleteFile();
        device->receivedMessages.clear();
        device->receivedBytes.clear();
        pauses.clear();
        listChanges.clear();
        prompts.messages.clear();
        prompts.dialogs.clear();
    }

    juce::File settingsFile() const { return folder.getChildFile ("VelmoraSettings.tcs"); }

    // The settings file as the panel must have written it with the ports open.
    std::vector<juce::uint8> expectedSettings (int channelIndex) const
    {
        return SettingsFileBytes::of ({ deviceInputName, deviceOutputName, channelIndex,
                                        panel->bankLibrary.libraryFolder.getFullPathName() });
    }

    // A message from the device, on the panel's input, handled all the way to the screen.
    void deviceSends (const std::vector<juce::uint8>& bytes)
    {
        ports->deliver (deviceInputName, bytes);
        ports->waitUntilDelivered();
        settle();
    }

    int countChangesOf (const juce::ComboBox& list) const
    {
        return (int) std::count (listChanges.begin(), listChanges.end(), &list);
    }

    static bool samePatch (const VelmoraPatch& a, const VelmoraPatch& b)
    {
        return std::memcmp (&a, &b, sizeof (VelmoraPatch)) == 0;
    }

    static bool sameBank (const VelmoraBank& a, const VelmoraBank& b)
    {
        return std::memcmp (&a, &b, sizeof (VelmoraBank)) == 0;
    }

    // A bank unlike the default one and unlike any other made with another seed.
    static VelmoraBank makeBank (int seed)
    {
        VelmoraBank bank;
        for (int patch = 0; patch < 128; ++patch)
            bank.patches[(size_t) patch] = SimulatedLanterra::makeFactoryPatch (seed, patch);
        return bank;
    }

    juce::ComboBox& list (QuillNoteBox& box)    { return *box.comboBox; }
    juce::ComboBox& list (TesselComboBox& box)  { return *box.comboBox; }
    void press (QuillButton& button)            { click (*button.textButton); }
};
