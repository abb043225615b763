// Key wait on Windows. On the console, the first wait turns off line input, echo and
// processed input (so that Ctrl+C and Enter are keys like any other) and leaves every
// other bit of the input mode as found; the mode stays so until the program ends, when
// the mode found is put back, also on Ctrl+Break, a closed console window, log-off and
// shut-down. Console input events are taken from the queue only once their last code has
// been delivered: what the program does not take stays for whoever reads next. Elsewhere
// each wait is a one-byte read, so nothing is read ahead.

#include <stdio.h>
#include <windows.h>

#include "console.h"

namespace {

HANDLE input_handle() { return GetStdHandle(STD_INPUT_HANDLE); }

// The console input mode while the program waits, from the first wait until it ends.
class wait_mode {
 public:
  wait_mode() {
    if (!GetConsoleMode(input_handle(), &saved_mode)) return;
    SetConsoleCtrlHandler(restore_then_go_on, TRUE);
    DWORD waiting = saved_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                     ENABLE_PROCESSED_INPUT);
    if (SetConsoleMode(input_handle(), waiting)) InterlockedExchange(&changed, 1);
  }
  ~wait_mode() { restore_console(); }
  wait_mode(const wait_mode &) = delete;
  wait_mode &operator=(const wait_mode &) = delete;

 private:
  // Safe to run twice, and from the thread on which the console delivers its events.
  static void restore_console() {
    if (InterlockedExchange(&changed, 0) != 0) SetConsoleMode(input_handle(), saved_mode);
  }
  // Ctrl+Break, the window closed, log-off, shut-down: the mode is put back, then the next
  // handler (in the end the system's, which ends the process) takes the event.
  static BOOL WINAPI restore_then_go_on(DWORD) {
    restore_console();
    return FALSE;
  }

  static inline DWORD saved_mode = 0;
  static inline volatile LONG changed = 0;
};

// Keys that change what other keys give but are no key press of their own.
bool is_modifier(WORD virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

// The codes of one press of the key in `record`, as the PC console gives them: a character
// as its bytes in the console's input code page; a key without one (a function, cursor or
// editing key) as 0 and then its scan code. None for anything that is no key press.
int codes_of(const INPUT_RECORD &record, unsigned char codes[8]) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return 0;
  const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
  if (key.uChar.UnicodeChar != 0) {
    int count = WideCharToMultiByte(GetConsoleCP(), 0, &key.uChar.UnicodeChar, 1,
                                    reinterpret_cast<char *>(codes), 8, nullptr, nullptr);
    return count > 0 ? count : 0;
  }
  if (is_modifier(key.wVirtualKeyCode)) return 0;
  codes[0] = 0;
  codes[1] = static_cast<unsigned char>(key.wVirtualScanCode);
  return 2;
}

// How many codes of the event at the head of the console's queue have been delivered; the
// event is taken out once the last of them has.
unsigned long delivered_from_head = 0;

int read_console_code(HANDLE input) {
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!PeekConsoleInputW(input, &record, 1, &count)) return EOF;
    if (count == 0) {
      WaitForSingleObject(input, INFINITE);  // signalled once the queue holds an event
      continue;
    }
    unsigned char codes[8];
    int per_press = codes_of(record, codes);
    WORD repeats = record.EventType == KEY_EVENT ? record.Event.KeyEvent.wRepeatCount : 1;
    unsigned long total = static_cast<unsigned long>(per_press) * (repeats > 0 ? repeats : 1);
    int code = per_press > 0 ? codes[delivered_from_head % per_press] : EOF;
    if (per_press > 0) ++delivered_from_head;
    if (delivered_from_head >= total) {
      ReadConsoleInputW(input, &record, 1, &count);  // its last code delivered, or none
      delivered_from_head = 0;
    }
    if (code != EOF) return code;
  }
}

int read_file_code(HANDLE input) {
  unsigned char code;
  DWORD count = 0;
  if (!ReadFile(input, &code, 1, &count, nullptr) || count != 1) return EOF;  // the end
  return code;
}

}  // namespace

int getch() {
  HANDLE input = input_handle();
  DWORD mode;
  if (!GetConsoleMode(input, &mode)) return read_file_code(input);
  static wait_mode console_in_wait_mode;
  return read_console_code(input);
}
