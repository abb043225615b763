// greet.com and keygreet.com with redirected standard streams, in one DOSBox session.

#include <gtest/gtest.h>

#include "dosbox.h"

namespace {

struct run_case {
  const char *command;
  std::string expected_output;  // in OUTn.TXT
  int return_code = 0;
  bool to_nul = false;  // output to the NUL device instead, a character device
};

using DosRedirected = DosTest;

TEST_F(DosRedirected, ProgramsWriteExactlyTheirGreetingAndReturnWhetherTheyCould) {
  // DIRTY leaves a pattern in the memory the next program's uninitialised data occupies.
  const run_case cases[] = {
      {"GREET", greet_text},
      {"KEYGREET < AB.TXT", keygreet_text},
      {"DIRTY", ""},
      {"GREET", greet_text},
      {"KEYGREET < AB.TXT", keygreet_text},
      {"DIRTY", ""},
      {"KEYGREET < AB.TXT", keygreet_text},
      {"GREET", greet_text},
      {"KEYGREET < ONE.TXT", keygreet_text},    // input ends at the second wait
      {"KEYGREET < EMPTY.TXT", keygreet_text},  // and at the first
      {"KEYGREET < ABCD.TXT", keygreet_text},
      // What each wait returns: the bytes, then the end of input (-1) at once.
      {"GETCHP < AB.TXT", "97 98 -1 "},
      {"GETCHP < ONE.TXT", "97 -1 -1 "},
      {"GETCHP < EMPTY.TXT", "-1 -1 -1 "},
      {"FMT", "[0|42|-42|-2147483648][0|4294967295|beef|0][My|first||%|%q][trailing % 22 21 16 11"},
      // Output that cannot be written, buffered (to a file) or not (to NUL), ends with 1.
      {"NOOUT", "", 1},
      {"NOOUT", "", 1, true},
      {"GREET", "", 0, true},
  };
  dos_session dos;
  dos.add_file("AB.TXT", "ab");
  dos.add_file("ABCD.TXT", "abcd");
  dos.add_file("ONE.TXT", "a");
  dos.add_file("EMPTY.TXT", "");
  std::vector<std::string> batch;
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string n = std::to_string(i);
    // A redirection on an IF line creates its file even when the condition fails, so a
    // return code as expected is noted by a line that the IF lines jump past otherwise.
    std::string rc = std::to_string(cases[i].return_code);
    std::string output = cases[i].to_nul ? "NUL" : "OUT" + n + ".TXT";
    batch.push_back(std::string(cases[i].command) + " > " + output);
    batch.push_back("IF ERRORLEVEL " + std::to_string(cases[i].return_code + 1) + " GOTO NOT" + n);
    batch.push_back("IF NOT ERRORLEVEL " + rc + " GOTO NOT" + n);
    batch.push_back("ECHO ok > RC" + n + ".TXT");
    batch.push_back(":NOT" + n);
  }
  ASSERT_TRUE(dos.run(batch)) << "DOSBox did not finish";
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::to_string(i) + ": " + cases[i].command);
    std::string n = std::to_string(i);
    if (!cases[i].to_nul) {
      EXPECT_EQ(dos.file("OUT" + n + ".TXT"), cases[i].expected_output);
    }
    EXPECT_TRUE(dos.file("RC" + n + ".TXT").has_value())
        << "return code not " << cases[i].return_code;
  }
}

}  // namespace
