#include "output_stream.h"

#include <stdarg.h>
#include <stdio.h>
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

// Formats with the C library's vsnprintf (on Windows, mingw's, over msvcrt's _vsnprintf),
// which says how long the text is, so that a text longer than the local buffer is formatted
// again in one of its size. Unbuffered, the whole text goes out in one write.
extern "C" int printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  char local[256];
  char *text = local;
  int length = vsnprintf(local, sizeof local, format, args);
  if (length >= static_cast<int>(sizeof local)) {
    text = static_cast<char *>(malloc(length + 1));
    length = text != nullptr ? vsnprintf(text, length + 1, format, again) : -1;
  }
  va_end(again);
  va_end(args);
  int result = -1;
  if (length >= 0) {
    bool failed_before = out.failed;
    out.failed = false;
    put(text, length);
    result = out.failed ? -1 : length;
    out.failed = out.failed || failed_before;
  }
  if (text != local) free(text);
  return result;
}
