// Cross-process side of a named mutex: an open-file-description lock on a file of the lock
// folder, held while a thread of this process owns the mutex. The kernel drops it when the
// owning process dies, which a waiter then sees as an abandoned mutex.
#pragma once

#include <string>

namespace tessel {

// "<lock folder>/<file name for i_name>.lock", or "" when no lock folder can be made.
// The file name never leaves the folder: unsafe characters are mapped and such names, like
// over-long ones, carry a hash of the whole name so that distinct names stay distinct.
std::string lockFilePath(const std::string& i_name);
std::string lockFileName(const std::string& i_name);

// Opens (creating, mode 0666) the lock file; -1 on failure.
int openLockFile(const std::string& i_path);

enum class LockResult { Obtained, Abandoned, Busy, Failed };
// Non-blocking attempt; on success records this process as the owner in the file.
LockResult tryLockFile(int i_fd);
// i_keepMark leaves this process's mark, so that the next owner sees an abandoned mutex.
void unlockFile(int i_fd, bool i_keepMark = false);

}  // namespace tessel
