// Key wait on POSIX. On a terminal, the wait runs with the line discipline set so that one
// byte ends the read and no key is echoed or turned into a signal; the settings found are
// put back when the wait ends, however the process leaves it. Elsewhere it is a plain
// one-byte read, so nothing is consumed beyond the code returned.

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "console.h"

namespace {

// Signals sent from outside that end the process: the terminal is restored first.
const int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int ending_signal_count = sizeof ending_signals / sizeof ending_signals[0];

termios saved_settings;
termios wait_settings;
// Set only once the wait settings are in force; the signal handlers read it.
volatile sig_atomic_t terminal_changed = 0;

struct sigaction previous_ending[ending_signal_count];
struct sigaction previous_stop;
struct sigaction previous_continue;

// The settings belong to the foreground job; a terminal that is not the controlling one has
// no foreground job, and job control does not apply to it.
bool may_change_terminal() {
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);
}

// Safe in a signal handler and harmless when nothing is changed. A process that has been
// put in the background leaves the terminal to the job that now owns it (and would be
// stopped by SIGTTOU if it tried).
void restore_terminal() {
  if (terminal_changed && may_change_terminal()) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
  }
  terminal_changed = 0;
}

termios settings_for_wait(termios settings) {
  // No line editing, echo or signal keys; IEXTEN too, since some systems act on
  // Ctrl+V and Ctrl+O even outside canonical mode.
  settings.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  // No flow control, and every byte delivered as it was sent: no CR/NL mapping, no
  // stripping to 7 bits, no doubling of byte 255 by parity marking.
  settings.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// Applies the wait settings, again after the process was stopped and continued, since
// whoever had the terminal meanwhile may have changed it. TCSANOW: pending input is kept.
// The signals that restore the terminal are held off, so that none lands between the
// change and the flag that records it.
void enter_wait_mode() {
  if (!may_change_terminal()) return;
  sigset_t held, previous_mask;
  sigfillset(&held);
  sigprocmask(SIG_BLOCK, &held, &previous_mask);
  bool have_settings = terminal_changed != 0;
  if (!have_settings && tcgetattr(STDIN_FILENO, &saved_settings) == 0) {
    wait_settings = settings_for_wait(saved_settings);
    have_settings = true;
  }
  if (have_settings && tcsetattr(STDIN_FILENO, TCSANOW, &wait_settings) == 0) {
    terminal_changed = 1;
  }
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}

// SA_RESETHAND and SA_NODEFER: by the time raise runs the default action is back and the
// signal is not blocked, so the process ends by this very signal.
void end_by_signal(int signal_number) {
  restore_terminal();
  raise(signal_number);
}

void install(int signal_number, void (*handler)(int), int flags, struct sigaction *previous) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;  // no SA_RESTART: the read returns EINTR and the loop goes on
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, previous);
}

// A stop from outside (SIGTSTP) gives the terminal back before the process stops.
void stop_with_terminal_restored(int) {
  int saved_errno = errno;
  restore_terminal();
  raise(SIGTSTP);
  install(SIGTSTP, stop_with_terminal_restored, SA_RESETHAND | SA_NODEFER, nullptr);
  errno = saved_errno;
}

// Interrupts the read after any stop, SIGSTOP included, so the wait settings are applied
// again.
void note_continue(int) {}

void install_wait_handlers() {
  for (int i = 0; i < ending_signal_count; ++i) {
    sigaction(ending_signals[i], nullptr, &previous_ending[i]);
    // A signal the process was started with ignored stays ignored.
    if (previous_ending[i].sa_handler != SIG_IGN) {
      install(ending_signals[i], end_by_signal, SA_RESETHAND | SA_NODEFER, nullptr);
    }
  }
  sigaction(SIGTSTP, nullptr, &previous_stop);
  if (previous_stop.sa_handler != SIG_IGN) {
    install(SIGTSTP, stop_with_terminal_restored, SA_RESETHAND | SA_NODEFER, nullptr);
  }
  install(SIGCONT, note_continue, 0, &previous_continue);
}

void remove_wait_handlers() {
  for (int i = 0; i < ending_signal_count; ++i) {
    sigaction(ending_signals[i], &previous_ending[i], nullptr);
  }
  sigaction(SIGTSTP, &previous_stop, nullptr);
  sigaction(SIGCONT, &previous_continue, nullptr);
}

// An inherited non-blocking descriptor: sleep until there is something to read instead of
// spinning on EAGAIN.
bool wait_until_readable() {
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, -1) >= 0 || errno == EINTR;
}

int read_one_code(bool on_terminal) {
  for (;;) {
    if (on_terminal) enter_wait_mode();
    unsigned char code;
    ssize_t count = read(STDIN_FILENO, &code, 1);
    if (count == 1) return code;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_readable()) {
      continue;
    }
    return EOF;  // end of file, a hung-up terminal or a read error
  }
}

}  // namespace

int getch() {
  bool on_terminal = isatty(STDIN_FILENO);
  if (!on_terminal) return read_one_code(false);
  install_wait_handlers();
  int code = read_one_code(true);
  restore_terminal();
  remove_wait_handlers();
  return code;
}
