#include "PanelFixture.h"
#include "support/UniqueTempFolder.h"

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

    void appendInt32 (std::vector<juce::uint8>& bytes, juce::int32 value)
    {
        const auto bits = (juce::uint32) value;
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back ((juce::uint8) (bits >> shift));
    }

    void appendText (std::vector<juce::uint8>& bytes, const juce::String& text)
    {
        const auto utf8 = text.toRawUTF8();
        const auto length = (juce::int32) text.getNumBytesAsUTF8();
        appendInt32 (bytes, length);
        bytes.insert (bytes.end(), utf8, utf8 + length);
    }
}

PanelFixture::PanelFixture()
{
    folder = makeUniqueTempFolder ("velmora-panel");
    folder.createDirectory();
}

PanelFixture::~PanelFixture()
{
    destroyPanel();
    device.reset();
    ports.reset();
    folder.deleteRecursively();
}

void PanelFixture::writeSettings (const SettingsRecord& record) const
{
    writeSettingsBytes (encodeSettings (record));
}

void PanelFixture::writeSettingsBytes (const std::vector<juce::uint8>& bytes) const
{
    folder.getChildFile (settingsFileName).replaceWithData (bytes.data(), bytes.size());
}

std::vector<juce::uint8> PanelFixture::readSettingsBytes() const
{
    juce::MemoryBlock block;
    folder.getChildFile (settingsFileName).loadFileAsData (block);
    const auto* begin = static_cast<const juce::uint8*> (block.getData());
    return std::vector<juce::uint8> (begin, begin + block.getSize());
}

bool PanelFixture::settingsFileExists() const
{
    return folder.getChildFile (settingsFileName).existsAsFile();
}

std::vector<juce::uint8> PanelFixture::encodeSettings (const SettingsRecord& record)
{
    std::vector<juce::uint8> bytes;
    appendInt32 (bytes, 1);
    appendText (bytes, record.inputName);
    appendText (bytes, record.outputName);
    appendInt32 (bytes, record.channelIndex);
    appendText (bytes, record.libraryFolder);
    return bytes;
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

void PanelFixture::pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool PanelFixture::pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        pump (5);
    }
    return true;
}

void PanelFixture::settle()
{
    // Messages are handled in the order they were posted: once a marker posted
    // now has run, so has everything posted before it.
    for (int round = 0; round < 50; ++round)
    {
        const auto changesBefore = listChanges.size();
        auto reached = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([reached] { *reached = true; });

        if (! pumpUntil ([reached] { return *reached; }))
        {
            ADD_FAILURE() << "the message loop never reached a message posted after the test's action";
            return;
        }

        if (listChanges.size() == changesBefore)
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
