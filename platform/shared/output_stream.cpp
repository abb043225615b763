#include "output_stream.h"

#include <stdlib.h>
#include <string.h>

namespace {

struct stream_state {
  char buffer[512];
  size_t length;
  bool buffered;
  bool failed;  // a write failed or was cut short; decides the exit status
};

stream_state out;

void write_out(const char *text, size_t size) {
  if (size > 0 && !write_to_stdout(text, size)) out.failed = true;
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
// console's restore among them), as the last step of the program.
void end_with_output_status() {
  flush_buffer();
  if (out.failed) _Exit(1);
}

// Runs before main: the build links this object into every program, so nothing has to
// reference it for the constructor to be kept.
[[gnu::constructor]] void apply_stdout_rule() {
  out.buffered = !stdout_is_device();
  atexit(end_with_output_status);
}

}  // namespace

int put_formatted(const char *text, size_t length) {
  bool failed_before = out.failed;
  out.failed = false;
  put(text, length);
  int result = out.failed ? -1 : static_cast<int>(length);
  out.failed = out.failed || failed_before;
  return result;
}
