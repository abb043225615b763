// Standard output on Windows: the device test and the write path, for the stream and the
// printf in platform/shared. The C runtime's own stream is not used: in text mode it turns
// line ends into CR LF, and a failed write at exit goes unreported. Here the bytes go to
// the standard output handle exactly as printf made them.

#include <windows.h>

#include "output_stream.h"

namespace {

// None at all when the process was started without a standard output.
HANDLE stdout_handle() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace

// The console, NUL and the serial ports are character devices; files and pipes are not.
bool stdout_is_device() {
  HANDLE handle = stdout_handle();
  return handle != nullptr && GetFileType(handle) == FILE_TYPE_CHAR;
}

// A full disk, a pipe whose reader has gone or no handle at all is a failure.
bool write_to_stdout(const char *text, size_t size) {
  HANDLE handle = stdout_handle();
  while (size > 0) {
    DWORD written = 0;
    if (handle == nullptr || !WriteFile(handle, text, size, &written, nullptr) || written == 0) {
      return false;
    }
    text += written;
    size -= written;
  }
  return true;
}
