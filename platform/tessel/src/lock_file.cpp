#include "lock_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace tessel {

namespace {

constexpr size_t g_sz_maxPlainName = 96;
constexpr size_t g_sz_hashedPrefix = 48;

bool isSafe(char i_c) {
  return (i_c >= 'a' && i_c <= 'z') || (i_c >= 'A' && i_c <= 'Z') || (i_c >= '0' && i_c <= '9') ||
         i_c == '.' || i_c == '_' || i_c == '-';
}

uint64_t fnv1a(const std::string& i_text) {
  uint64_t l_hash = 1469598103934665603ull;
  for (unsigned char l_c : i_text) {
    l_hash ^= l_c;
    l_hash *= 1099511628211ull;
  }
  return l_hash;
}

// A shared folder (/run/lock, /tmp) may hold a folder planted by another user: accept only a
// real directory owned by us or root, or one with the sticky bit that protects our files.
bool usableSharedFolder(const char* i_path) {
  if (mkdir(i_path, 01777) == 0) chmod(i_path, 01777);  // umask must not narrow a shared folder
  struct stat l_st;
  if (lstat(i_path, &l_st) != 0 || !S_ISDIR(l_st.st_mode)) return false;
  if (l_st.st_uid != geteuid() && l_st.st_uid != 0 && !(l_st.st_mode & S_ISVTX)) return false;
  return access(i_path, W_OK | X_OK) == 0;
}

std::string lockFolder() {
  const char* l_env = getenv("DRAVIK_LOCK_DIR");
  if (l_env && *l_env) {
    mkdir(l_env, 0777);
    struct stat l_st;
    if (stat(l_env, &l_st) != 0 || !S_ISDIR(l_st.st_mode)) return "";
    return l_env;
  }
  for (const char* l_dir : {"/run/lock/dravik", "/tmp/dravik-locks"}) {
    if (usableSharedFolder(l_dir)) return l_dir;
  }
  return "";
}

}  // namespace

std::string lockFileName(const std::string& i_name) {
  bool l_plain = i_name.size() <= g_sz_maxPlainName;
  std::string l_file;
  for (char l_c : i_name) {
    if (l_file.size() < g_sz_hashedPrefix || l_plain) l_file += isSafe(l_c) ? l_c : '_';
    if (!isSafe(l_c)) l_plain = false;
  }
  if (!l_plain) {
    // '~' never appears in a plain name, so a hashed name cannot meet one.
    if (l_file.size() > g_sz_hashedPrefix) l_file.resize(g_sz_hashedPrefix);
    char l_hash[24];
    snprintf(l_hash, sizeof l_hash, "~%016llx", static_cast<unsigned long long>(fnv1a(i_name)));
    l_file += l_hash;
  }
  return l_file + ".lock";
}

std::string lockFilePath(const std::string& i_name) {
  const std::string l_folder = lockFolder();
  if (l_folder.empty()) return "";
  return l_folder + "/" + lockFileName(i_name);
}

int openLockFile(const std::string& i_path) {
  int l_fd = open(i_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (l_fd >= 0) {
    fchmod(l_fd, 0666);  // other users' processes share the lock
    return l_fd;
  }
  if (errno != EEXIST) return -1;
  l_fd = open(i_path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (l_fd < 0) return -1;
  struct stat l_st;
  if (fstat(l_fd, &l_st) != 0 || !S_ISREG(l_st.st_mode)) {
    close(l_fd);
    return -1;
  }
  return l_fd;
}

namespace {

int setLock(int i_fd, short i_type) {
  struct flock l_lock {};
  l_lock.l_type = i_type;
  l_lock.l_whence = SEEK_SET;
  l_lock.l_start = 0;
  l_lock.l_len = 0;
  return fcntl(i_fd, F_OFD_SETLK, &l_lock);
}

}  // namespace

LockResult tryLockFile(int i_fd) {
  if (setLock(i_fd, F_WRLCK) != 0) {
    return (errno == EAGAIN || errno == EACCES) ? LockResult::Busy : LockResult::Failed;
  }
  // An owner that released cleanly emptied the file; a mark left behind means it died.
  char l_mark[32];
  const bool l_abandoned = pread(i_fd, l_mark, sizeof l_mark, 0) > 0;
  // Fixed width, so that it covers any mark a dead owner left without a truncation.
  char l_pid[32];
  const int l_len = snprintf(l_pid, sizeof l_pid, "%20ld\n", static_cast<long>(getpid()));
  if (pwrite(i_fd, l_pid, static_cast<size_t>(l_len), 0) != l_len) {
    // The lock still excludes others; only the abandoned mark of a later crash is lost.
  }
  return l_abandoned ? LockResult::Abandoned : LockResult::Obtained;
}

void unlockFile(int i_fd, bool i_keepMark) {
  if (!i_keepMark && ftruncate(i_fd, 0) != 0) {
    // A stale mark makes the next owner see the mutex as abandoned, which it treats as obtained.
  }
  setLock(i_fd, F_UNLCK);
}

}  // namespace tessel
