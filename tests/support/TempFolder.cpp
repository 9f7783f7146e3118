#include "TempFolder.h"

#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
    juce::File makeUniqueFolder()
    {
        const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("velmora-test-XXXXXX").getFullPathName().toStdString();
        std::vector<char> path (pattern.begin(), pattern.end());
        path.push_back (0);

        if (mkdtemp (path.data()) == nullptr)
            throw std::runtime_error ("cannot make a temporary folder from " + pattern);

        // As open as a folder made by createDirectory, so that a check run as
        // another user can reach what a test puts here.
        chmod (path.data(), 0755);
        return juce::File (juce::String::fromUTF8 (path.data()));
    }
}

TempFolder::TempFolder() : folder (makeUniqueFolder())
{
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

juce::File TempFolder::file (const juce::String& relativePath) const
{
    auto f = folder.getChildFile (relativePath);
    f.getParentDirectory().createDirectory();
    return f;
}
