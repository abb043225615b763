// Standard output on POSIX: how it is buffered, printf, the one write path, and the exit
// status that tells whether everything written arrived. The C library's own stream is not
// used: it drops data when a write fails for the moment (EAGAIN on a descriptor that some
// other process made non-blocking), and this stream has to wait such a write out.

#include <errno.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct output_stream {
  char buffer[512];
  size_t length;
  bool buffered;  // fully, in buffer; otherwise every printf call is one write
  bool failed;    // a write failed or was cut short; decides the exit status
};

output_stream out;

bool stdout_is_device() {
  struct stat status;
  return fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

// The descriptor's flags are shared with other processes and stay as they are: a
// non-blocking descriptor that is full is waited on until it takes data again.
bool wait_until_writable() {
  pollfd output = {STDOUT_FILENO, POLLOUT, 0};
  return poll(&output, 1, -1) >= 0 || errno == EINTR;
}

// Writes all of `text`, going on after interruptions, short writes and a full
// non-blocking descriptor; anything else is a failure, remembered in the stream.
void write_out(const char *text, size_t size) {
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
      out.failed = true;
      return;
    }
  }
}

void flush_buffer() {
  write_out(out.buffer, out.length);
  out.length = 0;
}

void put(const char *text, size_t size) {
  if (!out.buffered) {
    write_out(text, size);
    return;
  }
  while (size > 0) {
    size_t room = sizeof out.buffer - out.length;
    size_t part = size < room ? size : room;
    memcpy(out.buffer + out.length, text, part);
    out.length += part;
    text += part;
    size -= part;
    if (out.length == sizeof out.buffer) flush_buffer();
  }
}

// Registered before main runs, so it runs after every exit handler registered later (the
// terminal's restore among them), as the last step of the program.
void end_with_output_status() {
  flush_buffer();
  if (out.failed) _exit(1);
}

// Runs before main: the build links this object into every program, so nothing has to
// reference it for the constructor to be kept.
[[gnu::constructor]] void apply_stdout_rule() {
  out.buffered = !stdout_is_device();
  atexit(end_with_output_status);
}

}  // namespace

extern "C" int printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char local[256];
  char *text = local;
  va_list again;
  va_copy(again, args);
  int length = vsnprintf(local, sizeof local, format, args);
  if (length >= static_cast<int>(sizeof local)) {
    text = static_cast<char *>(malloc(length + 1));
    length = text != nullptr ? vsnprintf(text, length + 1, format, again) : -1;
  }
  va_end(again);
  va_end(args);
  if (length < 0) {
    if (text != local) free(text);
    return -1;
  }

  bool failed_before = out.failed;
  out.failed = false;
  put(text, length);
  int result = out.failed ? -1 : length;
  out.failed = out.failed || failed_before;
  if (text != local) free(text);
  return result;
}
