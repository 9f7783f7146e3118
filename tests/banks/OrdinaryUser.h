#pragma once

#include "banks/BankLibrary.h"
#include "support/BoundedProcess.h"

#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks of permissions run their subject as an ordinary user: root, as which
// CI runs, ignores file modes. The subject is the file runner (runner/FileRunner.cpp),
// started as nobody when the tests run as root, and as the tests' own user otherwise.
namespace OrdinaryUser
{
    // What the runner writes as the settings file, with the input port it is given.
    inline SettingsRecord settingsRecord (const juce::String& inputName = "IN") { return { inputName, "OUT", 0, "/L" }; }

    // A folder of its own under /tmp that the ordinary user can reach: the
    // runner lies in it, and the test's files under work, which anyone may
    // write to.
    class SharedFolder
    {
    public:
        SharedFolder()
        {
            char name[] = "/tmp/velmora-shared-XXXXXX";

            if (mkdtemp (name) == nullptr)
                return;

            root = juce::File (name);
            chmod (name, 0755);
            work = folder ("work");
           #ifdef VELMORA_FILE_RUNNER
            const juce::File builtRunner (VELMORA_FILE_RUNNER);
            if (builtRunner.copyFileTo (runner()))
                chmod (runner().getFullPathName().toRawUTF8(), 0755);
           #endif
           #ifdef VELMORA_REFUSED_CALLS
            if (juce::File (VELMORA_REFUSED_CALLS).copyFileTo (refusedCalls()))
                chmod (refusedCalls().getFullPathName().toRawUTF8(), 0755);
           #endif
        }

        // Folders made read-only by a test are opened again first, so that
        // an ordinary user can remove them too.
        ~SharedFolder()
        {
            if (root == juce::File())
                return;

            std::error_code error;

            for (const auto& entry : std::filesystem::recursive_directory_iterator (root.getFullPathName().toStdString(), error))
                if (std::filesystem::is_directory (entry.symlink_status (error)))
                    std::filesystem::permissions (entry.path(), std::filesystem::perms::owner_all,
                                                  std::filesystem::perm_options::add, error);

            std::filesystem::remove_all (root.getFullPathName().toStdString(), error);
        }

        bool isReady() const
        {
            return work.isDirectory() && runner().existsAsFile() && (refused.isEmpty() || refusedCalls().existsAsFile());
        }

        // A folder under the root, made with its parents, that anyone may write to.
        juce::File folder (const juce::String& relativePath) const
        {
            const auto made = root.getChildFile (relativePath);

            if (made != root && ! made.isDirectory())
            {
                folder (made.getParentDirectory().getRelativePathFrom (root));
                made.createDirectory();
                chmod (made.getFullPathName().toRawUTF8(), 0777);
            }

            return made;
        }

        // A path under work, with its folder made.
        juce::File file (const juce::String& relativePath) const
        {
            const auto f = work.getChildFile (relativePath);
            folder (f.getParentDirectory().getRelativePathFrom (root));
            return f;
        }

        juce::File runner() const { return root.getChildFile ("file_runner"); }

        // The library that refuses the calls named in VELMORA_REFUSE (support/refusals),
        // here because an ordinary user cannot reach the build folder.
        juce::File refusedCalls() const { return root.getChildFile ("refused_calls.so"); }

        // Who runs the runner: an ordinary user (nobody when the tests run
        // as root, else the tests' own user), the same as a member of the
        // group "users", or the tests' own user, as which root stays root.
        enum class Saver { ordinaryUser, memberOfUsers, testUser };

        // The runner's exit status, or -1 when it did not run to its end.
        int run (const juce::StringArray& arguments, Saver saver = Saver::ordinaryUser) const
        {
            return start (arguments, saver)->finish();
        }

        // The runner, started, in a process group of its own.
        std::unique_ptr<BoundedProcess> start (const juce::StringArray& arguments, Saver saver = Saver::ordinaryUser) const
        {
            juce::StringArray command;

            // In place of a preload that the tests inherited, which names the
            // library in the build folder; and before setpriv, so that no
            // program runs as the ordinary user with that one.
            if (refused.isNotEmpty())
                command.addArray ({ "env", "LD_PRELOAD=" + refusedCalls().getFullPathName(), "VELMORA_REFUSE=" + refused });

            if (fileSizeLimit > 0)
                command.addArray ({ "prlimit", "--fsize=" + juce::String (fileSizeLimit) + (onlySoftFileSizeLimit ? ":unlimited" : "") });

            if (geteuid() == 0 && saver != Saver::testUser)
                command.addArray ({ "setpriv", "--reuid=nobody", "--regid=nogroup",
                                    saver == Saver::memberOfUsers ? "--groups=users" : "--clear-groups" });

            command.add (runner().getFullPathName());
            command.addArray (arguments);
            return std::make_unique<BoundedProcess> (command);
        }

        int saveBank (const juce::File& target, Saver saver = Saver::ordinaryUser) const
        {
            return run ({ "save-bank", target.getFullPathName() }, saver);
        }

        int writeSettings (const juce::File& folder, Saver saver = Saver::ordinaryUser) const
        {
            return run ({ "write-settings", folder.getFullPathName() }, saver);
        }

        // A runner that writes the settings with this input port, started.
        std::unique_ptr<BoundedProcess> startWritingSettings (const juce::File& folder, const juce::String& inputName) const
        {
            return start ({ "write-settings", folder.getFullPathName(), inputName }, Saver::testUser);
        }

        juce::File root, work;

        // The calls that the runner finds refused: those the tests themselves
        // run under, unless a test names others.
        juce::String refused = juce::SystemStats::getEnvironmentVariable ("VELMORA_REFUSE", {});

        // Adds to the calls that the runner finds refused.
        void refuse (const juce::String& calls)
        {
            if (calls.isNotEmpty())
                refused += (refused.isEmpty() ? "" : ",") + calls;
        }

        // The largest file, in bytes, that the runner may write (RLIMIT_FSIZE); 0: no limit.
        long fileSizeLimit = 0;

        // Only the soft limit is fileSizeLimit; the hard one, up to which the
        // runner could raise it, is unlimited.
        bool onlySoftFileSizeLimit = false;
    };
}
