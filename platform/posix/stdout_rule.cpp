// Start-up and end of a program on POSIX: how standard output is buffered, and the exit
// status that tells whether everything written to it arrived.

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char stdout_buffer[512];

bool stdout_is_device() {
  struct stat status;
  return fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

// atexit handlers run before the C library's own flush, so the flush here is the one that
// writes buffered output, and its result is still ours to report. A write that failed
// earlier, while printf ran on a device, is remembered in the stream's error flag.
void end_with_output_status() {
  if (fflush(stdout) != 0 || ferror(stdout)) _exit(1);
}

// Runs before main: the build links this object into every program, so nothing has to
// reference it for the constructor to be kept.
[[gnu::constructor]] void apply_stdout_rule() {
  if (stdout_is_device()) {
    setvbuf(stdout, nullptr, _IONBF, 0);
  } else {
    setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
  }
  atexit(end_with_output_status);
}

}  // namespace
