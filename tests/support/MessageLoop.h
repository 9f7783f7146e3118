#pragma once

#include <functional>

// The one way the tests run the message loop; the test thread is the message
// thread. Neither waits for a fixed time, and neither hangs: when what it waits
// for does not come within the timeout, it fails the test and returns false,
// so that a test can stop there with ASSERT_TRUE.

// Runs the loop until the condition holds.
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 30000);

// Runs the loop until every message posted so far has been handled, and those
// that they posted in turn: messages are handled in the order they were
// posted, and JUCE's loop empties its queue before it returns.
bool runMessageLoopUntilIdle (int timeoutMilliseconds = 30000);
