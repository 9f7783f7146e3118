#include "PromptRecorder.h"

PromptRecorder::PromptRecorder()
{
    Prompts::setHandler (this);
}

PromptRecorder::~PromptRecorder()
{
    Prompts::setHandler (nullptr);
}

void PromptRecorder::queueFileToOpen (const juce::File& file)
{
    filesToOpen.push_back (file);
}

void PromptRecorder::queueFileToSave (const juce::File& file)
{
    filesToSave.push_back (file);
}

void PromptRecorder::queueOverwriteAnswer (bool overwrite)
{
    overwriteAnswers.push_back (overwrite);
}

void PromptRecorder::showMessage (const juce::String& title, const juce::String& text)
{
    const Message shown { title, text };
    messages.push_back (shown);

    if (whileShowing)
        whileShowing (shown);
}

juce::File PromptRecorder::chooseFileToOpen (const juce::String& title, const juce::String& pattern)
{
    dialogs.push_back ({ title, pattern, false });
    return takeNext (filesToOpen);
}

juce::File PromptRecorder::chooseFileToSave (const juce::String& title, const juce::String& pattern)
{
    dialogs.push_back ({ title, pattern, true });
    return takeNext (filesToSave);
}

bool PromptRecorder::confirmOverwrite (const juce::File& file)
{
    overwriteQuestions.push_back (file);

    if (overwriteAnswers.empty())
        return false;

    const auto answer = overwriteAnswers.front();
    overwriteAnswers.pop_front();
    return answer;
}

testing::AssertionResult PromptRecorder::showedOnly (const juce::String& title, const juce::String& text) const
{
    if (messages.size() == 1 && messages[0].title == title && messages[0].text == text)
        return testing::AssertionSuccess();

    auto failure = testing::AssertionFailure() << "expected the one box \"" << title.toStdString() << "\" / \""
                                               << text.toStdString() << "\", shown were " << messages.size() << ":";

    for (const auto& shown : messages)
        failure << " \"" << shown.title.toStdString() << "\" / \"" << shown.text.toStdString() << "\"";

    return failure;
}

juce::File PromptRecorder::takeNext (std::deque<juce::File>& queue)
{
    if (queue.empty())
        return {};

    auto file = queue.front();
    queue.pop_front();
    return file;
}
