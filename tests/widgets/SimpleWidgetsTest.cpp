#include "WidgetTestHelpers.h"
#include "widgets/QuillButton.h"
#include "widgets/QuillHeader.h"
#include "widgets/QuillNoteBox.h"
#include "widgets/QuillSmallLabel.h"
#include "widgets/QuillText.h"
#include "widgets/TesselComboBox.h"
#include "widgets/TesselTabButton.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>


namespace
{
struct ChildPlace
{
    const char* name;
    juce::Rectangle<int> bounds;
};

struct WidgetShape
{
    const char* widget;
    std::function<std::unique_ptr<juce::Component>()> make;
    int width, height;
    std::vector<ChildPlace> children;
};

template <typename Widget>
std::unique_ptr<juce::Component> make() { return std::make_unique<Widget>(); }

const std::vector<WidgetShape> shapes = {
    { "TesselComboBox", make<TesselComboBox>, 250, 24, { { "new combo box", { 0, 0, 250, 24 } } } },
    { "QuillNoteBox", make<QuillNoteBox>, 56, 24, { { "new combo box", { 0, 0, 56, 24 } } } },
    { "TesselTabButton", make<TesselTabButton>, 60, 88,
      { { "new toggle button", { 8, 32, 40, 64 } }, { "new label", { 0, 0, 56, 24 } } } },
    { "QuillButton", make<QuillButton>, 120, 60, { { "new button", { 0, 0, 90, 24 } } } },
    { "QuillHeader", make<QuillHeader>, 600, 100, { { "new label", { 0, 0, 150, 24 } } } },
    { "QuillSmallLabel", make<QuillSmallLabel>, 100, 20, { { "new label", { 0, 0, 96, 16 } } } },
    { "QuillText", make<QuillText>, 200, 24, { { "new text editor", { 0, 0, 200, 24 } } } },
};

void expectChildrenInPlace (juce::Component& widget, const WidgetShape& shape)
{
    ASSERT_EQ (widget.getNumChildComponents(), (int) shape.children.size()) << shape.widget;

    for (int i = 0; i < widget.getNumChildComponents(); ++i)
    {
        auto* child = widget.getChildComponent (i);
        EXPECT_EQ (child->getName(), shape.children[(size_t) i].name) << shape.widget;
        EXPECT_EQ (child->getBounds(), shape.children[(size_t) i].bounds) << shape.widget << " child " << i;
        EXPECT_TRUE (child->isVisible()) << shape.widget << " child " << i;
    }
}

TEST (WidgetShapes, FixedSizeAndChildrenFromConstruction)
{
    for (auto& shape : shapes)
    {
        auto widget = shape.make();
        EXPECT_EQ (widget->getName(), juce::String()) << shape.widget;
        EXPECT_EQ (widget->getWidth(), shape.width) << shape.widget;
        EXPECT_EQ (widget->getHeight(), shape.height) << shape.widget;
        expectChildrenInPlace (*widget, shape);
    }
}

TEST (WidgetShapes, ChildrenKeepTheirRectangleWhenTheOwnerResizes)
{
    for (auto& shape : shapes)
    {
        for (auto size : { juce::Point<int> (30, 10), juce::Point<int> (900, 400) })
        {
            auto widget = shape.make();
            widget->setBounds (17, 23, size.x, size.y);
            expectChildrenInPlace (*widget, shape);
        }
    }
}

struct LabelListener : juce::Label::Listener
{
    void labelTextChanged (juce::Label*) override { ++changes; }
    int changes = 0;
};

struct CaptionCase
{
    const char* widget;
    std::function<std::unique_ptr<juce::Component>()> make;
    std::function<juce::Label& (juce::Component&)> caption;
    std::function<void (juce::Component&, juce::String)> setLabel;
    float fontHeight;
    bool bold;
};

template <typename Widget>
CaptionCase captionCase (const char* name, float height, bool bold)
{
    return { name, make<Widget>,
             [] (juce::Component& c) -> juce::Label& { return *static_cast<Widget&> (c).label; },
             [] (juce::Component& c, juce::String text) { static_cast<Widget&> (c).setLabel (text); },
             height, bold };
}

const std::vector<CaptionCase> captions = {
    captionCase<QuillHeader> ("QuillHeader", 20.0f, true),
    captionCase<QuillSmallLabel> ("QuillSmallLabel", 12.0f, false),
    captionCase<TesselTabButton> ("TesselTabButton", 15.0f, false),
};

TEST (Captions, ReadLabelTextInTheirStyleUntilNamed)
{
    for (auto& c : captions)
    {
        auto widget = c.make();
        auto& label = c.caption (*widget);

        EXPECT_EQ (label.getText(), "label text") << c.widget;
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), c.fontHeight) << c.widget;
        EXPECT_EQ (label.getFont().isBold(), c.bold) << c.widget;
        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred)) << c.widget;
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::white) << c.widget;
        EXPECT_EQ (label.findColour (juce::Label::backgroundColourId).getAlpha(), 0) << c.widget;
        EXPECT_FALSE (label.isEditableOnSingleClick()) << c.widget;
        EXPECT_FALSE (label.isEditableOnDoubleClick()) << c.widget;
    }
}

TEST (Captions, SetLabelShowsTheTextAndTellsNoListener)
{
    for (auto& c : captions)
    {
        auto widget = c.make();
        auto& label = c.caption (*widget);
        LabelListener listener;
        label.addListener (&listener);

        for (const char* text : { "CHANNEL", "CHANNEL", "" })
        {
            c.setLabel (*widget, text);
            EXPECT_EQ (label.getText(), text) << c.widget;
        }
        runMessageLoopUntilIdle();
        EXPECT_EQ (listener.changes, 0) << c.widget;

        label.removeListener (&listener);
    }
}

TEST (LabelledButton, ReadsNewButtonUntilNamed)
{
    QuillButton button;
    EXPECT_EQ (button.textButton->getButtonText(), "new button");

    button.setLabel ("Load Patch");
    EXPECT_EQ (button.textButton->getButtonText(), "Load Patch");
    EXPECT_FALSE (button.textButton->getToggleState());
}

TEST (LabelledButton, TakesClicksOverItsWholeRectangle)
{
    QuillButton button;
    button.setVisible (true);
    EXPECT_EQ (button.getComponentAt (45, 12), button.textButton.get());
    EXPECT_EQ (button.getComponentAt (89, 23), button.textButton.get());
    EXPECT_EQ (button.getComponentAt (90, 12), &button);
    EXPECT_EQ (button.getComponentAt (100, 50), &button);
}

class TextField : public testing::Test
{
protected:
    QuillText field;
    juce::TextEditor& editor = *field.textEditor;

    void press (const juce::KeyPress& key) { editor.keyPressed (key); }
};

TEST_F (TextField, IsAnEmptyEditableSingleLine)
{
    EXPECT_EQ (editor.getText(), juce::String());
    EXPECT_FALSE (editor.isMultiLine());
    EXPECT_FALSE (editor.isReadOnly());
    EXPECT_FALSE (editor.areScrollbarsShown());
    EXPECT_TRUE (editor.isCaretVisible());
    EXPECT_EQ (editor.getPasswordCharacter(), 0);
}

TEST_F (TextField, ReturnStartsNoSecondLine)
{
    editor.setText ("NEW", false);
    editor.moveCaretToEnd();

    press (juce::KeyPress ('X', {}, 'X'));
    press (juce::KeyPress (juce::KeyPress::returnKey));
    press (juce::KeyPress ('Y', {}, 'Y'));

    EXPECT_EQ (editor.getText(), "NEWXY");
}

TEST_F (TextField, RightClickOpensNoMenu)
{
    WidgetTestHelpers::OnDesktop shown (field);
    shown.click ({ 50, 12 }, juce::ModifierKeys::rightButtonModifier);
    runMessageLoopUntilIdle();

    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_FALSE (editor.isPopupMenuEnabled());
}
} // namespace
