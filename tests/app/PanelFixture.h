#pragma once

#include "app/MainComponent.h"
#include "support/MessageLoop.h"
#include "support/PromptRecorder.h"
#include "support/SettingsFileBytes.h"
#include "support/SimulatedLanterra.h"
#include "support/TempFolder.h"
#include "support/VirtualMidiPorts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A main panel, real in every part, on a fresh folder of its own (the
// "application folder") and on virtual MIDI ports with a simulated Lanterra
// behind them. The test thread is the message thread: nothing happens until a
// test runs the event loop (settle, choose, click, or the loop helpers of
// support/MessageLoop.h).
//
// Set the port names, the device's channel and the settings file first, then
// startPanel(). The fixture owns the ports, so they outlive the panel: a test
// may keep feeding them while the panel is destroyed.
class PanelFixture : public ::testing::Test
{
protected:
    PanelFixture();
    ~PanelFixture() override;

    // Before startPanel: what the virtual system offers and where the device sits.
    juce::StringArray inputNames { "Lanterra In" };
    juce::StringArray outputNames { "Lanterra Out" };
    juce::String deviceInputName { "Lanterra In" };    // the panel's input, on which the device answers
    juce::String deviceOutputName { "Lanterra Out" };  // the panel's output, which the device hears
    int deviceChannel = 1;

    void writeSettings (const SettingsRecord& record) const;
    void writeSettingsBytes (const std::vector<juce::uint8>& bytes) const;

    // A library bank file holding this bank; the folders on its way are made.
    static void writeBankFile (const juce::File& file, const VelmoraBank& bank);

    // The settings file as it lies in the folder now; empty when there is none.
    std::vector<juce::uint8> readSettingsBytes() const;
    bool settingsFileExists() const;

    // Constructs the panel; its start-up notifications are left waiting.
    MainContentComponent& startPanel();
    // Constructs the panel and handles everything its start-up leaves waiting.
    MainContentComponent& startPanelAndSettle();
    // Deletes the panel (the ports and the device stay).
    void destroyPanel();

    // Runs the loop until every list notification, and every one they cause, has been handled.
    void settle();

    // As the user does it: a choice from a list's pop-up, a click.
    void choose (juce::ComboBox& list, int position);
    void click (juce::Button& button);

    // The panel's lists in the order of the layout: the 24 note boxes, then the 5 list boxes.
    std::vector<juce::ComboBox*> noteBoxLists() const;
    std::vector<juce::ComboBox*> listBoxLists() const;

    // A list's items and its shown item ("" when nothing is selected).
    static juce::StringArray itemTexts (const juce::ComboBox& list);
    static juce::String selectedText (const juce::ComboBox& list);

    // Every list's change notification since startPanel, in the order they reached the panel.
    std::vector<juce::ComboBox*> listChanges;

    // The pauses DeviceLink asked for since startPanel, in ticks. They take no
    // time: each one only waits until the input thread has passed on what the
    // device answered so far.
    std::vector<juce::uint64> pauses;

    // What the panel did with its ports: "add NAME", "remove NAME", "open N",
    // each with the number of controls the panel still held at that moment.
    struct PortEvent
    {
        juce::String what;
        int panelChildren;
    };
    std::vector<PortEvent> portEvents;

    const TempFolder applicationFolder;
    const juce::File folder = applicationFolder.folder;
    PromptRecorder prompts;
    std::unique_ptr<VirtualMidiPorts> ports;
    std::unique_ptr<SimulatedLanterra> device;
    std::unique_ptr<MainContentComponent> panel;

private:
    class ObservedPorts;
    class ListChangeRecorder;

    void recordPortEvent (const juce::String& what);
    void watchLists();

    std::unique_ptr<ListChangeRecorder> listRecorder;
    MainContentComponent* livePanel = nullptr;   // stays set while the panel is being destroyed
};
