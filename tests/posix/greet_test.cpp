#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "greetings.h"
#include "harness.h"

using namespace harness;

namespace {

const std::string &greeting = greet_text;

TEST(Greet, OnTheConsoleShowsTheGreetingAloneAndLeavesTheTerminalAsItWas) {
  terminal console;
  // Keys typed ahead (echo off, so that only what greet writes shows) stay queued for
  // whoever reads next.
  termios silent = console.silence_echo();
  console.type("queued");
  process greet({.program = program("greet"), .on_terminal = &console});
  EXPECT_EQ(console.read_screen(greeting.size()), greeting);
  EXPECT_EQ(greet.wait(), 0);
  EXPECT_EQ(console.read_screen_until_quiet(), "");  // no line end after it
  EXPECT_TRUE(same_settings(console.settings(), silent));
  EXPECT_EQ(greet.errors(), "");
  EXPECT_EQ(console.take_queued_input(), "queued");
}

TEST(Greet, ToAFileWritesExactlyTheGreeting) {
  std::string file = scratch_path("greeting");
  process greet({.program = program("greet"), .output = file_stream(file)});
  EXPECT_EQ(greet.wait(), 0);
  EXPECT_EQ(read_file(file), greeting);
  EXPECT_EQ(greet.errors(), "");
}

TEST(Greet, IntoAPipeWritesExactlyTheGreeting) {
  process greet({.program = program("greet")});
  EXPECT_EQ(greet.output(), greeting);
  EXPECT_EQ(greet.wait(), 0);
}

// Arguments and environment are never looked at, and standard input is never read: an
// open pipe that never delivers anything does not hold greet up.
TEST(Greet, IgnoresArgumentsEnvironmentAndInput) {
  const std::vector<std::vector<std::string>> argument_lists = {
      {}, {"--help"}, {"-x", "y"}, {"%s%n%d"}, {"", " ", "\n"}, std::vector<std::string>(200, "a")};
  int never_written[2];
  ASSERT_EQ(pipe2(never_written, O_CLOEXEC), 0);
  for (const auto &arguments : argument_lists) {
    for (bool empty_environment : {false, true}) {
      process greet({.program = program("greet"),
                     .arguments = arguments,
                     .input = descriptor_stream(never_written[0]),
                     .empty_environment = empty_environment});
      EXPECT_EQ(greet.output(), greeting);
      EXPECT_EQ(greet.wait(), 0);
      EXPECT_EQ(greet.errors(), "");
    }
  }
  close(never_written[0]);
  close(never_written[1]);
}

}  // namespace
