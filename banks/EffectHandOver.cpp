#include "EffectHandOver.h"

EffectHandOver::EffectHandOver (std::function<void (const Effect&)> applyEffectToUse)
    : applyEffect (std::move (applyEffectToUse))
{
}

EffectHandOver::~EffectHandOver()
{
    discardAll();
}

void EffectHandOver::append (Effect effect)
{
    {
        const std::lock_guard<std::mutex> guard (entriesLock);

        if (discarded)
            return;

        entries.push_back (std::move (effect));
    }

    triggerAsyncUpdate();
}

void EffectHandOver::discardAll()
{
    {
        const std::lock_guard<std::mutex> guard (entriesLock);
        discarded = true;
        entries.clear();
    }

    cancelPendingUpdate();
}

// One entry at a time: an effect may run a modal loop (a listener showing a
// box), which dispatches this again; taking entries singly keeps them in order
// even then. Re-posting before each effect keeps the queue moving while such a
// loop is up instead of leaving the rest until it ends.
void EffectHandOver::handleAsyncUpdate()
{
    while (auto effect = takeNext())
    {
        if (hasMore())
            triggerAsyncUpdate();

        applyEffect (*effect);
    }
}

std::optional<EffectHandOver::Effect> EffectHandOver::takeNext()
{
    const std::lock_guard<std::mutex> guard (entriesLock);

    if (entries.empty())
        return std::nullopt;

    auto effect = std::move (entries.front());
    entries.pop_front();
    return effect;
}

bool EffectHandOver::hasMore()
{
    const std::lock_guard<std::mutex> guard (entriesLock);
    return ! entries.empty();
}
