#pragma once

#include <string>

// What a file carries besides its bytes, mode and owner, taken over by a file
// that is to take its place. Both work on open descriptors, so that no other
// file can be swapped in under a name meanwhile.
namespace FileAttributes
{
    // Gives the destination exactly the source's extended attributes (an ACL
    // is one): copies each and removes any the destination has on its own,
    // such as an ACL inherited from its folder. False when any step is
    // refused, a listed attribute this process may not read or set among
    // them, and when either file's attributes cannot be listed for any reason
    // but that the file system keeps none.
    bool copyExtendedAttributes (int sourceDescriptor, int destinationDescriptor);

    // Gives the destination the source's inode flags (no-dump, no-atime, ...)
    // and checks that it has them. A file system that keeps no flags gives
    // none; false when either file's flags cannot be read for another reason.
    bool copyInodeFlags (int sourceDescriptor, int destinationDescriptor);

    // Whether names may only be added to the folder, never taken away or
    // replaced (chattr +a). False where it cannot be told.
    bool isAppendOnlyFolder (const std::string& folder);
}
