#include <stdio.h>

#include "console.h"
#include "dos.h"

// On a device (the console), character input without echo (INT 21h function 07h): it
// waits and does not check for Ctrl+C. From a file, one byte read through the handle
// (3Fh): at the end of a redirected input 07h returns without storing any code, while a
// read tells the end by the count it returns.
int getch() {
  if (handle_is_device(0)) {
    registers r = {0x0700, 0, 0, 0};
    dos_call(r);
    return r.ax & 0xFF;
  }
  unsigned char code;
  registers r = {0x3F00, 0, 1, offset_of(&code)};
  if (dos_call(r) || r.ax != 1) return EOF;
  return code;
}
