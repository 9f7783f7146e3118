#include "WidgetTestHelpers.h"
#include "widgets/TesselTabButton.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using WidgetTestHelpers::render;

namespace
{
const juce::Colour shadow (0xff202020);
const juce::Point<float> ledCentre (28.0f, 38.0f);

struct CountingButtonListener : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

// The strip lies over the body, so a transparent strip lets the body show. (Every strip
// here is fully opaque or fully transparent, and overlaidWith rounds an invisible layer.)
juce::Colour stripOverBody (juce::Colour body, juce::Colour strip)
{
    return strip.isTransparent() ? body : body.overlaidWith (strip);
}

bool inside (int x, int y, juce::Rectangle<int> area)
{
    return area.contains (x, y);
}

float distanceFromLed (int x, int y)
{
    return juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (ledCentre);
}

// What the tab must show at a pixel outside its caption, or nothing when the pixel lies
// on the LED's anti-aliased rim.
std::optional<juce::Colour> expectedPixel (int x, int y, juce::Colour body, std::optional<juce::Colour> led)
{
    if (inside (x, y, { 10, 87, 38, 2 }) || inside (x, y, { 48, 52, 2, 36 }))
        return shadow;

    if (led.has_value())
    {
        auto distance = distanceFromLed (x, y);
        if (distance < 5.0f)
            return *led;
        if (distance < 7.0f)
            return std::nullopt;
    }

    if (inside (x, y, { 8, 50, 40, 4 }))
        return stripOverBody (body, TesselTabButton::stripColourFor (body));
    if (inside (x, y, { 8, 50, 40, 35 }))
        return body;
    return juce::Colours::transparentBlack;
}

// A transparent colour means "left unpainted": nothing may show there at all.
std::optional<std::string> pixelMismatch (const juce::Image& image, int x, int y, juce::Colour expected)
{
    auto actual = image.getPixelAt (x, y);
    bool matches = expected.getAlpha() == 0 ? actual.getAlpha() == 0 : actual.getARGB() == expected.getARGB();

    if (matches)
        return std::nullopt;

    return "(" + std::to_string (x) + ", " + std::to_string (y) + "): expected " + expected.toString().toStdString()
           + ", painted " + actual.toString().toStdString();
}

void expectPixel (const juce::Image& image, int x, int y, juce::Colour expected)
{
    auto mismatch = pixelMismatch (image, x, y, expected);
    EXPECT_FALSE (mismatch.has_value()) << mismatch.value_or ("");
}

struct StripCase
{
    juce::uint32 body;
    juce::uint32 strip;
};

const StripCase stripCases[] = {
    { 0x00000000, 0x00222222 },
    { 0xff4151a1, 0xff6373c3 },
    { 0xff0000f0, 0xff222312 }, // blue carries into green
    { 0xffdddddd, 0xffffffff }, // every channel lands on 0xff, nothing carries
    { 0xffff0000, 0x00212222 }, // red carries into alpha, which wraps to transparent
};

TEST (TabButtonStrip, IsTheBodyWordPlusOffsetWithCarries)
{
    for (auto& c : stripCases)
        EXPECT_EQ (TesselTabButton::stripColourFor (juce::Colour (c.body)).getARGB(), c.strip)
            << std::hex << c.body;
}

TEST (TabButtonStrip, PaintsBodyAndStrip)
{
    for (auto& c : stripCases)
    {
        TesselTabButton tab;
        tab.setColor (juce::Colour (c.body));
        auto image = render (tab);

        for (auto [x, y] : { std::pair { 8, 50 }, { 47, 53 }, { 28, 51 } })
            expectPixel (image, x, y, stripOverBody (juce::Colour (c.body), juce::Colour (c.strip)));
        for (auto [x, y] : { std::pair { 8, 54 }, { 47, 84 }, { 28, 70 } })
            expectPixel (image, x, y, juce::Colour (c.body));
    }
}

struct LedCase
{
    const char* what;
    bool ledEnabled;
    bool selected;
    std::optional<juce::Colour> led;
};

const LedCase ledCases[] = {
    { "LED off", true, false, juce::Colours::grey },
    { "LED on", true, true, juce::Colours::red },
    { "no LED, off", false, false, std::nullopt },
    { "no LED, on", false, true, std::nullopt },
};

// Every pixel outside the caption: body, strip, LED and shadows where they belong,
// nothing anywhere else (between them rows 85 and 86, and all the toggle button's area).
TEST (TabButtonPaint, PaintsOnlyBodyStripLedAndShadows)
{
    const juce::Rectangle<int> caption (0, 0, 56, 24);

    for (auto body : { juce::Colour (0xff4151a1), juce::Colour() })
    {
        for (auto& c : ledCases)
        {
            TesselTabButton tab;
            tab.setColor (body);
            tab.hasLED (c.ledEnabled);
            tab.setSelected (c.selected);
            auto image = render (tab);
            ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 60, 88));

            int mismatches = 0;
            std::string first;

            for (int y = 0; y < 88; ++y)
                for (int x = 0; x < 60; ++x)
                    if (! caption.contains (x, y))
                        if (auto expected = expectedPixel (x, y, body, c.led))
                            if (auto mismatch = pixelMismatch (image, x, y, *expected); mismatch && mismatches++ == 0)
                                first = *mismatch;

            EXPECT_EQ (mismatches, 0) << c.what << " on body " << body.toString() << ", first at " << first;
        }
    }
}

TEST (TabButtonPaint, LeavesRowsBetweenBodyAndShadowUnpainted)
{
    TesselTabButton tab;
    tab.setColor (juce::Colours::white);
    auto image = render (tab);

    for (int y : { 85, 86 })
        for (int x = 0; x < 48; ++x)
            expectPixel (image, x, y, juce::Colours::transparentBlack);
    expectPixel (image, 30, 84, juce::Colours::white);
    expectPixel (image, 30, 87, shadow);
}

TEST (TabButtonPaint, ShowsItsCaption)
{
    TesselTabButton tab;
    EXPECT_EQ (tab.label->getText(), "label text");

    auto blankCaption = [&tab]
    {
        auto image = render (tab);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 56; ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    };
    EXPECT_FALSE (blankCaption());

    tab.setLabel ("WRITE");
    EXPECT_EQ (tab.label->getText(), "WRITE");
    tab.setLabel ({});
    EXPECT_TRUE (blankCaption());
}

TEST (TabButtonLookAndFeel, DrawsNoToggleButton)
{
    TesselTabButtonLookandFeel lookAndFeel;
    juce::ToggleButton button ("tick");
    button.setButtonText ("visible text");
    button.setSize (80, 30);
    button.setLookAndFeel (&lookAndFeel);

    for (bool state : { false, true })
    {
        button.setToggleState (state, juce::dontSendNotification);
        auto image = render (button);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
    }
    button.setLookAndFeel (nullptr);
}

TEST (TabButtonLookAndFeel, IsSetOnTheToggleButtonOnly)
{
    TesselTabButton tab;
    EXPECT_NE (dynamic_cast<TesselTabButtonLookandFeel*> (&tab.toggleButton->getLookAndFeel()), nullptr);
    EXPECT_EQ (dynamic_cast<TesselTabButtonLookandFeel*> (&tab.label->getLookAndFeel()), nullptr);
    EXPECT_EQ (dynamic_cast<TesselTabButtonLookandFeel*> (&tab.getLookAndFeel()), nullptr);
}

class TabButtonClicks : public testing::Test
{
protected:
    TabButtonClicks()
    {
        tab.setVisible (true);
        tab.toggleButton->addListener (&owner);
    }
    ~TabButtonClicks() override { tab.toggleButton->removeListener (&owner); }

    static bool inClickArea (int x, int y) { return x >= 8 && x <= 47 && y >= 32 && y <= 87; }

    TesselTabButton tab;
    CountingButtonListener owner;
};

TEST_F (TabButtonClicks, OnlyTheAreaOverLedAndBodyTakesClicks)
{
    for (int y = 0; y < 88; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (tab.getComponentAt (x, y) == tab.toggleButton.get(), inClickArea (x, y))
                << x << ", " << y;
}

TEST_F (TabButtonClicks, AClickInTheAreaFlipsTheToggleAndCallsTheOwner)
{
    WidgetTestHelpers::OnDesktop shown (tab);
    const juce::Point<int> points[] = { { 8, 32 }, { 47, 87 }, { 28, 38 }, { 28, 70 } };

    for (auto point : points)
    {
        auto before = tab.toggleButton->getToggleState();
        owner.clicks = 0;
        shown.click (point);
        EXPECT_EQ (owner.clicks, 1) << point.toString();
        EXPECT_NE (tab.toggleButton->getToggleState(), before) << point.toString();
    }
}

TEST_F (TabButtonClicks, AClickElsewhereReachesNoListener)
{
    WidgetTestHelpers::OnDesktop shown (tab);
    const juce::Point<int> points[] = { { 28, 10 }, { 7, 60 }, { 48, 60 }, { 49, 87 }, { 55, 40 }, { 20, 28 }, { 2, 86 } };

    for (auto point : points)
    {
        shown.click (point);
        EXPECT_EQ (owner.clicks, 0) << point.toString();
        EXPECT_FALSE (tab.toggleButton->getToggleState()) << point.toString();
    }
}

TEST_F (TabButtonClicks, SetSelectedCallsNoListenerAndTheLedFollows)
{
    tab.setSelected (true);
    runMessageLoopUntilIdle();

    EXPECT_TRUE (tab.toggleButton->getToggleState());
    EXPECT_EQ (owner.clicks, 0);
    expectPixel (render (tab), 28, 38, juce::Colours::red);

    tab.setSelected (false);
    runMessageLoopUntilIdle();
    EXPECT_EQ (owner.clicks, 0);
    expectPixel (render (tab), 28, 38, juce::Colours::grey);
}
} // namespace
