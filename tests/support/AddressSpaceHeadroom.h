#pragma once

#include <juce_core/juce_core.h>

#include <sys/resource.h>
#include <unistd.h>

// No gtest here: the bank tests' file runner uses it too.

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define VELMORA_SANITIZED 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define VELMORA_SANITIZED 1
 #endif
#endif

// Allocations of more than this many bytes beyond what the process holds fail
// while it lives. Sanitizers reserve address space of their own, so under them
// it limits nothing.
class AddressSpaceHeadroom
{
public:
    explicit AddressSpaceHeadroom (rlim_t extraBytes)
    {
       #if ! defined (VELMORA_SANITIZED)
        getrlimit (RLIMIT_AS, &saved);
        const auto statm = juce::File ("/proc/self/statm").loadFileAsString();
        const auto pageSize = (rlim_t) sysconf (_SC_PAGESIZE);
        rlimit limited = saved;
        limited.rlim_cur = (rlim_t) statm.getLargeIntValue() * pageSize + extraBytes;
        active = setrlimit (RLIMIT_AS, &limited) == 0;
       #else
        juce::ignoreUnused (extraBytes);
       #endif
    }

    ~AddressSpaceHeadroom()
    {
        if (active)
            setrlimit (RLIMIT_AS, &saved);
    }

private:
    rlimit saved {};
    bool active = false;
};
