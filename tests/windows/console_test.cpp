// greet.exe and keygreet.exe on the Windows console, under Wine on a pseudo-terminal: the
// driver (tools/condrv.cpp) shares the console with the program, puts input events in its
// queue, and reports the screen, the input mode and whether the program runs at each wait,
// and at the end the exit code and the events still queued.

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "wine.h"

using namespace harness;

namespace {

// Keys as the driver writes them: virtual key, scan code, character, control key state.
const std::string a = "41:1e:61:0", b = "42:30:62:0", c = "43:2e:63:0", x = "58:2d:78:0";
const std::string enter = "d:1c:d:0", ctrl_c = "43:2e:3:8";
const std::string up = "26:48:0:100", f1 = "70:3b:0:0";
const std::string shift = "10:2a:0:10", ctrl = "11:1d:0:8";
const std::string e_acute = "0:0:e9:0";  // typed through a dead key: no key of its own
const std::string utf_8 = "cp:fde9";

std::string key(const std::string &k) { return "key:" + k; }
// A key-down event alone, with a repeat count; and a key-up event alone.
std::string down(const std::string &k, int repeats = 1) {
  return "down:" + k + ":" + std::to_string(repeats);
}
std::string up_of(const std::string &k) { return "up:" + k; }

// The lines of the driver's report.
std::string waiting(int n, int column, const std::string &text) {
  return "wait " + std::to_string(n) + " running=1 mode=wait cursor=" + std::to_string(column) +
         ",0 text=" + text;
}
std::string ended_at(int n, const std::string &text) {
  return "wait " + std::to_string(n) +
         " running=0 mode=found cursor=" + std::to_string(text.size()) + ",0 text=" + text;
}
std::string end(const std::string &text, const std::string &queued) {
  return "end exit=0 mode=found cursor=" + std::to_string(text.size()) + ",0 text=" + text +
         " queued=" + queued;
}
// A key as the report lists it when it is still queued: its events, without the state.
std::string queued_down(const std::string &k) { return "down:" + k.substr(0, k.rfind(':')); }
std::string queued_up(const std::string &k) { return "up:" + k.substr(0, k.rfind(':')); }

const std::string &g = keygreet_text;

struct console_case {
  const char *name;
  const char *program;
  std::vector<std::string> steps;
  std::vector<std::string> report;
};

const console_case cases[] = {
    {"two keys",
     "keygreet",
     {"start", "wait", key(a), "wait", key(b)},
     {waiting(1, 0, ""), waiting(2, 16, g), end(g, queued_up(b))}},
    {"Ctrl+C, then Enter",
     "keygreet",
     {"start", "wait", key(ctrl_c), "wait", key(enter)},
     {waiting(1, 0, ""), waiting(2, 16, g), end(g, queued_up(enter))}},
    {"Enter, then Ctrl+C",
     "keygreet",
     {"start", "wait", key(enter), "wait", key(ctrl_c)},
     {waiting(1, 0, ""), waiting(2, 16, g), end(g, queued_up(ctrl_c))}},
    {"modifier keys alone, key-up, focus, mouse, menu and size events are no keys",
     "keygreet",
     {"start", "wait", down(shift), "focus", "mouse", "menu", "size", up_of(shift), up_of(x),
      "wait", key(a), "wait", down(ctrl), up_of(ctrl), "focus", "wait", key(b)},
     {waiting(1, 0, ""), waiting(2, 0, ""), waiting(3, 16, g), waiting(4, 16, g),
      end(g, queued_up(b))}},
    {"a function key at the first wait satisfies both: 0, then its scan code",
     "keygreet",
     {"start", "wait", key(f1), "wait"},
     {waiting(1, 0, ""), ended_at(2, g), end(g, queued_up(f1))}},
    {"a cursor key at the second wait ends it on its 0 and stays queued",
     "keygreet",
     {"start", "wait", key(a), "wait", key(up)},
     {waiting(1, 0, ""), waiting(2, 16, g), end(g, queued_down(up) + "," + queued_up(up))}},
    {"three keys typed ahead: the third stays queued",
     "keygreet",
     {key(a), key(b), key(c), "start"},
     {end(g, queued_up(b) + "," + queued_down(c) + "," + queued_up(c))}},
    {"a character of two bytes in the input code page gives one at each wait",
     "keygreet",
     {utf_8, "start", "wait", key(e_acute), "wait"},
     {waiting(1, 0, ""), ended_at(2, g), end(g, queued_up(e_acute))}},
    {"a key repeated three times gives three codes, and stays queued until the third",
     "keygreet",
     {"start", "wait", down(a, 3)},
     {waiting(1, 0, ""), end(g, queued_down(a) + "x3")}},
    {"a key sent the moment the greeting shows is taken silently",
     "keygreet",
     {"start", "wait", key(a), "shown:16", key(b)},
     {waiting(1, 0, ""), end(g, queued_up(b))}},
    {"greet shows its greeting and leaves a key typed ahead",
     "greet",
     {key(x), "start"},
     {end(greet_text, queued_down(x) + "," + queued_up(x))}},
};

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using WineConsole = WineTest;

TEST_F(WineConsole, EachCaseShowsWhatItShouldAtEachWaitAndAtTheEnd) {
  for (const console_case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string report = scratch_path("report");
    std::vector<std::string> arguments = {DRIVER, windows_path(report),
                                          windows_path(exe(c.program))};
    arguments.insert(arguments.end(), c.steps.begin(), c.steps.end());
    terminal console;
    process driver({.program = wine(), .arguments = arguments, .on_terminal = &console});
    // Wine draws the console on the terminal: read what it draws, so that it never blocks.
    for (auto limit = std::chrono::steady_clock::now() + 4 * deadline;
         driver.running() && std::chrono::steady_clock::now() < limit;) {
      console.read_screen_until_quiet(20ms);
    }
    EXPECT_EQ(driver.wait(), 0);
    EXPECT_EQ(lines_of(read_file(report)), c.report);
  }
}

}  // namespace
