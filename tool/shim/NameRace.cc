// Test support, preloaded into corvel (LD_PRELOAD): plays the other
// process that changes the output file's folder while corvel runs, and
// the file system that refuses some ways of renaming.
//
//   CORVEL_RACE_NAME   the name to plant something under, as corvel names it
//   CORVEL_RACE_WHEN   "look": once opening that name found nothing there;
//                      "commit": just before the name is given to a file
//   CORVEL_RACE_LINK   plant a symbolic link with this text (else a file
//                      holding "planted\n")
//   CORVEL_RACE_OWNER  the user id that the planted thing is given
//   CORVEL_REFUSE      calls refused with an error number: "rename=16,link=1"
//
// It uses the C library alone, so that it fits any corvel.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

bool planted = false;

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using Open = int (*)(const char*, int, ...);

bool isRaceName(const char* path) {
  const char* name = getenv("CORVEL_RACE_NAME");
  return name && path && strcmp(name, path) == 0;
}

bool raceWhen(const char* when) {
  const char* w = getenv("CORVEL_RACE_WHEN");
  return w && strcmp(w, when) == 0;
}

void plant() {
  if (planted) return;
  planted = true;
  const char* name = getenv("CORVEL_RACE_NAME");
  const char* link = getenv("CORVEL_RACE_LINK");
  if (link) {
    if (symlink(link, name) != 0) _exit(90);
  } else {
    int fd = next<Open>("open")(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || write(fd, "planted\n", 8) != 8) _exit(92);
    close(fd);
  }
  if (const char* owner = getenv("CORVEL_RACE_OWNER")) {
    uid_t uid = static_cast<uid_t>(atol(owner));
    if (lchown(name, uid, uid) != 0) _exit(91);
  }
}

// The error that the call `call` is refused with, else 0.
int refusal(const char* call) {
  const char* list = getenv("CORVEL_REFUSE");
  size_t len = strlen(call);
  for (const char* at = list; at && *at;) {
    if (strncmp(at, call, len) == 0 && at[len] == '=') return atoi(at + len + 1);
    at = strchr(at, ',');
    if (at) ++at;
  }
  return 0;
}

int openWith(const char* real, const char* path, int flags, mode_t mode) {
  if ((flags & O_EXCL) && isRaceName(path) && raceWhen("commit")) plant();
  int fd = next<Open>(real)(path, flags, mode);
  if (fd < 0 && errno == ENOENT && isRaceName(path) && raceWhen("look") && !planted) {
    plant();
    errno = ENOENT;
  }
  return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
  va_end(ap);
  return openWith("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
  va_end(ap);
  return openWith("open64", path, flags, mode);
}

int rename(const char* from, const char* to) {
  if (isRaceName(to) && raceWhen("commit")) plant();
  if (int err = refusal("rename")) {
    errno = err;
    return -1;
  }
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  if (isRaceName(to) && raceWhen("commit")) plant();
  if (int err = refusal("renameat2")) {
    errno = err;
    return -1;
  }
  return next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  if (isRaceName(to) && raceWhen("commit")) plant();
  if (int err = refusal("link")) {
    errno = err;
    return -1;
  }
  return next<int (*)(const char*, const char*)>("link")(from, to);
}

}  // extern "C"
