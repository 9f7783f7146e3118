#include "widgets/TesselComboBox.h"
#include "widgets/WidgetStyle.h"

namespace
{
constexpr int patchesPerBank = 128;

// Length of a UTF-8 sequence from its lead byte, or 0 when the byte cannot start one.
int utf8SequenceLength (juce::uint8 lead)
{
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

// Decodes one well-formed UTF-8 sequence at bytes[start], or returns 0 when there is none
// (truncated, overlong, a surrogate or past U+10FFFF).
juce::juce_wchar decodeUtf8Sequence (const juce::uint8* bytes, int start, int end, int length)
{
    if (length == 0 || start + length > end)
        return 0;

    juce::juce_wchar code = bytes[start] & (0x7f >> length);

    for (int i = 1; i < length; ++i)
    {
        auto continuation = bytes[start + i];

        if ((continuation & 0xc0) != 0x80)
            return 0;

        code = (code << 6) | (continuation & 0x3f);
    }

    const juce::juce_wchar smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };

    if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;

    return code;
}
} // namespace

TesselComboBox::TesselComboBox()
{
    comboBox = std::make_unique<juce::ComboBox> ("new combo box");
    addAndMakeVisible (comboBox.get());
    WidgetStyle::configureDropDownList (*comboBox);
    comboBox->addListener (this);

    setSize (250, 24);
}

TesselComboBox::~TesselComboBox()
{
    comboBox.reset();
}

void TesselComboBox::paint (juce::Graphics&)
{
}

void TesselComboBox::resized()
{
    comboBox->setBounds (0, 0, 250, 24);
}

void TesselComboBox::comboBoxChanged (juce::ComboBox*)
{
}

// A name's bytes are UTF-8 data as stored. A byte that starts no well-formed sequence
// (such as a name saved from a Latin-1 character, which keeps its low eight bits) is read
// as that Latin-1 character, so malformed data never reaches juce::String.
juce::String TesselComboBox::patchNameText (const VelmoraPatch& patch)
{
    const auto* bytes = patch.name.data();
    int end = 0;

    while (end < (int) patch.name.size() && bytes[end] != 0)
        ++end;

    juce::String text;

    for (int i = 0; i < end;)
    {
        auto length = utf8SequenceLength (bytes[i]);

        if (auto code = decodeUtf8Sequence (bytes, i, end, length))
        {
            text += code;
            i += length;
        }
        else
        {
            text += (juce::juce_wchar) bytes[i];
            ++i;
        }
    }

    return text;
}

void TesselComboBox::LoadPatchList (const VelmoraBank* bank)
{
    auto selectedPosition = comboBox->getSelectedItemIndex();

    juce::StringArray texts;

    for (int n = 0; n < patchesPerBank; ++n)
        texts.add (juce::String (n).paddedLeft (' ', 3) + "  " + patchNameText (bank->patches[(size_t) n]));

    comboBox->clear (juce::dontSendNotification);
    comboBox->addItemList (texts, 1);

    // The list went through "nothing selected", so this is always a change and the owner
    // hears of every refill, even one that lands on the same patch.
    if (selectedPosition >= 0)
        comboBox->setSelectedItemIndex (selectedPosition, juce::sendNotificationAsync);
}
