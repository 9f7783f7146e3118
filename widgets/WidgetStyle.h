#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// The settings that the panel's widgets share, kept in one place so that every list
// and every caption of the panel looks and behaves alike.
namespace WidgetStyle
{
// A fixed list: not editable, text on the left, blank while nothing is chosen.
void configureDropDownList (juce::ComboBox& list);

// A caption that reads "label text" until its owner names it: centred white text on
// no background, never editable.
std::unique_ptr<juce::Label> makeCaption (const juce::Font& font);
}
