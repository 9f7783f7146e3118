#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

// Every entry under a folder as it stands, links not followed: its kind, its
// permission bits and, for a regular file, its length and a digest of its
// bytes; for a link, where it points. Two snapshots differ when anything
// under the folder was touched.
inline std::string describeEntry (const std::filesystem::path& path, const std::filesystem::file_status& status)
{
    namespace fs = std::filesystem;
    std::ostringstream description;
    description << std::oct << (int) status.permissions() << std::dec;

    if (fs::is_symlink (status))
    {
        description << " link to " << fs::read_symlink (path).string();
    }
    else if (fs::is_regular_file (status))
    {
        std::ifstream in (path, std::ios::binary);
        const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        description << " file of " << bytes.size() << " bytes #" << std::hash<std::string>() (bytes);
    }
    else
    {
        description << " kind " << (int) status.type();
    }

    return description.str();
}

inline void addEntries (const std::filesystem::path& folder, const std::string& prefix,
                        std::map<std::string, std::string>& entries)
{
    for (const auto& entry : std::filesystem::directory_iterator (folder))
    {
        const auto status = std::filesystem::symlink_status (entry.path());
        const auto name = prefix + entry.path().filename().string();
        entries[name] = describeEntry (entry.path(), status);

        if (std::filesystem::is_directory (status))
            addEntries (entry.path(), name + "/", entries);
    }
}

inline std::map<std::string, std::string> snapshotOf (const juce::File& folder)
{
    std::map<std::string, std::string> entries;
    addEntries (folder.getFullPathName().toStdString(), {}, entries);
    return entries;
}
