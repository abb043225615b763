// Standard output on POSIX: the device test and the write path, for the stream and the
// printf in platform/shared. The C library's own stream is not used: it drops data when a
// write fails for the moment (EAGAIN on a descriptor that some other process made
// non-blocking), and this write path waits such a write out.

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output_stream.h"

namespace {

// The descriptor's flags are shared with other processes and stay as they are: a
// non-blocking descriptor that is full is waited on until it takes data again.
bool wait_until_writable() {
  pollfd output = {STDOUT_FILENO, POLLOUT, 0};
  return poll(&output, 1, -1) >= 0 || errno == EINTR;
}

}  // namespace

bool stdout_is_device() {
  struct stat status;
  return fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

// Goes on after interruptions, short writes and a full non-blocking descriptor; anything
// else is a failure.
bool write_to_stdout(const char *text, size_t size) {
  while (size > 0) {
    ssize_t written = write(STDOUT_FILENO, text, size);
    if (written > 0) {
      text += written;
      size -= written;
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_writable()) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}
