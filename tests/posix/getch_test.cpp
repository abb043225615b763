// The codes getch returns, read through a probe that prints each one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "greetings.h"
#include "harness.h"

using namespace harness;

namespace {

std::string lines(const std::vector<int> &codes) {
  std::string text;
  for (int code : codes) text += std::to_string(code) + "\n";
  return text;
}

TEST(GetchFromAFile, ReturnsEveryByteValueThenEndOfInput) {
  std::string bytes;
  std::vector<int> codes;
  for (int value = 0; value < 256; ++value) {
    bytes += static_cast<char>(value);
    codes.push_back(value);
  }
  codes.push_back(EOF);
  codes.push_back(EOF);  // and again: the end is not a state that blocks
  std::string file = scratch_path("bytes");
  write_file(file, bytes);
  process probe(
      {.program = helper("getch_probe"), .arguments = {"258"}, .input = file_stream(file)});
  EXPECT_EQ(probe.output(), lines(codes));
  EXPECT_EQ(probe.wait(), 0);
}

// One byte per call and no read-ahead, from a file and from a pipe: what keygreet leaves
// is there for the next reader.
TEST(GetchFromAFile, LeavesTheRestForTheNextReader) {
  std::string file = scratch_path("keys");
  write_file(file, "abcdef");
  for (const char *command : {"(\"$0\"; cat) < \"$1\"", "cat \"$1\" | (\"$0\"; cat)"}) {
    SCOPED_TRACE(command);
    process shell({.program = "/bin/sh", .arguments = {"-c", command, program("keygreet"), file}});
    EXPECT_EQ(shell.output(), keygreet_text + "cdef");
    EXPECT_EQ(shell.wait(), 0);
  }
}

TEST(GetchFromAPipe, WaitsOnANonBlockingDescriptorUntilDataComes) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  process probe(
      {.program = helper("getch_probe"), .arguments = {"3"}, .input = descriptor_stream(ends[0])});
  close(ends[0]);
  usleep(std::chrono::microseconds(quiet_period).count());
  EXPECT_TRUE(probe.running());
  ASSERT_EQ(write(ends[1], "ab", 2), 2);
  close(ends[1]);
  EXPECT_EQ(probe.output(), lines({'a', 'b', EOF}));
  EXPECT_EQ(probe.wait(), 0);
}

// On a terminal, one key per wait, each code shown by the probe before its next wait.
TEST(GetchOnATerminal, ReturnsEachKeysCode) {
  const std::pair<std::string, int> keys[] = {
      {"a", 'a'},    {"\x03", 3},
      {"\r", 13},    {"\n", 10},
      {"\x04", 4},   {"\x1a", 26},
      {"\x1c", 28},  {"\x13", 19},
      {"\x11", 17},  {"\x16", 22},
      {"\x7f", 127}, {"\xff", 255},
      {"\x80", 128}, {std::string(1, '\0'), 0},
  };
  terminal console;
  // Input settings that would change codes on their way in: 7-bit stripping, NL to CR.
  termios altering = console.initial_settings();
  altering.c_iflag |= ISTRIP | INLCR;
  console.set_settings(altering);
  process probe({.program = helper("getch_probe"),
                 .arguments = {std::to_string(std::size(keys))},
                 .on_terminal = &console});
  for (const auto &[key, code] : keys) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(console.wait_for_key_wait_mode());
    console.type(key);
    std::string expected = std::to_string(code) + "\r\n";  // the terminal's own NL mapping
    EXPECT_EQ(console.read_screen(expected.size()), expected);
  }
  EXPECT_EQ(probe.wait(), 0);
  EXPECT_TRUE(same_settings(console.settings(), altering));
}

// Signals that the wait does not end on interrupt its read; it goes on waiting.
TEST(GetchOnATerminal, GoesOnWaitingAfterSignalsThatDoNotEndIt) {
  terminal console;
  process probe({.program = helper("getch_probe"), .on_terminal = &console});
  ASSERT_TRUE(console.wait_for_key_wait_mode());
  for (int signal_number : {SIGCONT, SIGWINCH, SIGCHLD, SIGURG}) probe.send(signal_number);
  EXPECT_EQ(console.read_screen_until_quiet(), "");
  ASSERT_TRUE(console.wait_for_key_wait_mode());
  console.type("k");
  EXPECT_EQ(console.read_screen(4), "107\r");
  EXPECT_EQ(probe.wait(), 0);
}

}  // namespace
