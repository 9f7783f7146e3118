#pragma once

#include "BankLibrary.h"

#include <juce_events/juce_events.h>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// Carries what the parser found from the MIDI input thread to the message
// thread, in arrival order. The input thread only ever takes the lock for the
// moment of an append, so it can never end up waiting for the message thread
// (which would deadlock against the framework's MIDI-callback lock).
class EffectHandOver : private juce::AsyncUpdater
{
public:
    struct Effect
    {
        enum class Kind { store, reply, endOfMessage };

        Kind kind = Kind::endOfMessage;

        // store
        int patchNumber = 0;
        VelmoraPatch patch {};

        // reply
        int channel = 0, bank = 0, sensing = 0, aftertouch = 0, clock = 0;

        // end of message
        bool stored = false;
    };

    // applyEffect runs on the message thread, once for each effect, in order.
    explicit EffectHandOver (std::function<void (const Effect&)> applyEffect);
    ~EffectHandOver() override;

    // Any thread. Ignored once discardAll has been called.
    void append (Effect effect);

    // Message thread: drops what has not been applied; nothing is applied afterwards.
    void discardAll();

private:
    void handleAsyncUpdate() override;
    std::optional<Effect> takeNext();
    bool hasMore();

    std::function<void (const Effect&)> applyEffect;
    std::mutex entriesLock;
    std::deque<Effect> entries;
    bool discarded = false;
};
