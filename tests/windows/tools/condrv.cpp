// Console driver: shares its console with a program, puts key and other input events in
// the console's queue, and records what the program shows at each of its waits.
//
//   condrv REPORT PROGRAM STEP...
//
// Steps before "start" are written before PROGRAM starts (keys typed ahead); the others
// after it, in order:
//   start                      start PROGRAM on this console
//   key:VK:SCAN:CHAR:STATE     a key pressed and released (two events); numbers in hex
//   down:VK:SCAN:CHAR:STATE:N  a key-down event alone, with repeat count N
//   up:VK:SCAN:CHAR:STATE      a key-up event alone
//   focus, mouse, menu, size   one event of that kind
//   wait                       wait until PROGRAM waits for a key, or has ended, and record
//                              the screen, the input mode and whether it still runs
//   shown:N                    wait until PROGRAM has written N characters, and go on at once
//   cp:CODEPAGE                the console's input code page, in hex
// At the end it waits for PROGRAM to end and records its exit code, the screen, the input
// mode and every event still queued. REPORT receives one line per record:
//   wait N running=0|1 mode=wait|found|HEX cursor=DX,DY text=TEXT
//   end exit=CODE mode=... cursor=DX,DY text=TEXT queued=EVENT,...
// where the mode is "found" when it is the one the console had when the driver started and
// "wait" when it is that one without line input, echo and processed input; the cursor is
// counted from where it stood at the start, and TEXT is what its row holds from there.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD wait_bits = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
constexpr DWORD step_limit_ms = 5000;
// How long the screen and the queue must stay as they are before a program counts as
// waiting.
constexpr DWORD settle_ms = 150;

HANDLE console_input, console_output;
DWORD found_mode;
COORD start_cursor;
PROCESS_INFORMATION child = {};
std::string report;

COORD cursor() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(console_output, &info);
  return info.dwCursorPosition;
}

// What the start row holds from the start column on, without trailing blanks.
std::string start_row_text() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(console_output, &info);
  int width = info.dwSize.X - start_cursor.X;
  std::string text(width > 0 ? width : 0, ' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterA(console_output, text.data(), text.size(), start_cursor, &read);
  text.resize(read);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

DWORD input_mode() {
  DWORD mode = 0;
  GetConsoleMode(console_input, &mode);
  return mode;
}

std::string mode_name(DWORD mode) {
  if (mode == found_mode) return "found";
  if (mode == (found_mode & ~wait_bits)) return "wait";
  char hex[16];
  snprintf(hex, sizeof hex, "%lx", mode);
  return hex;
}

bool running() { return WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT; }

DWORD queued_count() {
  DWORD count = 0;
  GetNumberOfConsoleInputEvents(console_input, &count);
  return count;
}

std::string screen_record() {
  COORD now = cursor();
  return "mode=" + mode_name(input_mode()) + " cursor=" + std::to_string(now.X - start_cursor.X) +
         "," + std::to_string(now.Y - start_cursor.Y) + " text=" + start_row_text();
}

// A program waits for a key once it has the console in the wait mode, has taken every
// event it was given, and nothing changes for a while; or it has ended.
void wait_for_key_wait(int number) {
  DWORD start = GetTickCount();
  DWORD stable_since = start;
  std::string last;
  while (running() && GetTickCount() - start < step_limit_ms) {
    std::string now = screen_record() + " queued=" + std::to_string(queued_count());
    bool waiting = (input_mode() & wait_bits) == 0 && queued_count() == 0;
    if (now != last || !waiting) {
      last = now;
      stable_since = GetTickCount();
    } else if (GetTickCount() - stable_since >= settle_ms) {
      break;
    }
    Sleep(5);
  }
  report += "wait " + std::to_string(number) + " running=" + (running() ? "1" : "0") + " " +
            screen_record() + "\n";
}

void wait_until_shown(int count) {
  DWORD start = GetTickCount();
  while (cursor().X - start_cursor.X < count && GetTickCount() - start < step_limit_ms) Sleep(1);
}

std::vector<unsigned long> fields(const char *text) {
  std::vector<unsigned long> values;
  for (const char *p = strchr(text, ':'); p != nullptr; p = strchr(p + 1, ':')) {
    values.push_back(strtoul(p + 1, nullptr, 16));
  }
  return values;
}

INPUT_RECORD key_event(const std::vector<unsigned long> &f, bool down, WORD repeats = 1) {
  INPUT_RECORD record = {};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD &key = record.Event.KeyEvent;
  key.bKeyDown = down;
  key.wRepeatCount = repeats;
  key.wVirtualKeyCode = f.size() > 0 ? f[0] : 0;
  key.wVirtualScanCode = f.size() > 1 ? f[1] : 0;
  key.uChar.UnicodeChar = f.size() > 2 ? f[2] : 0;
  key.dwControlKeyState = f.size() > 3 ? f[3] : 0;
  return record;
}

std::vector<INPUT_RECORD> events_of(const char *step) {
  std::vector<unsigned long> f = fields(step);
  INPUT_RECORD other = {};
  if (strncmp(step, "key:", 4) == 0) return {key_event(f, true), key_event(f, false)};
  if (strncmp(step, "down:", 5) == 0) return {key_event(f, true, f.size() > 4 ? f[4] : 1)};
  if (strncmp(step, "up:", 3) == 0) return {key_event(f, false)};
  if (strcmp(step, "focus") == 0) {
    other.EventType = FOCUS_EVENT;
    other.Event.FocusEvent.bSetFocus = TRUE;
  } else if (strcmp(step, "mouse") == 0) {
    other.EventType = MOUSE_EVENT;
    other.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
  } else if (strcmp(step, "menu") == 0) {
    other.EventType = MENU_EVENT;
  } else if (strcmp(step, "size") == 0) {
    other.EventType = WINDOW_BUFFER_SIZE_EVENT;
    other.Event.WindowBufferSizeEvent.dwSize = {80, 25};
  } else {
    return {};
  }
  return {other};
}

std::string event_name(const INPUT_RECORD &record) {
  switch (record.EventType) {
    case KEY_EVENT: {
      const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
      char text[64];
      snprintf(text, sizeof text, "%s:%x:%x:%x", key.bKeyDown ? "down" : "up", key.wVirtualKeyCode,
               key.wVirtualScanCode, key.uChar.UnicodeChar);
      std::string name = text;
      if (key.wRepeatCount > 1) name += "x" + std::to_string(key.wRepeatCount);
      return name;
    }
    case FOCUS_EVENT:
      return "focus";
    case MOUSE_EVENT:
      return "mouse";
    case MENU_EVENT:
      return "menu";
    case WINDOW_BUFFER_SIZE_EVENT:
      return "size";
    default:
      return "other";
  }
}

bool start(const char *program) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE in =
      CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inheritable, OPEN_EXISTING, 0, nullptr);
  HANDLE out =
      CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inheritable, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  std::string command = std::string("\"") + program + "\"";
  return CreateProcessA(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  console_input =
      CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  console_output =
      CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  found_mode = input_mode();
  start_cursor = cursor();
  int waits = 0;
  bool started = false;
  for (int i = 3; i < argc; ++i) {
    const char *step = argv[i];
    if (strcmp(step, "start") == 0) {
      if (!start(argv[2])) {
        report += "start failed " + std::to_string(GetLastError()) + "\n";
        break;
      }
      started = true;
    } else if (strcmp(step, "wait") == 0) {
      wait_for_key_wait(++waits);
    } else if (strncmp(step, "cp:", 3) == 0) {
      if (!SetConsoleCP(strtoul(step + 3, nullptr, 16))) report += "no code page\n";
    } else if (strncmp(step, "shown:", 6) == 0) {
      wait_until_shown(atoi(step + 6));
    } else {
      std::vector<INPUT_RECORD> events = events_of(step);
      DWORD written = 0;
      if (events.empty() ||
          !WriteConsoleInputW(console_input, events.data(), events.size(), &written)) {
        report += std::string("bad step ") + step + "\n";
      }
    }
  }
  if (started) {
    if (WaitForSingleObject(child.hProcess, step_limit_ms) != WAIT_OBJECT_0) {
      report += "still running at the end\n";
      TerminateProcess(child.hProcess, 99);
      WaitForSingleObject(child.hProcess, INFINITE);
    }
    DWORD exit_code = 0;
    GetExitCodeProcess(child.hProcess, &exit_code);
    report += "end exit=" + std::to_string(exit_code) + " " + screen_record() + " queued=";
    std::vector<INPUT_RECORD> queued(64);
    DWORD count = 0;
    PeekConsoleInputW(console_input, queued.data(), queued.size(), &count);
    for (DWORD i = 0; i < count; ++i) report += (i > 0 ? "," : "") + event_name(queued[i]);
    report += "\n";
  }
  FILE *file = fopen(argv[1], "wb");
  if (file == nullptr) return 3;
  fputs(report.c_str(), file);
  fclose(file);
}
