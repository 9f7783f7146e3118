#include "PanelFixture.h"

namespace
{
    // A text and the number of blanks after it.
    struct TextRun
    {
        juce::String text;
        int blanks;
    };

    juce::String joinRuns (const std::vector<TextRun>& runs)
    {
        juce::String line;
        for (const auto& run : runs)
            line += run.text + juce::String::repeatedString (" ", run.blanks);
        return line;
    }

    // Slot 0 of the default patch, run by run; run b + 2 shows byte b.
    std::vector<TextRun> defaultSlotZeroRuns()
    {
        return { { "Slot", 1 }, { "0", 9 }, { "1", 10 }, { "1", 10 }, { "A", 8 }, { "1", 10 }, { "A", 8 },
                 { "0", 14 }, { "127", 8 }, { "0", 9 }, { "0", 7 }, { "0", 9 }, { "0", 9 }, { "0", 7 },
                 { "0", 9 }, { "Off", 8 }, { "Dual", 10 }, { "0", 16 }, { "0", 8 } };
    }

    VelmoraSlot defaultSlot (int k)
    {
        VelmoraBank bank;
        FillDefaultBank (bank);
        return bank.patches[0].slots[(size_t) k];
    }

    bool isWhite (juce::Colour c)      { return c.getARGB() == 0xffffffff; }
    bool isBackground (juce::Colour c) { return c.getARGB() == 0xff444444; }
}

TEST (SlotLineTest, DefaultSlotsAreTheExactVectors)
{
    const auto slotZero = MainContentComponent::BuildSlotLine (0, defaultSlot (0));
    EXPECT_EQ (slotZero, joinRuns (defaultSlotZeroRuns()));
    EXPECT_EQ (slotZero.length(), 199);

    auto runs = defaultSlotZeroRuns();
    runs[1] = { "15", 8 };
    runs[2] = { "16", 8 };
    runs[3] = { "16", 8 };
    runs[5] = { "16", 8 };
    const auto slotFifteen = MainContentComponent::BuildSlotLine (15, defaultSlot (15));
    EXPECT_EQ (slotFifteen, joinRuns (runs));
    EXPECT_EQ (slotFifteen.length(), 196);
}

TEST (SlotLineTest, SlotNumbersBelowTenKeepOneBlank)
{
    for (int k = 0; k < 16; ++k)
    {
        auto runs = defaultSlotZeroRuns();
        runs[1] = { juce::String (k), k <= 9 ? 9 : 8 };
        EXPECT_EQ (MainContentComponent::BuildSlotLine (k, defaultSlot (0)), joinRuns (runs)) << "slot " << k;
    }
}

struct ByteCase
{
    int byte;
    int value;
    TextRun shown;
};

static void PrintTo (const ByteCase& c, std::ostream* out)
{
    *out << "byte " << c.byte << " = " << c.value;
}

class SlotLineByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P (SlotLineByteTest, ByteIsShownWithItsFill)
{
    const auto& c = GetParam();
    auto slot = defaultSlot (0);
    slot.bytes[(size_t) c.byte] = (juce::uint8) c.value;

    auto runs = defaultSlotZeroRuns();
    runs[(size_t) c.byte + 2] = c.shown;
    EXPECT_EQ (MainContentComponent::BuildSlotLine (0, slot), joinRuns (runs));
}

INSTANTIATE_TEST_SUITE_P (Columns, SlotLineByteTest, ::testing::Values (
    // Channels: two blanks of fill for one digit, none for two; a byte out of range as it is.
    ByteCase { 0, 10, { "10", 8 } }, ByteCase { 0, 0, { "0", 10 } }, ByteCase { 1, 9, { "9", 10 } },
    ByteCase { 3, 200, { "200", 8 } },
    // Ports: anything but zero is B.
    ByteCase { 2, 1, { "B", 8 } }, ByteCase { 4, 7, { "B", 8 } },
    // Wide columns: three blanks per missing digit, then the column's separator.
    ByteCase { 5, 100, { "100", 8 } }, ByteCase { 5, 27, { "27", 11 } }, ByteCase { 6, 5, { "5", 14 } },
    ByteCase { 7, 100, { "100", 3 } }, ByteCase { 7, 27, { "27", 6 } }, ByteCase { 7, 5, { "5", 9 } },
    ByteCase { 9, 99, { "99", 6 } }, ByteCase { 10, 255, { "255", 3 } }, ByteCase { 12, 128, { "128", 3 } },
    // The step from one digit to two, in every wide column.
    ByteCase { 5, 9, { "9", 14 } }, ByteCase { 5, 10, { "10", 11 } }, ByteCase { 6, 9, { "9", 14 } },
    ByteCase { 6, 10, { "10", 11 } }, ByteCase { 7, 9, { "9", 9 } }, ByteCase { 7, 10, { "10", 6 } },
    ByteCase { 8, 9, { "9", 7 } }, ByteCase { 8, 10, { "10", 4 } }, ByteCase { 9, 9, { "9", 9 } },
    ByteCase { 9, 10, { "10", 6 } }, ByteCase { 10, 9, { "9", 9 } }, ByteCase { 10, 10, { "10", 6 } },
    ByteCase { 11, 9, { "9", 7 } }, ByteCase { 11, 10, { "10", 4 } }, ByteCase { 12, 9, { "9", 9 } },
    ByteCase { 12, 10, { "10", 6 } },
    // Bank high: the three named banks, and every other byte as a number.
    ByteCase { 8, 131, { "OB1", 1 } }, ByteCase { 8, 130, { "OBM", 1 } }, ByteCase { 8, 129, { "OBS", 1 } },
    ByteCase { 8, 128, { "128", 1 } }, ByteCase { 8, 132, { "132", 1 } }, ByteCase { 11, 131, { "OB1", 1 } },
    ByteCase { 11, 45, { "45", 4 } },
    // Assign and mode.
    ByteCase { 13, 1, { "On", 9 } }, ByteCase { 13, 200, { "On", 9 } },
    ByteCase { 14, 1, { "Overflow", 4 } }, ByteCase { 14, 2, { "Alternate", 3 } }, ByteCase { 14, 9, { "Alternate", 3 } },
    // Voices: no fill at all.
    ByteCase { 15, 8, { "8", 16 } }, ByteCase { 16, 12, { "12", 8 } }));

TEST (SlotLineTest, HeaderNamesTheBytesInRecordOrder)
{
    const std::vector<TextRun> runs { { "", 1 }, { "Midi In", 4 }, { "Out A", 3 }, { "Port A", 4 }, { "Out B", 3 },
                                  { "Port B", 2 }, { "Key Low", 2 }, { "Key High", 2 }, { "Prog A", 2 },
                                  { "Hi A", 2 }, { "Lo A", 5 }, { "Prog B", 2 }, { "Hi B", 2 }, { "Lo B", 6 },
                                  { "Assign", 5 }, { "Mode", 4 }, { "Voices A", 4 }, { "Voices B", 0 } };
    EXPECT_EQ (MainContentComponent::slotTableHeader, joinRuns (runs));
    EXPECT_EQ (MainContentComponent::slotTableHeader.length(), 151);
}

class CanvasTest : public PanelFixture
{
protected:
    juce::Image paintPanel()
    {
        juce::Image image (juce::Image::ARGB, 1800, 600, true);
        juce::Graphics g (image);
        panel->paint (g);
        return image;
    }

    // The smallest rectangle holding every pixel that passes the test.
    template <typename PixelTest>
    static juce::Rectangle<int> boundsOf (const juce::Image& image, PixelTest passes)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        juce::Rectangle<int> found;
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
                if (passes (x, y, data.getPixelColour (x, y)))
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                            : found.getUnion (juce::Rectangle<int> (x, y, 1, 1));
        return found;
    }

    // Where the table's text left dark pixels, if anywhere.
    static juce::Rectangle<int> inkBounds (const juce::Image& image)
    {
        return boundsOf (image, [] (int, int, juce::Colour c) { return c.getBrightness() < 0.2f; });
    }
};

TEST_F (CanvasTest, FrameLinesAndBoxStandOnTheCanvas)
{
    startPanel();
    const auto image = paintPanel();

    struct Pixel { int x, y; bool white; };
    const Pixel pixels[] = {
        { 5, 5, false }, { 1790, 590, false },
        { 0, 105, true }, { 1684, 105, true }, { 1000, 104, false }, { 1000, 106, false },
        { 740, 53, true }, { 1684, 53, true }, { 739, 53, false },
        { 0, 440, true }, { 1684, 440, true }, { 1000, 441, false },
        { 0, 407, true }, { 1684, 407, true }, { 1686, 407, false },
        { 1685, 0, true }, { 1685, 599, true }, { 1686, 300, false },
        { 740, 0, true }, { 740, 104, true }, { 741, 60, false }, { 740, 108, false },
        { 490, 112, true }, { 1679, 401, true }, { 489, 200, false }, { 1680, 200, false },
        { 1000, 111, false }, { 1000, 402, false },
    };

    for (const auto& p : pixels)
    {
        const auto colour = image.getPixelAt (p.x, p.y);
        EXPECT_TRUE (p.white ? isWhite (colour) : isBackground (colour))
            << "(" << p.x << ", " << p.y << ") is " << colour.toDisplayString (true);
    }
}

TEST_F (CanvasTest, TableOfTheSelectedPatchIsWrittenInsideTheBox)
{
    startPanelAndSettle();
    const auto ink = inkBounds (paintPanel());

    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE (ink.getX(), 510);   // the lines begin at 510, the header at 560
    EXPECT_LT (ink.getX(), 530);
    EXPECT_GE (ink.getY(), 112);
    EXPECT_LE (ink.getBottom(), 402);
    EXPECT_LT (ink.getY(), 125);   // the header's baseline
    EXPECT_GT (ink.getBottom(), 390);   // the last line's baseline is 397
}

TEST_F (CanvasTest, WithoutAMainPatchTheBoxStaysEmpty)
{
    startPanelAndSettle();
    panel->mainList.comboBox->setSelectedId (0, juce::dontSendNotification);

    EXPECT_TRUE (inkBounds (paintPanel()).isEmpty());
}

TEST_F (CanvasTest, TableFollowsTheBytesOfTheMainBank)
{
    startPanelAndSettle();
    const auto before = paintPanel();
    panel->bankLibrary.mainBank.patches[0].slots[15].bytes[14] = 2;
    const auto after = paintPanel();

    // Only the last line changed: its baseline is 397.
    const juce::Image::BitmapData beforeData (before, juce::Image::BitmapData::readOnly);
    const auto changed = boundsOf (after, [&] (int x, int y, juce::Colour c) { return c != beforeData.getPixelColour (x, y); });
    ASSERT_FALSE (changed.isEmpty());
    EXPECT_GT (changed.getY(), 381);
    EXPECT_LE (changed.getBottom(), 402);
}

struct ParentSize
{
    int width, height;
};

static void PrintTo (const ParentSize& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}

class CanvasScaleTest : public CanvasTest, public ::testing::WithParamInterface<ParentSize> {};

TEST_P (CanvasScaleTest, CanvasCoversItsParentExactly)
{
    const auto size = GetParam();
    startPanel();
    juce::Component parent;
    parent.setSize (size.width, size.height);
    parent.addAndMakeVisible (*panel);

    // As the window does: the content gets the content area, and the window
    // calls resized itself, since a first size equal to the canvas changes nothing.
    panel->setBounds (parent.getLocalBounds());
    panel->resized();

    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1800, 600));
    const auto transform = panel->getTransform();
    EXPECT_FLOAT_EQ (transform.mat00, (float) size.width / 1800.0f);
    EXPECT_FLOAT_EQ (transform.mat11, (float) size.height / 600.0f);
    EXPECT_EQ (transform.mat01, 0.0f);
    EXPECT_EQ (transform.mat10, 0.0f);
    EXPECT_EQ (transform.mat02, 0.0f);
    EXPECT_EQ (transform.mat12, 0.0f);

    // The far corner of the canvas lands on the far corner of the parent.
    const auto corner = juce::Point<float> (1800.0f, 600.0f).transformedBy (transform);
    EXPECT_NEAR (corner.x, (float) size.width, 0.01f);
    EXPECT_NEAR (corner.y, (float) size.height, 0.01f);

    parent.removeChildComponent (panel.get());
}

INSTANTIATE_TEST_SUITE_P (WindowSizes, CanvasScaleTest, ::testing::Values (
    ParentSize { 1800, 600 }, ParentSize { 900, 1200 }, ParentSize { 600, 200 }, ParentSize { 2000, 1400 },
    ParentSize { 600, 1400 }, ParentSize { 2000, 200 }, ParentSize { 1234, 567 }));

TEST_F (CanvasTest, CanvasSizeIsTheIdentityAndHalfWidthDoubleHeightScales)
{
    startPanel();
    juce::Component parent;
    parent.addAndMakeVisible (*panel);

    parent.setSize (1800, 600);
    panel->resized();
    EXPECT_TRUE (panel->getTransform().isIdentity());

    parent.setSize (900, 1200);
    panel->resized();
    EXPECT_EQ (panel->getTransform().mat00, 0.5f);
    EXPECT_EQ (panel->getTransform().mat11, 2.0f);

    parent.removeChildComponent (panel.get());
}

// A window that is still 0 x 0 shows nothing; the panel must not take a
// transform that has no inverse, which every mouse position is mapped through.
TEST_F (CanvasTest, EmptyParentLeavesNoSingularTransform)
{
    startPanel();
    juce::Component parent;
    parent.addAndMakeVisible (*panel);
    panel->resized();

    EXPECT_FALSE (panel->getTransform().isSingularity());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1800, 600));

    parent.removeChildComponent (panel.get());
}
