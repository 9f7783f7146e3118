#include "MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace
{
    bool runUntil (const std::function<bool()>& condition, int timeoutMilliseconds, const char* whatNeverCame)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
            {
                ADD_FAILURE() << "the message loop ran for " << timeoutMilliseconds << " ms, and " << whatNeverCame;
                return false;
            }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }

        return true;
    }
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    return runUntil (condition, timeoutMilliseconds, "what the test waits for never came");
}

bool runMessageLoopUntilIdle (int timeoutMilliseconds)
{
    // Shared: a marker that runs only after a timeout must still find it.
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { reached->store (true); });

    return runUntil ([reached] { return reached->load(); }, timeoutMilliseconds,
                     "it never reached a message posted after the test's last step");
}
