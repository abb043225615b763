#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "greetings.h"
#include "harness.h"

using namespace harness;

namespace {

const std::string &greeting = keygreet_text;

// keygreet on a terminal, checked at each step as a user sees it.
class OnTheConsole : public testing::Test {
 protected:
  terminal console;
  process keygreet{{.program = program("keygreet"), .on_terminal = &console}};

  void reach_first_wait() {
    ASSERT_TRUE(console.wait_for_key_wait_mode());
    EXPECT_EQ(console.read_screen_until_quiet(), "") << "shown before the first key";
  }
  // Types `key` at the first wait; the greeting must then be on the screen, with nothing
  // else, while keygreet goes on waiting.
  void pass_first_wait(const std::string &key) {
    reach_first_wait();
    console.type(key);
    EXPECT_EQ(console.read_screen(greeting.size()), greeting);
    ASSERT_TRUE(console.wait_for_key_wait_mode());
    EXPECT_EQ(console.read_screen_until_quiet(), "");
    EXPECT_TRUE(keygreet.running());
  }
  void expect_normal_end() {
    EXPECT_EQ(keygreet.wait(), 0);
    EXPECT_EQ(console.read_screen_until_quiet(), "");
    EXPECT_TRUE(same_settings(console.settings(), console.initial_settings()));
    EXPECT_EQ(keygreet.errors(), "");
  }
};

TEST_F(OnTheConsole, WaitsShowsTheGreetingWaitsAgainAndEnds) {
  pass_first_wait("a");
  console.type("b");
  expect_normal_end();
  EXPECT_EQ(console.take_queued_input(), "");
}

// Keys that a terminal in line mode would turn into signals, flow control, end of file or
// a newline are ordinary keys at either wait.
TEST(SpecialKeys, AreOrdinaryKeysAtEitherWait) {
  const std::pair<const char *, std::string> keys[] = {
      {"Ctrl+C", "\x03"}, {"Ctrl+Z", "\x1a"},   {"Ctrl+\\", "\x1c"}, {"Ctrl+S", "\x13"},
      {"Ctrl+Q", "\x11"}, {"Ctrl+D", "\x04"},   {"Enter", "\r"},     {"Ctrl+V", "\x16"},
      {"Ctrl+O", "\x0f"}, {"byte 255", "\xff"},
  };
  for (const auto &[name, key] : keys) {
    SCOPED_TRACE(name);
    terminal console;
    process keygreet({.program = program("keygreet"), .on_terminal = &console});
    ASSERT_TRUE(console.wait_for_key_wait_mode());
    console.type(key);
    EXPECT_EQ(console.read_screen(greeting.size()), greeting);
    ASSERT_TRUE(console.wait_for_key_wait_mode());
    console.type(key);
    EXPECT_EQ(keygreet.wait(), 0);
    EXPECT_EQ(console.read_screen_until_quiet(), "");
    EXPECT_TRUE(same_settings(console.settings(), console.initial_settings()));
  }
}

TEST_F(OnTheConsole, AnEscapeSequenceAtTheFirstWaitSatisfiesBothWaits) {
  reach_first_wait();
  console.type("\x1b[A");  // the Up key
  EXPECT_EQ(console.read_screen(greeting.size()), greeting);
  expect_normal_end();
  EXPECT_EQ(console.take_queued_input(), "A");
}

TEST_F(OnTheConsole, AnEscapeSequenceAtTheSecondWaitEndsItAndStaysQueued) {
  pass_first_wait("a");
  console.type("\x1b[A");
  expect_normal_end();
  EXPECT_EQ(console.take_queued_input(), "[A");
}

// Keys typed before keygreet started, while the terminal was still in line mode, are kept:
// the change of mode discards nothing.
TEST(TypeAhead, TwoQueuedKeysPassBothWaitsAndTheRestStaysQueued) {
  terminal console;
  termios silent = console.silence_echo();
  console.type("xyz");
  process keygreet({.program = program("keygreet"), .on_terminal = &console});
  EXPECT_EQ(console.read_screen(greeting.size()), greeting);
  EXPECT_EQ(keygreet.wait(), 0);
  EXPECT_EQ(console.read_screen_until_quiet(), "");
  EXPECT_TRUE(same_settings(console.settings(), silent));
  EXPECT_EQ(console.take_queued_input(), "z");
}

// Types "a" at the first wait and waits for the greeting and the second wait.
void pass_first_wait(terminal &console) {
  console.type("a");
  EXPECT_EQ(console.read_screen(greeting.size()), greeting);
  ASSERT_TRUE(console.wait_for_key_wait_mode());
}

// Sent from outside during a wait, each signal whose default is to end the process ends
// keygreet by that signal, with the terminal given back as it was.
TEST(EndingSignals, RestoreTheTerminalAtEitherWait) {
  for (int signal_number :
       {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE,
        SIGXCPU, SIGXFSZ, SIGABRT, SIGSEGV, SIGBUS, SIGSYS, SIGTRAP, SIGRTMAX}) {
    for (int wait : {1, 2}) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + " at wait " + std::to_string(wait));
      terminal console;
      process keygreet({.program = program("keygreet"), .on_terminal = &console});
      ASSERT_TRUE(console.wait_for_key_wait_mode());
      if (wait == 2) pass_first_wait(console);
      keygreet.send(signal_number);
      auto status = keygreet.wait();
      ASSERT_TRUE(status.has_value());
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number)
          << "wait status " << *status;
      EXPECT_TRUE(same_settings(console.settings(), console.initial_settings()));
    }
  }
}

TEST(EndingSignals, ThoseIgnoredAtStartStayIgnored) {
  terminal console;
  process keygreet({.program = program("keygreet"),
                    .on_terminal = &console,
                    .ignored_signals = {SIGTERM, SIGUSR1, SIGALRM}});
  ASSERT_TRUE(console.wait_for_key_wait_mode());
  for (int signal_number : {SIGTERM, SIGUSR1, SIGALRM}) keygreet.send(signal_number);
  pass_first_wait(console);
  console.type("b");
  EXPECT_EQ(keygreet.wait(), 0);
  EXPECT_TRUE(same_settings(console.settings(), console.initial_settings()));
}

// Stopped by SIGSTOP at a wait, while whoever has the terminal meanwhile puts it back in
// line mode, as a shell does: once continued, keygreet waits without echo again. That
// holds even when it was started with SIGCONT blocked.
TEST(StoppedAndContinued, GoesOnWaitingWithoutEcho) {
  const struct {
    int wait;
    bool sigcont_blocked;
  } cases[] = {{1, false}, {2, false}, {1, true}, {2, true}};
  for (auto [wait, sigcont_blocked] : cases) {
    SCOPED_TRACE("wait " + std::to_string(wait) + (sigcont_blocked ? ", SIGCONT blocked" : ""));
    terminal console;
    std::vector<int> blocked;
    if (sigcont_blocked) blocked.push_back(SIGCONT);
    process keygreet(
        {.program = program("keygreet"), .on_terminal = &console, .blocked_signals = blocked});
    ASSERT_TRUE(console.wait_for_key_wait_mode());
    if (wait == 2) pass_first_wait(console);
    keygreet.send(SIGSTOP);
    ASSERT_EQ(keygreet.wait_stopped(), SIGSTOP);
    console.set_settings(console.initial_settings());
    keygreet.send(SIGCONT);
    ASSERT_TRUE(console.wait_for_key_wait_mode());
    EXPECT_EQ(console.read_screen_until_quiet(), "");
    if (wait == 1) pass_first_wait(console);
    console.type("b");
    EXPECT_EQ(keygreet.wait(), 0);
    EXPECT_EQ(console.read_screen_until_quiet(), "") << "the key was echoed";
    EXPECT_TRUE(same_settings(console.settings(), console.initial_settings()));
  }
}

// With the terminal calls slowed down, any moment between the waits in which the terminal
// were back in line mode would last a tenth of a second: a key typed as the greeting
// shows would be echoed, or Ctrl+C would end keygreet. It is taken silently instead.
TEST(BetweenTheWaits, AKeyTypedAsTheGreetingShowsIsTakenSilently) {
  if (std::string(STRACE).empty()) {
    if (getenv("CI") != nullptr) FAIL() << "strace is required under CI";
    GTEST_SKIP() << "strace is not installed";
  }
  for (const std::string key : {"x", "\x03"}) {
    SCOPED_TRACE(static_cast<int>(key[0]));
    terminal console;
    process keygreet({.program = STRACE,
                      .arguments = {"-qq", "-o", "/dev/null", "-e", "trace=ioctl", "-e",
                                    "inject=ioctl:delay_enter=100000", program("keygreet")},
                      .on_terminal = &console});
    ASSERT_TRUE(console.wait_for_key_wait_mode());
    console.type("a");
    EXPECT_EQ(console.read_screen(greeting.size()), greeting);
    console.type(key);
    EXPECT_EQ(keygreet.wait(), 0);
    EXPECT_EQ(console.read_screen_until_quiet(), "") << "the key was echoed";
    EXPECT_TRUE(same_settings(console.settings(), console.initial_settings()));
    EXPECT_EQ(console.take_queued_input(), "");
  }
}

TEST_F(OnTheConsole, AStopRequestGivesTheTerminalBackUntilContinued) {
  pass_first_wait("a");
  keygreet.send(SIGTSTP);
  ASSERT_EQ(keygreet.wait_stopped(), SIGTSTP);
  EXPECT_TRUE(same_settings(console.settings(), console.initial_settings()));
  keygreet.send(SIGCONT);
  ASSERT_TRUE(console.wait_for_key_wait_mode());
  EXPECT_EQ(console.read_screen_until_quiet(), "");
  console.type("b");
  expect_normal_end();
}

TEST(Background, AJobNotInTheForegroundLeavesTheTerminalAlone) {
  terminal console;
  process job({.program = program("keygreet"), .on_terminal = &console, .in_background = true});
  // Its read stops it (SIGTTIN), as for any background job, with the terminal unchanged.
  EXPECT_EQ(job.wait_stopped(), SIGTTIN);
  EXPECT_TRUE(same_settings(console.settings(), console.initial_settings()));
}

// With SIGHUP ignored, a hang-up is the end of input: both waits end, and the greeting,
// which could not be shown, makes the status 1.
TEST(HangUp, EndsTheWaitsWhenSighupIsIgnored) {
  terminal console;
  process keygreet(
      {.program = program("keygreet"), .on_terminal = &console, .ignored_signals = {SIGHUP}});
  ASSERT_TRUE(console.wait_for_key_wait_mode());
  console.hang_up();
  auto status = keygreet.wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
}

TEST(ToAPipe, TheGreetingArrivesOnlyAtTheEnd) {
  terminal console;
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  process keygreet({.program = program("keygreet"),
                    .output = descriptor_stream(ends[1]),
                    .on_terminal = &console});
  close(ends[1]);
  ASSERT_TRUE(console.wait_for_key_wait_mode());
  console.type("a");
  ASSERT_TRUE(console.wait_until_input_taken());
  pollfd output = {ends[0], POLLIN, 0};
  EXPECT_EQ(poll(&output, 1, quiet_period.count()), 0) << "greeting sent before the end";
  ASSERT_TRUE(console.wait_for_key_wait_mode());
  EXPECT_TRUE(keygreet.running());
  console.type("b");
  EXPECT_EQ(keygreet.wait(), 0);
  char text[64];
  ssize_t n = read(ends[0], text, sizeof text);
  EXPECT_EQ(std::string(text, n > 0 ? n : 0), greeting);
  EXPECT_EQ(console.read_screen_until_quiet(), "");
  close(ends[0]);
}

}  // namespace
