// The exit status tells whether the greeting reached standard output in full; nothing goes
// to standard error either way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "greetings.h"
#include "harness.h"

using namespace harness;

namespace {

struct destination {
  const char *name;
  launch how;  // program filled in by the test
  int status;
};

class ExitStatus : public testing::TestWithParam<const char *> {};

TEST_P(ExitStatus, IsZeroOnlyWhenTheGreetingWasWritten) {
  int broken[2];
  ASSERT_EQ(pipe2(broken, O_CLOEXEC), 0);
  close(broken[0]);
  const destination destinations[] = {
      {"a file", {.output = file_stream(scratch_path("out"))}, 0},
      {"/dev/null", {.output = file_stream("/dev/null")}, 0},
      {"a full device", {.output = file_stream("/dev/full")}, 1},
      {"a closed stdout", {.output = closed_stream()}, 1},
      {"a broken pipe, SIGPIPE ignored",
       {.output = descriptor_stream(broken[1]), .ignored_signals = {SIGPIPE}},
       1},
  };
  for (destination d : destinations) {
    SCOPED_TRACE(d.name);
    d.how.program = program(GetParam());
    process run(d.how);
    auto status = run.wait();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << "wait status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), d.status);
    EXPECT_EQ(run.errors(), "");
  }
  close(broken[1]);
}

// A non-blocking pipe that is full when the greeting is written, and that its reader
// empties a moment later: the greeting is waited out, not lost.
TEST_P(ExitStatus, IsZeroWhenAFullNonBlockingPipeTakesTheGreetingLater) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  const std::string chunk(4096, '.');
  size_t filled = 0;
  for (ssize_t n; (n = write(ends[1], chunk.data(), chunk.size())) > 0;) filled += n;
  process run({.program = program(GetParam()), .output = descriptor_stream(ends[1])});
  close(ends[1]);
  usleep(std::chrono::microseconds(quiet_period).count());
  EXPECT_TRUE(run.running());
  std::string received;
  char part[4096];
  for (ssize_t n; (n = read(ends[0], part, sizeof part)) > 0;) received.append(part, n);
  close(ends[0]);
  EXPECT_EQ(run.wait(), 0);
  ASSERT_EQ(received.size(), filled + 16);
  EXPECT_EQ(received.substr(filled),
            std::string(GetParam()) == "greet" ? greet_text : keygreet_text);
  EXPECT_EQ(run.errors(), "");
}

// keygreet reads /dev/null: both key waits end at once.
INSTANTIATE_TEST_SUITE_P(BothPrograms, ExitStatus, testing::Values("greet", "keygreet"));

}  // namespace
