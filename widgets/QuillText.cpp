#include "widgets/QuillText.h"

QuillText::QuillText()
{
    textEditor = std::make_unique<juce::TextEditor> ("new text editor", (juce::juce_wchar) 0);
    addAndMakeVisible (textEditor.get());
    textEditor->setMultiLine (false);
    textEditor->setReturnKeyStartsNewLine (false);
    textEditor->setReadOnly (false);
    textEditor->setScrollbarsShown (false);
    textEditor->setCaretVisible (true);
    textEditor->setPopupMenuEnabled (false);

    setSize (200, 24);
}

QuillText::~QuillText()
{
    textEditor.reset();
}

void QuillText::paint (juce::Graphics&)
{
}

void QuillText::resized()
{
    textEditor->setBounds (0, 0, 200, 24);
}
