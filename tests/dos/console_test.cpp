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

struct console_case {
  const char *name;
  const char *program;
  std::vector<const char *> keys;
  int key_waits;  // keyboard reads the program made
  std::string queued;
};

const std::string greet_text = "My first Program";
const std::string keygreet_text = "My First Program";

const console_case cases[] = {
    {"greet leaves a queued key", "GREET.COM", {key_x}, 0, "x"},
    {"keygreet, two keys", "KEYGREET.COM", {key_a, key_b}, 2, ""},
    {"keygreet, Ctrl+C at the first wait", "KEYGREET.COM", {ctrl_c, key_b}, 2, ""},
    {"keygreet, Ctrl+C at the second wait", "KEYGREET.COM", {key_a, ctrl_c}, 2, ""},
    // DOS hands out the 0 of an extended key and keeps its scan code for the next read.
    {"keygreet, an extended key at the first wait", "KEYGREET.COM", {up}, 1, ""},
    {"keygreet, an extended key at the second wait", "KEYGREET.COM", {key_a, up}, 2, "\x48"},
    {"keygreet, three queued keys", "KEYGREET.COM", {key_a, key_b, key_c}, 2, "c"},
};

std::string report_name(size_t i) {
  std::string name = "R";  // appended piece by piece: GCC 12 warns falsely on "R" + string
  name += std::to_string(i);
  name += ".DAT";
  return name;
}

class DosConsole : public DosTest {
 protected:
  static void SetUpTestSuite() {
    if (!dos_session::available()) return;
    session = new dos_session;
    std::vector<std::string> batch;
    for (size_t i = 0; i < std::size(cases); ++i) {
      std::string line = "KEYDRV " + report_name(i) + " " + cases[i].program;
      for (const char *key : cases[i].keys) line += std::string(" ") + key;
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
    bool is_greet = strcmp(c.program, "GREET.COM") == 0;
    const std::string &greeting = is_greet ? greet_text : keygreet_text;
    // Nothing on the screen at the first wait; the greeting alone, with the cursor right
    // after it, at the second and at the end: no key is ever echoed.
    if (c.key_waits >= 1) {
      EXPECT_EQ(text(r.at_wait[0]), blank_screen);
      EXPECT_EQ(r.at_wait[0].cursor_row, 0);
      EXPECT_EQ(r.at_wait[0].cursor_column, 0);
    }
    if (c.key_waits >= 2) {
      EXPECT_EQ(text(r.at_wait[1]), screen_with(greeting));
      EXPECT_EQ(r.at_wait[1].cursor_row, 0);
      EXPECT_EQ(r.at_wait[1].cursor_column, greeting.size());
    }
    EXPECT_EQ(text(r.at_end), screen_with(greeting));
    EXPECT_EQ(r.at_end.cursor_row, 0);
    EXPECT_EQ(r.at_end.cursor_column, greeting.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.queued), r.queued_count), c.queued);
  }
}

}  // namespace
