#include "PanelFixture.h"
#include "support/DynamicType.h"
#include "app/Main.h"
#include "app/StandardLookAndFeel.h"
#include "widgets/WidgetTestHelpers.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

namespace
{
    juce::LookAndFeel& currentDefault()
    {
        return juce::LookAndFeel::getDefaultLookAndFeel();
    }

    // Gives the default look back as the test found it: the test executable's own.
    class DefaultLookRestorer
    {
    public:
        ~DefaultLookRestorer() { juce::LookAndFeel::setDefaultLookAndFeel (&found); }

    private:
        juce::LookAndFeel& found = currentDefault();
    };

    juce::Label& shownTextLabel (juce::ComboBox& list)
    {
        for (auto* child : list.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;

        throw std::logic_error ("a list without its label");
    }

    // The label's text laid out as the framework's drawLabel lays it out (font, text area,
    // lines and squeeze from the label and its look), and read back glyph by glyph. A text
    // that does not fit comes back cut short and ending in dots.
    struct DrawnText
    {
        juce::String characters;
        juce::Rectangle<float> glyphBounds;
        juce::Rectangle<float> textArea;
    };

    DrawnText drawnText (juce::Label& label)
    {
        auto& look = label.getLookAndFeel();
        const auto font = look.getLabelFont (label);
        const auto area = look.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, label.getText(), (float) area.getX(), (float) area.getY(),
                              (float) area.getWidth(), (float) area.getHeight(), label.getJustificationType(),
                              juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                              label.getMinimumHorizontalScale());

        DrawnText drawn { {}, glyphs.getBoundingBox (0, -1, false), area.toFloat() };
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            drawn.characters += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
        return drawn;
    }

    void expectShownWhole (juce::ComboBox& list, const juce::String& what)
    {
        auto& label = shownTextLabel (list);
        const auto drawn = drawnText (label);

        EXPECT_EQ (drawn.characters, label.getText()) << what;
        EXPECT_GE (drawn.glyphBounds.getX(), drawn.textArea.getX() - 0.01f) << what;
        EXPECT_LE (drawn.glyphBounds.getRight(), drawn.textArea.getRight() + 0.01f) << what;
    }

    // The panel's window, found on the desktop as the user would see it.
    VelmoraApplication::MainWindow* findMainWindow()
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = dynamic_cast<VelmoraApplication::MainWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return window;
        return nullptr;
    }

    juce::JUCEApplicationBase* createApplication() { return new VelmoraApplication(); }
}

// LookAndFeel_V4 derives from LookAndFeel_V3, so only the exact type tells them apart.
TEST (StandardLookAndFeel, IsExactlyV3WhileItLivesAndTheFrameworksOwnAfterwards)
{
    DefaultLookRestorer restorer;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    ASSERT_EQ (dynamicTypeOf (currentDefault()), typeid (juce::LookAndFeel_V4));

    {
        StandardLookAndFeel standard;
        EXPECT_EQ (dynamicTypeOf (currentDefault()), typeid (juce::LookAndFeel_V3));
    }

    EXPECT_EQ (dynamicTypeOf (currentDefault()), typeid (juce::LookAndFeel_V4));
}

// The application as the framework runs it, from the framework's own default look:
// initialise sets V3 before the window is built, shutdown hands the default back.
TEST (Application, DrawsWithV3FromStartUpAndHandsTheDefaultBackAtShutdown)
{
    DefaultLookRestorer restorer;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    const juce::ScopedValueSetter<juce::JUCEApplicationBase::CreateInstanceFunction> standalone (
        juce::JUCEApplicationBase::createInstance, &createApplication);
    WidgetTestHelpers::ignoreXErrorsAsTheApplicationDoes();

    {
        VelmoraApplication application;
        application.initialise ({});

        EXPECT_EQ (dynamicTypeOf (currentDefault()), typeid (juce::LookAndFeel_V3));

        auto* window = findMainWindow();
        ASSERT_NE (window, nullptr);
        auto& mainPanel = window->getPanel();
        EXPECT_EQ (dynamicTypeOf (mainPanel.keyHighList.comboBox->getLookAndFeel()), typeid (juce::LookAndFeel_V3));
        EXPECT_EQ (mainPanel.keyHighList.comboBox->getText(), "127");
        EXPECT_EQ (mainPanel.modeList.comboBox->getText(), "Dual");
        expectShownWhole (*mainPanel.keyHighList.comboBox, "KEY HIGH");
        expectShownWhole (*mainPanel.modeList.comboBox, "MODE");

        application.shutdown();
        EXPECT_EQ (findMainWindow(), nullptr);
        EXPECT_EQ (dynamicTypeOf (currentDefault()), typeid (juce::LookAndFeel_V4));
    }
}

// The widest item of every note box of the panel, each shown whole in the list's text area.
struct WidestItem
{
    const char* list;
    QuillNoteBox MainContentComponent::* box;
    const char* item;
};

static void PrintTo (const WidestItem& row, std::ostream* out)
{
    *out << row.list;
}

const WidestItem widestItems[] = {
    { "CHANNEL",          &MainContentComponent::channelList,    "16" },
    { "REMOTE BANK",      &MainContentComponent::remoteBankList, "13" },
    { "new channel",      &MainContentComponent::newChannelList, "16" },
    { "SLOT",             &MainContentComponent::slotList,       "15" },
    { "MIDI IN",          &MainContentComponent::midiInList,     "16" },
    { "MIDI OUT A",       &MainContentComponent::midiOutAList,   "16" },
    { "OUT PORT A",       &MainContentComponent::outPortAList,   "B" },
    { "ASSIGN MODE",      &MainContentComponent::assignModeList, "ON" },
    { "MIDI OUT B",       &MainContentComponent::midiOutBList,   "16" },
    { "OUT PORT B",       &MainContentComponent::outPortBList,   "B" },
    { "KEY LOW",          &MainContentComponent::keyLowList,     "127" },
    { "KEY HIGH",         &MainContentComponent::keyHighList,    "127" },
    { "PROGRAM A",        &MainContentComponent::programAList,   "128" },
    { "BANK LOW A",       &MainContentComponent::bankLowAList,   "128" },
    { "BANK HIGH A",      &MainContentComponent::bankHighAList,  "OBM" },
    { "PROGRAM B",        &MainContentComponent::programBList,   "128" },
    { "BANK LOW B",       &MainContentComponent::bankLowBList,   "128" },
    { "BANK HIGH B",      &MainContentComponent::bankHighBList,  "OBM" },
    { "MODE",             &MainContentComponent::modeList,       "Over" },
    { "VOICES A",         &MainContentComponent::voicesAList,    "8" },
    { "VOICES B",         &MainContentComponent::voicesBList,    "8" },
    { "SENSING",          &MainContentComponent::sensingList,    "Off" },
    { "AFTERTOUCH",       &MainContentComponent::aftertouchList, "Off" },
    { "CLOCK",            &MainContentComponent::clockList,      "Off" },
};

class NoteBoxWidestItem : public PanelFixture, public ::testing::WithParamInterface<WidestItem> {};

TEST_P (NoteBoxWidestItem, IsShownWhole)
{
    const auto& row = GetParam();
    auto& list = *(startPanel().*row.box).comboBox;
    auto& label = shownTextLabel (list);
    const auto font = label.getLookAndFeel().getLabelFont (label);
    const auto items = itemTexts (list);

    float widest = 0.0f;
    for (const auto& item : items)
        widest = juce::jmax (widest, font.getStringWidthFloat (item));

    const int position = items.indexOf (row.item);
    ASSERT_GE (position, 0) << row.list << " has no item " << row.item;
    EXPECT_EQ (font.getStringWidthFloat (row.item), widest) << row.list << ": an item is wider than " << row.item;

    list.setSelectedItemIndex (position, juce::dontSendNotification);
    EXPECT_EQ (list.getText(), row.item);
    expectShownWhole (list, row.list);
}

INSTANTIATE_TEST_SUITE_P (Panel, NoteBoxWidestItem, ::testing::ValuesIn (widestItems));

class NoteBoxTable : public PanelFixture {};

TEST_F (NoteBoxTable, CoversEveryNoteBoxOfThePanel)
{
    auto& mainPanel = startPanel();
    std::vector<juce::ComboBox*> covered;
    for (const auto& row : widestItems)
        covered.push_back ((mainPanel.*row.box).comboBox.get());

    auto lists = noteBoxLists();
    std::sort (covered.begin(), covered.end());
    std::sort (lists.begin(), lists.end());
    EXPECT_EQ (covered, lists);
}
