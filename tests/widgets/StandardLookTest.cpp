#include "WidgetTestHelpers.h"
#include "support/DynamicType.h"
#include "widgets/QuillButton.h"
#include "widgets/QuillHeader.h"
#include "widgets/QuillNoteBox.h"
#include "widgets/QuillSmallLabel.h"
#include "widgets/QuillText.h"
#include "widgets/TesselComboBox.h"
#include "widgets/TesselTabButton.h"

#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <typeinfo>
#include <vector>

using WidgetTestHelpers::render;

namespace
{
struct StandardLookCase
{
    const char* widget;
    std::function<std::unique_ptr<juce::Component>()> make;
    std::optional<juce::Point<int>> onTheFace;   // clear of any text and of a list's arrows
};

template <typename Widget>
std::unique_ptr<juce::Component> make() { return std::make_unique<Widget>(); }

const std::vector<StandardLookCase> standardLookCases = {
    { "TesselComboBox", make<TesselComboBox>, juce::Point<int> (247, 3) },
    { "QuillNoteBox", make<QuillNoteBox>, juce::Point<int> (45, 3) },
    { "QuillText", make<QuillText>, juce::Point<int> (190, 12) },
    { "QuillButton", make<QuillButton>, std::nullopt },
    { "QuillHeader", make<QuillHeader>, std::nullopt },
    { "QuillSmallLabel", make<QuillSmallLabel>, std::nullopt },
};

// The suites draw with the program's look, so what they see is what users see.
TEST (StandardLook, DrawsEveryStandardControlWithExactlyLookAndFeelV3)
{
    for (auto& c : standardLookCases)
    {
        auto widget = c.make();
        for (auto* child : widget->getChildren())
            EXPECT_EQ (dynamicTypeOf (child->getLookAndFeel()), typeid (juce::LookAndFeel_V3))
                << c.widget << " " << child->getName();
    }
}

// LookAndFeel_V4 would give lists and the text field a dark face.
TEST (StandardLook, ListsAndTextFieldHaveAWhiteFace)
{
    for (auto& c : standardLookCases)
    {
        if (! c.onTheFace.has_value())
            continue;

        auto widget = c.make();
        auto image = render (*widget);
        EXPECT_EQ (image.getPixelAt (c.onTheFace->x, c.onTheFace->y), juce::Colours::white)
            << c.widget << " at " << c.onTheFace->toString();
    }
}

TEST (StandardLook, TheTabButtonsToggleKeepsItsOwnLook)
{
    TesselTabButton tab;
    EXPECT_EQ (dynamicTypeOf (tab.toggleButton->getLookAndFeel()), typeid (TesselTabButtonLookandFeel));
    EXPECT_EQ (dynamicTypeOf (tab.label->getLookAndFeel()), typeid (juce::LookAndFeel_V3));
}
} // namespace
