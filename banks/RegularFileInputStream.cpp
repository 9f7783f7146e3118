#include "RegularFileInputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The type is taken from the open descriptor, so nothing can swap the file
// between a check and the open; O_NONBLOCK keeps the open of a pipe from
// waiting for a writer.
std::unique_ptr<juce::InputStream> RegularFileInputStream::open (const juce::File& file)
{
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return nullptr;

    struct stat status {};

    if (fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode)
        || fcntl (descriptor, F_SETFL, fcntl (descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
    {
        ::close (descriptor);
        return nullptr;
    }

    return std::unique_ptr<juce::InputStream> (new RegularFileInputStream (descriptor));
}

RegularFileInputStream::RegularFileInputStream (int openDescriptor) : descriptor (openDescriptor) {}

RegularFileInputStream::~RegularFileInputStream()
{
    ::close (descriptor);
}

juce::int64 RegularFileInputStream::getTotalLength()
{
    struct stat status {};
    return fstat (descriptor, &status) == 0 ? (juce::int64) status.st_size : -1;
}

bool RegularFileInputStream::isExhausted()
{
    return position >= getTotalLength();
}

// Goes on after a short read, so that one call gives all that the file holds
// up to the count asked for.
int RegularFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* destination = static_cast<char*> (destBuffer);
    int total = 0;

    while (total < maxBytesToRead)
    {
        const auto count = ::pread (descriptor, destination + total, (size_t) (maxBytesToRead - total), (off_t) position);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            break;

        total += (int) count;
        position += count;
    }

    return total;
}

juce::int64 RegularFileInputStream::getPosition()
{
    return position;
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0)
        return false;

    position = newPosition;
    return true;
}
