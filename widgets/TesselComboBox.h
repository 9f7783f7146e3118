#pragma once

#include "banks/BankLibrary.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// The patch list box: a 250 x 24 drop-down list that can fill itself from a bank.
class TesselComboBox : public juce::Component,
                       public juce::ComboBox::Listener
{
public:
    TesselComboBox();
    ~TesselComboBox() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;

    // Refills the 128 items from the bank, keeping the selected position.
    void LoadPatchList (const VelmoraBank* bank);

    // The text of a patch's name: its bytes up to the first zero, at most 16, read as UTF-8.
    static juce::String patchNameText (const VelmoraPatch& patch);

    std::unique_ptr<juce::ComboBox> comboBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TesselComboBox)
};
