// greet.exe and keygreet.exe under Wine with Unix files and pipes as their standard
// handles.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"
#include "wine.h"

using namespace harness;

namespace {

using Redirected = WineTest;

// Wine ends its programs with the code they gave; a wait status says how the loader ended.
int exit_code(std::optional<int> status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

TEST_F(Redirected, ToAFileOrAPipeExactlyTheGreetingArrives) {
  for (const char *name : {"greet", "keygreet"}) {
    SCOPED_TRACE(name);
    const std::string &greeting = std::string(name) == "greet" ? greet_text : keygreet_text;
    std::string file = scratch_path("out");
    process to_file({.program = wine(), .arguments = {exe(name)}, .output = file_stream(file)});
    EXPECT_EQ(exit_code(to_file.wait()), 0);
    EXPECT_EQ(read_file(file), greeting);  // no CR, no Ctrl+Z
    EXPECT_EQ(to_file.errors(), "");
    process to_pipe({.program = wine(), .arguments = {exe(name)}});
    EXPECT_EQ(to_pipe.output(), greeting);
    EXPECT_EQ(exit_code(to_pipe.wait()), 0);
  }
}

// /dev/null is a character device, where the greeting goes out at once, and is taken in
// full; /dev/full takes nothing, and a missing standard output nothing either.
TEST_F(Redirected, TheExitStatusSaysWhetherTheGreetingWasWritten) {
  const struct {
    const char *name;
    stream output;
    int status;
  } cases[] = {
      {"/dev/null", file_stream("/dev/null"), 0},
      {"/dev/full", file_stream("/dev/full"), 1},
      {"no standard output", closed_stream(), 1},
  };
  for (const auto &c : cases) {
    for (const char *name : {"greet", "keygreet"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + name);
      process run({.program = wine(), .arguments = {exe(name)}, .output = c.output});
      EXPECT_EQ(exit_code(run.wait()), c.status);
      EXPECT_EQ(run.errors(), "");
    }
  }
}

// Buffered into a pipe, the greeting arrives only when keygreet ends: after the second
// byte, not the first.
TEST_F(Redirected, IntoAPipeTheGreetingWaitsForTheEnd) {
  int keys[2];
  ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
  process keygreet(
      {.program = wine(), .arguments = {exe("keygreet")}, .input = descriptor_stream(keys[0])});
  close(keys[0]);
  ASSERT_EQ(write(keys[1], "a", 1), 1);
  usleep(std::chrono::microseconds(3 * quiet_period).count());
  EXPECT_TRUE(keygreet.running()) << "ended after one byte";
  ASSERT_EQ(write(keys[1], "b", 1), 1);
  EXPECT_EQ(keygreet.output(), keygreet_text);
  EXPECT_EQ(exit_code(keygreet.wait()), 0);
  close(keys[1]);
}

// One byte per wait and nothing read ahead: what follows reads the rest. At the end of
// input the waits end at once.
TEST_F(Redirected, EachWaitTakesOneByteOfTheInput) {
  std::string file = scratch_path("keys");
  write_file(file, "abcdef");
  std::string empty = scratch_path("empty");
  write_file(empty, "");
  const struct {
    const char *command;
    std::string output;
  } cases[] = {
      {"(\"$0\" \"$1\"; cat) < \"$2\"", keygreet_text + "cdef"},
      {"cat \"$2\" | (\"$0\" \"$1\"; cat)", keygreet_text + "cdef"},
      {"\"$0\" \"$1\" < \"$3\"", keygreet_text},
      {"\"$0\" \"$1\" < /dev/null", keygreet_text},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    process shell({.program = "/bin/sh",
                   .arguments = {"-c", c.command, wine(), exe("keygreet"), file, empty}});
    EXPECT_EQ(shell.output(), c.output);
    EXPECT_EQ(exit_code(shell.wait()), 0);
  }
}

}  // namespace
