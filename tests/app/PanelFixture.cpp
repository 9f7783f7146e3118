#include "PanelFixture.h"

// Hands the panel the fixture's virtual ports without giving up their ownership,
// and tells the fixture what the panel does with them.
class PanelFixture::ObservedPorts : public MidiPorts
{
public:
    ObservedPorts (VirtualMidiPorts& portsToUse, PanelFixture& fixtureToTell)
        : target (portsToUse), fixture (fixtureToTell)
    {
    }

    juce::StringArray getInputNames() override  { return target.getInputNames(); }
    juce::StringArray getOutputNames() override { return target.getOutputNames(); }

    std::unique_ptr<MidiOutputPort> openOutput (int position) override
    {
        fixture.recordPortEvent ("open " + juce::String (position));
        return target.openOutput (position);
    }

    bool isInputEnabled (const juce::String& name) override { return target.isInputEnabled (name); }

    void setInputEnabled (const juce::String& name, bool enabled) override
    {
        target.setInputEnabled (name, enabled);
    }

    void addInputCallback (const juce::String& name, juce::MidiInputCallback* callback) override
    {
        fixture.recordPortEvent ("add " + name);
        target.addInputCallback (name, callback);
    }

    void removeInputCallback (const juce::String& name, juce::MidiInputCallback* callback) override
    {
        fixture.recordPortEvent ("remove " + name);
        target.removeInputCallback (name, callback);
    }

private:
    VirtualMidiPorts& target;
    PanelFixture& fixture;
};

// One more listener on each of the panel's lists. Listeners of a list are all
// called from its one change message, so this sees every call the panel gets.
class PanelFixture::ListChangeRecorder : public juce::ComboBox::Listener
{
public:
    explicit ListChangeRecorder (std::vector<juce::ComboBox*>& changesToFill) : changes (changesToFill) {}

    void comboBoxChanged (juce::ComboBox* list) override { changes.push_back (list); }

private:
    std::vector<juce::ComboBox*>& changes;
};

namespace
{
    const char* const settingsFileName = "VelmoraSettings.tcs";
}

PanelFixture::PanelFixture() = default;

PanelFixture::~PanelFixture()
{
    destroyPanel();
    device.reset();
    ports.reset();
}

void PanelFixture::writeSettings (const SettingsRecord& record) const
{
    writeSettingsBytes (SettingsFileBytes::of (record));
}

void PanelFixture::writeSettingsBytes (const std::vector<juce::uint8>& bytes) const
{
    folder.getChildFile (settingsFileName).replaceWithData (bytes.data(), bytes.size());
}

void PanelFixture::writeBankFile (const juce::File& file, const VelmoraBank& bank)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (&bank, sizeof (bank));
}

std::vector<juce::uint8> PanelFixture::readSettingsBytes() const
{
    return readBytes (folder.getChildFile (settingsFileName));
}

bool PanelFixture::settingsFileExists() const
{
    return folder.getChildFile (settingsFileName).existsAsFile();
}

MainContentComponent& PanelFixture::startPanel()
{
    ports = std::make_unique<VirtualMidiPorts> (inputNames, outputNames);
    device = std::make_unique<SimulatedLanterra> (*ports, deviceOutputName, deviceInputName, deviceChannel);

    panel = std::make_unique<MainContentComponent> (folder, std::make_unique<ObservedPorts> (*ports, *this));
    livePanel = panel.get();

    panel->deviceLink.setPauseHandlerForTesting ([this] (juce::uint64 ticks)
    {
        pauses.push_back (ticks);
        ports->waitUntilDelivered();
    });

    watchLists();
    return *panel;
}

MainContentComponent& PanelFixture::startPanelAndSettle()
{
    startPanel();
    settle();
    return *panel;
}

void PanelFixture::destroyPanel()
{
    panel.reset();
    livePanel = nullptr;
    listRecorder.reset();
}

void PanelFixture::watchLists()
{
    listRecorder = std::make_unique<ListChangeRecorder> (listChanges);
    for (auto* list : noteBoxLists())
        list->addListener (listRecorder.get());
    for (auto* list : listBoxLists())
        list->addListener (listRecorder.get());
}

void PanelFixture::recordPortEvent (const juce::String& what)
{
    portEvents.push_back ({ what, livePanel != nullptr ? livePanel->getNumChildComponents() : -1 });
}

void PanelFixture::settle()
{
    for (int round = 0; round < 50; ++round)
    {
        const auto changesBefore = listChanges.size();

        if (! runMessageLoopUntilIdle() || listChanges.size() == changesBefore)
            return;
    }
    ADD_FAILURE() << "the panel's lists keep notifying";
}

void PanelFixture::choose (juce::ComboBox& list, int position)
{
    // A choice from the pop-up selects by id and notifies asynchronously.
    list.setSelectedItemIndex (position, juce::sendNotificationAsync);
    settle();
}

void PanelFixture::click (juce::Button& button)
{
    button.triggerClick();
    settle();
}

std::vector<juce::ComboBox*> PanelFixture::noteBoxLists() const
{
    auto& p = *panel;
    return { p.channelList.comboBox.get(), p.remoteBankList.comboBox.get(), p.newChannelList.comboBox.get(),
             p.slotList.comboBox.get(),
             p.midiInList.comboBox.get(), p.midiOutAList.comboBox.get(), p.outPortAList.comboBox.get(),
             p.assignModeList.comboBox.get(), p.midiOutBList.comboBox.get(), p.outPortBList.comboBox.get(),
             p.keyLowList.comboBox.get(), p.keyHighList.comboBox.get(),
             p.programAList.comboBox.get(), p.bankLowAList.comboBox.get(), p.bankHighAList.comboBox.get(),
             p.programBList.comboBox.get(), p.bankLowBList.comboBox.get(), p.bankHighBList.comboBox.get(),
             p.modeList.comboBox.get(), p.voicesAList.comboBox.get(), p.voicesBList.comboBox.get(),
             p.sensingList.comboBox.get(), p.aftertouchList.comboBox.get(), p.clockList.comboBox.get() };
}

std::vector<juce::ComboBox*> PanelFixture::listBoxLists() const
{
    auto& p = *panel;
    return { p.libraryList.comboBox.get(), p.copyList.comboBox.get(), p.mainList.comboBox.get(),
             p.midiInputList.comboBox.get(), p.midiOutputList.comboBox.get() };
}

juce::StringArray PanelFixture::itemTexts (const juce::ComboBox& list)
{
    juce::StringArray texts;
    for (int i = 0; i < list.getNumItems(); ++i)
        texts.add (list.getItemText (i));
    return texts;
}

juce::String PanelFixture::selectedText (const juce::ComboBox& list)
{
    const int position = list.getSelectedItemIndex();
    return position >= 0 ? list.getItemText (position) : juce::String();
}
