#include "console.h"
#include "dos.h"

// Character input without echo (INT 21h function 07h): it waits, honours a redirected
// standard input and does not check for Ctrl+C. At the end of a redirected input DOS
// returns without storing a code, so AL is cleared beforehand and that case reads as 0.
int getch() {
  registers r = {0x0700, 0, 0, 0};
  dos_call(r);
  return r.ax & 0xFF;
}
