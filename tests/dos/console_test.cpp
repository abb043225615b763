// greet.com and keygreet.com on the DOS console, run by the key driver with keys queued in
// the BIOS keyboard buffer. All cases share one DOSBox session.

#include <gtest/gtest.h>
#include <string.h>

#include "dosbox.h"
#include "tools/report.h"

namespace {

// Keys as the BIOS keeps them: scan code, then character code.
constexpr const char *key_a = "1E61", *key_b = "3062", *key_c = "2E63", *key_x = "2D78";
constexpr const char *ctrl_c = "2E03", *up = "4800";

const std::string blank_screen(screen_columns *screen_rows, ' ');

std::string screen_with(const std::string &first_row) {
  return first_row + blank_screen.substr(first_row.size());
}

enum class output { console, file, file_with_little_memory };

struct console_case {
  const char *name;
  const char *program;
  std::vector<const char *> keys;
  int key_waits;  // keyboard reads the program made
  std::string queued;
  output to = output::console;  // a file: OUTn.TXT; little memory: no room for a buffer
};

const console_case cases[] = {
    {"greet leaves a queued key", "GREET.COM", {key_x}, 0, "x"},
    {"keygreet, two keys", "KEYGREET.COM", {key_a, key_b}, 2, ""},
    {"keygreet, Ctrl+C at the first wait", "KEYGREET.COM", {ctrl_c, key_b}, 2, ""},
    {"keygreet, Ctrl+C at the second wait", "KEYGREET.COM", {key_a, ctrl_c}, 2, ""},
    // DOS hands out the 0 of an extended key and keeps its scan code for the next read.
    {"keygreet, an extended key at the first wait", "KEYGREET.COM", {up}, 1, ""},
    {"keygreet, an extended key at the second wait", "KEYGREET.COM", {key_a, up}, 2, "\x48"},
    {"keygreet, three queued keys", "KEYGREET.COM", {key_a, key_b, key_c}, 2, "c"},
    {"keygreet to a file", "KEYGREET.COM", {key_a, key_b}, 2, "", output::file},
    {"keygreet to a file, no room for a buffer",
     "KEYGREET.COM",
     {key_a, key_b},
     2,
     "",
     output::file_with_little_memory},
    {"greet to a file, no room for a buffer",
     "GREET.COM",
     {},
     0,
     "",
     output::file_with_little_memory},
};

// Built piece by piece: GCC 12 warns falsely (-Wrestrict) on "R" + std::string.
std::string numbered(const char *stem, size_t i, const char *extension) {
  std::string name = stem;
  name += std::to_string(i);
  name += extension;
  return name;
}

std::string report_name(size_t i) { return numbered("R", i, ".DAT"); }
std::string output_name(size_t i) { return numbered("OUT", i, ".TXT"); }

class DosConsole : public DosTest {
 protected:
  static void SetUpTestSuite() {
    if (!dos_session::available()) return;
    session = new dos_session;
    std::vector<std::string> batch;
    for (size_t i = 0; i < std::size(cases); ++i) {
      std::string line = "KEYDRV " + report_name(i);
      if (cases[i].to == output::file_with_little_memory) line += " /S";
      line += std::string(" ") + cases[i].program;
      for (const char *key : cases[i].keys) line += std::string(" ") + key;
      if (cases[i].to != output::console) line += " > " + output_name(i);
      batch.push_back(line);
    }
    finished = session->run(batch);
  }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }

  static run_report report(size_t i) {
    run_report r;
    auto data = session->file(report_name(i));
    EXPECT_TRUE(data.has_value() && data->size() == sizeof r) << "no report from the driver";
    if (data && data->size() == sizeof r) {
      memcpy(&r, data->data(), sizeof r);
    } else {
      memset(&r, 0, sizeof r);
    }
    return r;
  }

  static std::string text(const screen_record &screen) {
    return std::string(screen.text, sizeof screen.text);
  }

  static inline dos_session *session = nullptr;
  static inline bool finished = false;
};

TEST_F(DosConsole, EachCaseShowsWhatItShouldAtEachWaitAndAtTheEnd) {
  ASSERT_TRUE(finished) << "DOSBox did not finish";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const console_case &c = cases[i];
    SCOPED_TRACE(c.name);
    run_report r = report(i);
    EXPECT_EQ(r.exec_error, 0);
    EXPECT_EQ(r.return_code, 0) << "AL is the return code, AH 0 for a normal end";
    EXPECT_EQ(r.key_waits, c.key_waits);
    // DOS's loader itself writes at the top of the 64 KiB segment before the program runs:
    // the word 0 that a plain return would take, and the far return it starts the program
    // through. Everything else past the block must be left alone.
    constexpr unsigned loader_stack_bytes = 6;
    EXPECT_LE(r.guard_bytes_changed, loader_stack_bytes) << "the program wrote past its block";
    bool is_greet = strcmp(c.program, "GREET.COM") == 0;
    const std::string &greeting = is_greet ? greet_text : keygreet_text;
    // Nothing on the screen at the first wait; the greeting alone, with the cursor right
    // after it, at the second and at the end: no key is ever echoed. Redirected, the
    // screen stays blank.
    bool on_console = c.to == output::console;
    std::string shown = on_console ? screen_with(greeting) : blank_screen;
    unsigned char column = on_console ? greeting.size() : 0;
    if (c.key_waits >= 1) {
      EXPECT_EQ(text(r.at_wait[0]), blank_screen);
      EXPECT_EQ(r.at_wait[0].cursor_row, 0);
      EXPECT_EQ(r.at_wait[0].cursor_column, 0);
      EXPECT_EQ(r.stdout_writes_at_wait[0], 0);
    }
    // Unbuffered, the greeting is written before the second wait; buffered, at the end.
    // Either way in one write.
    if (c.key_waits >= 2) {
      EXPECT_EQ(text(r.at_wait[1]), shown);
      EXPECT_EQ(r.at_wait[1].cursor_row, 0);
      EXPECT_EQ(r.at_wait[1].cursor_column, column);
      EXPECT_EQ(r.stdout_writes_at_wait[1], c.to == output::file ? 0 : 1);
    }
    EXPECT_EQ(r.stdout_writes, 1);
    EXPECT_EQ(text(r.at_end), shown);
    EXPECT_EQ(r.at_end.cursor_row, 0);
    EXPECT_EQ(r.at_end.cursor_column, column);
    if (!on_console) {
      EXPECT_EQ(session->file(output_name(i)), greeting);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.queued), r.queued_count), c.queued);
  }
}

}  // namespace
