#include "app/MainComponent.h"

namespace
{
    constexpr int canvasWidth = 1800;

    // The table is plain text in a proportional font: these runs of blanks only
    // roughly line the values up under the header words.
    const juce::String separator ("        ");

    juce::String blanks (int count)
    {
        return juce::String::repeatedString (" ", count);
    }

    juce::String decimal (int value)
    {
        juce::String text;
        text += value;
        return text;
    }

    // A channel or slot number and the blanks that pad it when it has one digit.
    juce::String narrowColumn (int value, int fillWhenOneDigit)
    {
        return decimal (value) + (value <= 9 ? blanks (fillWhenOneDigit) : juce::String());
    }

    // Up to three digits, padded by three blanks for each digit short of three.
    juce::String wideFill (int value)
    {
        return blanks ((value <= 9 ? 3 : 0) + (value <= 99 ? 3 : 0));
    }

    juce::String wideColumn (int value)
    {
        return decimal (value) + wideFill (value);
    }

    juce::String bankHighColumn (int value)
    {
        switch (value)
        {
            case 131: return "OB1";
            case 130: return "OBM";
            case 129: return "OBS";
            default:  return wideColumn (value);
        }
    }

    juce::String portText (int value)   { return value != 0 ? "B" : "A"; }
    juce::String assignText (int value) { return value != 0 ? "On " : "Off"; }

    juce::String modeText (int value)
    {
        if (value == 0)
            return "Dual       ";
        return value == 1 ? "Overflow " : "Alternate";
    }
}

const juce::String MainContentComponent::slotTableHeader (
    " Midi In    Out A   Port A    Out B   Port B  Key Low  Key High  Prog A  Hi A  Lo A     Prog B"
    "  Hi B  Lo B      Assign     Mode    Voices A    Voices B");

juce::String MainContentComponent::BuildSlotLine (int slotNumber, const VelmoraSlot& slot)
{
    const auto& b = slot.bytes;

    return "Slot " + narrowColumn (slotNumber, 1) + separator
         + narrowColumn (b[0], 2) + separator
         + narrowColumn (b[1], 2) + separator
         + portText (b[2]) + separator
         + narrowColumn (b[3], 2) + separator
         + portText (b[4]) + separator
         + wideColumn (b[5]) + separator
         + wideColumn (b[6]) + separator
         + wideColumn (b[7]) + blanks (3)
         + bankHighColumn (b[8]) + blanks (1)
         + wideColumn (b[9]) + blanks (3)
         + wideColumn (b[10]) + blanks (3)
         + bankHighColumn (b[11]) + blanks (1)
         + wideColumn (b[12]) + blanks (3)
         + assignText (b[13]) + separator
         + modeText (b[14]) + blanks (3)
         + decimal (b[15]) + separator + separator
         + decimal (b[16]) + separator;
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff444444));

    g.setColour (juce::Colours::white);
    g.drawHorizontalLine (105, 0.0f, 1685.0f);
    g.drawHorizontalLine (53, 740.0f, 1685.0f);
    g.drawHorizontalLine (panelHeight - 160, 0.0f, 1685.0f);
    g.drawHorizontalLine (panelHeight - 193, 0.0f, 1685.0f);
    g.drawVerticalLine (1685, 0.0f, (float) panelHeight);
    g.drawVerticalLine (740, 0.0f, 105.0f);
    g.fillRect (490, 112, 1190, 290);

    const int patch = mainList.comboBox->getSelectedItemIndex();
    if (patch < 0 || patch >= (int) bankLibrary.mainBank.patches.size())
        return;

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (18.0f, juce::Font::plain));
    g.drawSingleLineText (slotTableHeader, 560, 125, juce::Justification::left);

    const auto& slots = bankLibrary.mainBank.patches[(size_t) patch].slots;
    for (int k = 0; k < (int) slots.size(); ++k)
        g.drawSingleLineText (BuildSlotLine (k, slots[(size_t) k]), 510, 142 + 17 * k, juce::Justification::left);
}

void MainContentComponent::resized()
{
    const float scaleX = (float) getParentWidth() / (float) canvasWidth;
    const float scaleY = (float) getParentHeight() / (float) panelHeight;

    // While the window is still 0 x 0 there is nothing to show; a singular
    // transform would only poison the framework's coordinate conversions.
    if (scaleX > 0.0f && scaleY > 0.0f)
        setTransform (juce::AffineTransform().scaled (scaleX, scaleY));

    setBounds (0, 0, canvasWidth, panelHeight);
}

// The panel's own bounds never leave the canvas size, so a window that returns
// to exactly that size would not resize the panel and would leave the old scale.
void MainContentComponent::parentSizeChanged()
{
    resized();
}
