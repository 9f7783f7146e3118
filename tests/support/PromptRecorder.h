#pragma once

#include "banks/Prompts.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

// Stands in for the user in front of the program's boxes and dialogs while it
// lives: it records every message box and dismisses it at once, and answers
// each file dialog with the next queued file, or cancels it (an empty
// juce::File) when none is queued; a question to overwrite a file is answered
// with the next queued answer, or "Cancel" when none is queued. Installs itself
// on construction and hands the boxes back to the default handler, if any, on
// destruction. Message thread only.
class PromptRecorder : public Prompts::Handler
{
public:
    struct Message
    {
        juce::String title;
        juce::String text;
    };

    struct Dialog
    {
        juce::String title;
        juce::String pattern;
        bool forSaving = false;
    };

    PromptRecorder();
    ~PromptRecorder() override;

    // The answers to the next file dialogs, in order; each is used once.
    void queueFileToOpen (const juce::File& file);
    void queueFileToSave (const juce::File& file);
    void queueOverwriteAnswer (bool overwrite);

    // Runs while a box is "up", before it is dismissed: lets a test do what the
    // message thread could do during a real modal box.
    std::function<void (const Message&)> whileShowing;

    std::vector<Message> messages;
    std::vector<Dialog> dialogs;
    // The files that the program asked to overwrite, in order.
    std::vector<juce::File> overwriteQuestions;

    // Exactly one box was shown, and it had this title and text.
    testing::AssertionResult showedOnly (const juce::String& title, const juce::String& text) const;

    void showMessage (const juce::String& title, const juce::String& message) override;
    juce::File chooseFileToOpen (const juce::String& title, const juce::String& pattern) override;
    juce::File chooseFileToSave (const juce::String& title, const juce::String& pattern) override;
    bool confirmOverwrite (const juce::File& file) override;

private:
    static juce::File takeNext (std::deque<juce::File>& queue);

    std::deque<juce::File> filesToOpen;
    std::deque<juce::File> filesToSave;
    std::deque<bool> overwriteAnswers;
};
