// Standard output on Windows: how it is buffered, printf, the one write path, and the exit
// status that tells whether everything written arrived. The C runtime's own stream is not
// used: in text mode it turns line ends into CR LF and a failed write at exit goes
// unreported. Here the bytes go to the standard output handle exactly as printf made them.

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

namespace {

struct output_stream {
  char buffer[512];
  DWORD length;
  bool buffered;  // fully, in buffer; otherwise every printf call is one write
  bool failed;    // a write failed or was cut short; decides the exit status
};

output_stream out;

// None at all when the process was started without a standard output.
HANDLE stdout_handle() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// The console, NUL and the serial ports are character devices; files and pipes are not.
bool stdout_is_device() {
  HANDLE handle = stdout_handle();
  return handle != nullptr && GetFileType(handle) == FILE_TYPE_CHAR;
}

void write_out(const char *text, DWORD size) {
  HANDLE handle = stdout_handle();
  while (size > 0) {
    DWORD written = 0;
    if (handle == nullptr || !WriteFile(handle, text, size, &written, nullptr) || written == 0) {
      out.failed = true;  // a full disk, a pipe whose reader has gone, no handle at all
      return;
    }
    text += written;
    size -= written;
  }
}

void flush_buffer() {
  write_out(out.buffer, out.length);
  out.length = 0;
}

void put(const char *text, DWORD size) {
  if (!out.buffered) {
    write_out(text, size);
    return;
  }
  while (size > 0) {
    DWORD room = sizeof out.buffer - out.length;
    DWORD part = size < room ? size : room;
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
  if (out.failed) _exit(1);
}

// Runs before main: the build links this object into every program, so nothing has to
// reference it for the constructor to be kept.
[[gnu::constructor]] void apply_stdout_rule() {
  out.buffered = !stdout_is_device();
  atexit(end_with_output_status);
}

}  // namespace

// Formats with the C runtime that Windows ships (msvcrt's _vsnprintf, which needs the
// length counted first: it neither terminates nor tells the length of what it cuts).
extern "C" int printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = _vscprintf(format, args);
  char local[256];
  char *text = local;
  if (length >= static_cast<int>(sizeof local)) text = static_cast<char *>(malloc(length + 1));
  if (length >= 0 && text != nullptr) _vsnprintf(text, length + 1, format, again);
  va_end(again);
  va_end(args);
  if (length < 0 || text == nullptr) return -1;

  bool failed_before = out.failed;
  out.failed = false;
  put(text, length);
  int result = out.failed ? -1 : length;
  out.failed = out.failed || failed_before;
  if (text != local) free(text);
  return result;
}
