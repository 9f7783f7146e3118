/* Refuses, or fails part-way, the system calls named in VELMORA_REFUSE, so that
 * the tests can make a save take the paths that this machine's kernel and file
 * systems never make it take; or shows what a call left, at a moment that the
 * tests cannot reach from outside the saver. It is preloaded (LD_PRELOAD) into a
 * program started for the purpose, and every such call that program makes meets
 * it. The variable is a list, separated by commas, of:
 *   anonymous-files         opening a file without a name (O_TMPFILE) fails with
 *                           EOPNOTSUPP, as on a kernel or file system that has none
 *   anonymous-files-denied  the same fails with EACCES, as a security module may refuse it
 *   links-from-descriptors  linkat with AT_EMPTY_PATH fails with ENOENT, as it does
 *                           for a process without CAP_DAC_READ_SEARCH on older kernels
 *   reservations            fallocate fails with EOPNOTSUPP, as on ext3 or NFS
 *                           before 4.2, which cannot reserve room
 *   reservations-part-way   fallocate really reserves the first half of the range,
 *                           then fails with ENOSPC, as a disk that fills up meanwhile;
 *                           on a file system that reserves no room, it fails as that does
 *   short-writes=N          pwrite writes at most N bytes a call
 *   failed-write=N          the Nth pwrite of the process fails with ENOSPC
 *   failed-syncs            fsync fails with EIO
 *   failed-sync=N           the Nth fsync of the process fails with EIO
 *   slow-failed-syncs=MS    a failing fsync takes MS milliseconds first, as a dying disk does
 *   locks                   flock fails with ENOLCK, as on an NFS mount without its
 *                           lock service
 *   locks-unsupported       flock fails with EOPNOTSUPP, as a file system that keeps
 *                           no locks may answer
 *   announced-lock-waits    the first flock that finds the lock held is followed by the
 *                           line "waiting for the lock" on standard error, so that a
 *                           test can act while the saver waits
 *   paused-locks            before its first flock the process writes "paused: PID" on
 *                           standard error and waits for SIGUSR1, 60 s at most, so that a
 *                           test can act between the open and the lock, then let it go
 *                           on; the signal is blocked from the process's start, so it
 *                           stays pending when it comes before the wait has begun
 *   file-flags              the file-flags ioctls (FS_IOC_GETFLAGS, FS_IOC_SETFLAGS) fail
 *                           with EINVAL, as on NTFS through ntfs-3g
 *   failed-file-flags       the same fail with EIO, as on a failing disk
 *   attribute-lists         listing a file's extended attributes (flistxattr, listxattr,
 *                           llistxattr) fails with EOPNOTSUPP, as on a file system
 *                           without them
 *   failed-attribute-lists  the same fails with EIO, as on a failing disk
 *   oversized-attribute-lists
 *                           the same fails with E2BIG, as for a list longer than the
 *                           kernel hands out
 *   modes                   fchmod fails with ENOSYS, as on FAT through fusefat
 *   renames                 rename fails with EPERM, as a security module may refuse one
 *   hidden-targets          rename first moves an existing target aside, to its name with
 *                           ".hidden" added, as libfuse does with a target that is still
 *                           open, then fails with EPERM, as a full FAT folder refuses the
 *                           new name
 *   replaced-targets        the same, but another program's new empty file then takes
 *                           the target's name before the rename is refused
 *   listed-renames          each rename that is made is followed by a line on standard
 *                           error, "after the rename:" and the names then in the folder
 *                           renamed into, sorted: what the save leaves there while it
 *                           still runs
 *   statx-attributes        statx reports no file attributes (stx_attributes_mask is 0),
 *                           as older kernels and some file systems do
 * Only reservations are refused: punching holes is another use of fallocate.
 * It is built without sanitizers, since it is preloaded into programs built
 * without them as well (env, setpriv, unshare, sh). */

#define _GNU_SOURCE
#undef _FORTIFY_SOURCE

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

/* The next definition of the function after this library's: the C library's,
 * or a sanitizer's that calls on to it. */
#define CALL_NEXT(function, ...)                                                       \
    ({                                                                                 \
        static __typeof__ (&function) next;                                            \
        if (next == NULL)                                                              \
            next = (__typeof__ (&function)) dlsym (RTLD_NEXT, #function);             \
        next (__VA_ARGS__);                                                            \
    })

/* 0 when the entry is not listed, its number when it is listed with one, else 1. */
static long listed (const char* entry)
{
    const char* list = getenv ("VELMORA_REFUSE");
    const size_t length = strlen (entry);

    while (list != NULL && *list != '\0')
    {
        if (strncmp (list, entry, length) == 0)
        {
            if (list[length] == ',' || list[length] == '\0')
                return 1;

            if (list[length] == '=')
                return strtol (list + length + 1, NULL, 10);
        }

        list = strchr (list, ',');
        list = list != NULL ? list + 1 : NULL;
    }

    return 0;
}

static int refuse (int error)
{
    errno = error;
    return -1;
}

/* 0, or the error that opening with these flags fails with. */
static int refusalOfOpen (int flags)
{
    if ((flags & O_TMPFILE) != O_TMPFILE)
        return 0;

    if (listed ("anonymous-files"))
        return EOPNOTSUPP;

    return listed ("anonymous-files-denied") ? EACCES : 0;
}

/* The mode is there only when the flags ask for one. */
#define MODE_AFTER(flags)                                                              \
    mode_t mode = 0;                                                                   \
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)                    \
    {                                                                                  \
        va_list arguments;                                                             \
        va_start (arguments, flags);                                                   \
        mode = va_arg (arguments, mode_t);                                             \
        va_end (arguments);                                                            \
    }

int open (const char* path, int flags, ...)
{
    MODE_AFTER (flags)
    const int refusal = refusalOfOpen (flags);
    return refusal != 0 ? refuse (refusal) : CALL_NEXT (open, path, flags, mode);
}

int open64 (const char* path, int flags, ...)
{
    MODE_AFTER (flags)
    const int refusal = refusalOfOpen (flags);
    return refusal != 0 ? refuse (refusal) : CALL_NEXT (open64, path, flags, mode);
}

int openat (int folder, const char* path, int flags, ...)
{
    MODE_AFTER (flags)
    const int refusal = refusalOfOpen (flags);
    return refusal != 0 ? refuse (refusal) : CALL_NEXT (openat, folder, path, flags, mode);
}

int openat64 (int folder, const char* path, int flags, ...)
{
    MODE_AFTER (flags)
    const int refusal = refusalOfOpen (flags);
    return refusal != 0 ? refuse (refusal) : CALL_NEXT (openat64, folder, path, flags, mode);
}

int linkat (int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    if ((flags & AT_EMPTY_PATH) != 0 && listed ("links-from-descriptors"))
        return refuse (ENOENT);

    return CALL_NEXT (linkat, fromFolder, from, toFolder, to, flags);
}

/* 0, or the error a reservation of room fails with: EOPNOTSUPP at once, or
 * ENOSPC after the first half of the range was reserved. */
static int refusalOfReservation (int mode)
{
    if ((mode & ~FALLOC_FL_KEEP_SIZE) != 0)
        return 0;

    if (listed ("reservations"))
        return EOPNOTSUPP;

    return listed ("reservations-part-way") ? ENOSPC : 0;
}

int fallocate (int descriptor, int mode, off_t offset, off_t length)
{
    const int refusal = refusalOfReservation (mode);

    if (refusal == ENOSPC && CALL_NEXT (fallocate, descriptor, mode, offset, length / 2 + 1) != 0)
        return -1;

    return refusal != 0 ? refuse (refusal) : CALL_NEXT (fallocate, descriptor, mode, offset, length);
}

int fallocate64 (int descriptor, int mode, off64_t offset, off64_t length)
{
    const int refusal = refusalOfReservation (mode);

    if (refusal == ENOSPC && CALL_NEXT (fallocate64, descriptor, mode, offset, length / 2 + 1) != 0)
        return -1;

    return refusal != 0 ? refuse (refusal) : CALL_NEXT (fallocate64, descriptor, mode, offset, length);
}

static long writesMade;

/* 0, or the error this write fails with; cuts the count to the longest write. */
static int refusalOfWrite (size_t* count)
{
    const long longest = listed ("short-writes");

    if (longest > 0 && *count > (size_t) longest)
        *count = (size_t) longest;

    return __atomic_add_fetch (&writesMade, 1, __ATOMIC_RELAXED) == listed ("failed-write") ? ENOSPC : 0;
}

ssize_t pwrite (int descriptor, const void* data, size_t count, off_t offset)
{
    const int refusal = refusalOfWrite (&count);
    return refusal != 0 ? refuse (refusal) : CALL_NEXT (pwrite, descriptor, data, count, offset);
}

ssize_t pwrite64 (int descriptor, const void* data, size_t count, off64_t offset)
{
    const int refusal = refusalOfWrite (&count);
    return refusal != 0 ? refuse (refusal) : CALL_NEXT (pwrite64, descriptor, data, count, offset);
}

static long syncsMade;

static void sleepMilliseconds (long milliseconds)
{
    struct timespec duration = { milliseconds / 1000, (milliseconds % 1000) * 1000000 };

    while (nanosleep (&duration, &duration) != 0 && errno == EINTR)
        ;
}

int fsync (int descriptor)
{
    const long sync = __atomic_add_fetch (&syncsMade, 1, __ATOMIC_RELAXED);

    if (! listed ("failed-syncs") && sync != listed ("failed-sync"))
        return CALL_NEXT (fsync, descriptor);

    sleepMilliseconds (listed ("slow-failed-syncs"));
    return refuse (EIO);
}

static sigset_t wakeUpSignal (void)
{
    sigset_t wakeUp;
    sigemptyset (&wakeUp);
    sigaddset (&wakeUp, SIGUSR1);
    return wakeUp;
}

/* Blocked before any thread starts, so that every thread inherits the block
 * and the signal cannot go to one that would let it end the process. */
__attribute__ ((constructor)) static void blockWakeUpSignal (void)
{
    if (! listed ("paused-locks"))
        return;

    const sigset_t wakeUp = wakeUpSignal();
    sigprocmask (SIG_BLOCK, &wakeUp, NULL);
}

static void pauseUntilWokenUp (void)
{
    const sigset_t wakeUp = wakeUpSignal();
    const struct timespec limit = { 60, 0 };
    fprintf (stderr, "paused: %d\n", (int) getpid());
    fflush (stderr);

    while (sigtimedwait (&wakeUp, NULL, &limit) < 0 && errno == EINTR)
        ;
}

static int locksTried, lockWaitAnnounced;

int flock (int descriptor, int operation)
{
    if (listed ("locks"))
        return refuse (ENOLCK);

    if (listed ("locks-unsupported"))
        return refuse (EOPNOTSUPP);

    if (__atomic_fetch_add (&locksTried, 1, __ATOMIC_RELAXED) == 0 && listed ("paused-locks"))
        pauseUntilWokenUp();

    const int result = CALL_NEXT (flock, descriptor, operation);
    const int error = errno;

    if (result != 0 && error == EWOULDBLOCK && listed ("announced-lock-waits")
        && __atomic_exchange_n (&lockWaitAnnounced, 1, __ATOMIC_RELAXED) == 0)
    {
        fprintf (stderr, "waiting for the lock\n");
        fflush (stderr);
    }

    errno = error;
    return result;
}

int ioctl (int descriptor, unsigned long request, ...)
{
    va_list arguments;
    va_start (arguments, request);
    void* argument = va_arg (arguments, void*);
    va_end (arguments);

    if (request == FS_IOC_GETFLAGS || request == FS_IOC_SETFLAGS)
    {
        if (listed ("file-flags"))
            return refuse (EINVAL);

        if (listed ("failed-file-flags"))
            return refuse (EIO);
    }

    return CALL_NEXT (ioctl, descriptor, request, argument);
}

int fchmod (int descriptor, mode_t mode)
{
    return listed ("modes") ? refuse (ENOSYS) : CALL_NEXT (fchmod, descriptor, mode);
}

/* 0, or the error that listing a file's extended attributes fails with. */
static int refusalOfAttributeList (void)
{
    if (listed ("failed-attribute-lists"))
        return EIO;

    if (listed ("oversized-attribute-lists"))
        return E2BIG;

    return listed ("attribute-lists") ? EOPNOTSUPP : 0;
}

ssize_t flistxattr (int descriptor, char* names, size_t size)
{
    const int refusal = refusalOfAttributeList();
    return refusal != 0 ? refuse (refusal) : CALL_NEXT (flistxattr, descriptor, names, size);
}

ssize_t listxattr (const char* path, char* names, size_t size)
{
    const int refusal = refusalOfAttributeList();
    return refusal != 0 ? refuse (refusal) : CALL_NEXT (listxattr, path, names, size);
}

ssize_t llistxattr (const char* path, char* names, size_t size)
{
    const int refusal = refusalOfAttributeList();
    return refusal != 0 ? refuse (refusal) : CALL_NEXT (llistxattr, path, names, size);
}

/* Moves the target, if there is one, aside within its folder, then refuses the rename. */
static int hideTargetAndRefuse (int folder, const char* to, int replaced)
{
    const size_t length = strlen (to);
    char* hidden = malloc (length + sizeof (".hidden"));

    if (hidden != NULL)
    {
        memcpy (hidden, to, length);
        memcpy (hidden + length, ".hidden", sizeof (".hidden"));

        if (CALL_NEXT (renameat, folder, to, folder, hidden) == 0 && replaced)
        {
            const int other = CALL_NEXT (openat, folder, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

            if (other >= 0)
                close (other);
        }

        free (hidden);
    }

    return refuse (EPERM);
}

static int compareNames (const void* first, const void* second)
{
    return strcmp (*(char* const*) first, *(char* const*) second);
}

/* The folder that holds the path's last name, the path being taken from the folder given. */
static int openFolderOf (int folder, const char* path)
{
    const char* slash = strrchr (path, '/');

    if (slash == NULL)
        return openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    char* folderPath = slash == path ? strdup ("/") : strndup (path, (size_t) (slash - path));

    if (folderPath == NULL)
        return -1;

    const int descriptor = openat (folder, folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    free (folderPath);
    return descriptor;
}

static void listFolderOf (int folder, const char* path)
{
    enum { mostNames = 256 };
    char* names[mostNames];
    size_t count = 0;
    const int descriptor = openFolderOf (folder, path);
    DIR* entries = descriptor >= 0 ? fdopendir (descriptor) : NULL;

    if (entries == NULL)
    {
        if (descriptor >= 0)
            close (descriptor);

        return;
    }

    for (struct dirent* entry; count < mostNames && (entry = readdir (entries)) != NULL;)
        if (strcmp (entry->d_name, ".") != 0 && strcmp (entry->d_name, "..") != 0)
            names[count++] = strdup (entry->d_name);

    closedir (entries);
    qsort (names, count, sizeof (names[0]), compareNames);
    fprintf (stderr, "after the rename:");

    for (size_t n = 0; n < count; ++n)
    {
        fprintf (stderr, " %s", names[n] != NULL ? names[n] : "?");
        free (names[n]);
    }

    fprintf (stderr, "\n");
    fflush (stderr);
}

/* What a rename to this target gives, made by the call given or refused. */
#define RENAME(folder, to, makeRename)                                                 \
    ({                                                                                 \
        int result;                                                                    \
        if (listed ("renames"))                                                        \
            result = refuse (EPERM);                                                   \
        else if (listed ("hidden-targets") || listed ("replaced-targets"))             \
            result = hideTargetAndRefuse (folder, to, listed ("replaced-targets") != 0); \
        else if ((result = (makeRename)) == 0 && listed ("listed-renames"))            \
            listFolderOf (folder, to);                                                 \
        result;                                                                        \
    })

int rename (const char* from, const char* to)
{
    return RENAME (AT_FDCWD, to, CALL_NEXT (rename, from, to));
}

int renameat (int fromFolder, const char* from, int toFolder, const char* to)
{
    return RENAME (toFolder, to, CALL_NEXT (renameat, fromFolder, from, toFolder, to));
}

int renameat2 (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    return RENAME (toFolder, to, CALL_NEXT (renameat2, fromFolder, from, toFolder, to, flags));
}

int statx (int folder, const char* path, int flags, unsigned int mask, struct statx* status)
{
    const int result = CALL_NEXT (statx, folder, path, flags, mask, status);

    if (result == 0 && listed ("statx-attributes"))
    {
        status->stx_attributes = 0;
        status->stx_attributes_mask = 0;
    }

    return result;
}
