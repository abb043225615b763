// Key wait on POSIX. On a terminal, the first wait sets the line discipline so that one
// byte ends a read and no key is echoed or turned into a signal, and it stays so until the
// program ends: a key typed while the greeting is written is queued silently for the next
// wait. The settings found are put back at the end, however the process gets there.
// Elsewhere each wait is a plain one-byte read, so nothing is consumed beyond the code
// returned.

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "console.h"

namespace {

// Every signal whose default action ends the process: each one restores the terminal
// first. SIGKILL cannot be caught. The real-time signals are added at run time.
const int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS, SIGFPE,    SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

termios saved_settings;
termios wait_settings;
// From the first wait until the program ends.
volatile sig_atomic_t wait_mode_wanted = 0;
// Set only once the wait settings are in force; the signal handlers read it.
volatile sig_atomic_t terminal_changed = 0;

// The settings belong to the foreground job; a terminal that is not the controlling one has
// no foreground job, and job control does not apply to it.
bool may_change_terminal() {
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);
}

// Both are safe in a signal handler. A process that has been put in the background leaves
// the terminal to the job that now owns it (and would be stopped by SIGTTOU if it tried).
// TCSANOW: pending input is kept.
void apply_wait_settings() {
  if (wait_mode_wanted && may_change_terminal() &&
      tcsetattr(STDIN_FILENO, TCSANOW, &wait_settings) == 0) {
    terminal_changed = 1;
  }
}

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

// Holds every signal off for the life of the object, so that no handler runs between a
// change of the terminal and the flag that records it.
class signals_held {
 public:
  signals_held() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous_);
  }
  ~signals_held() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  signals_held(const signals_held &) = delete;
  signals_held &operator=(const signals_held &) = delete;

 private:
  sigset_t previous_;
};

// SA_RESETHAND and SA_NODEFER: by the time raise runs the default action is back and the
// signal is not blocked, so the process ends by this very signal, with a core dump where
// that is the signal's default.
void end_by_signal(int signal_number) {
  restore_terminal();
  raise(signal_number);
}

void install(int signal_number, void (*handler)(int), int flags, int held = 0) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;  // no SA_RESTART: the read returns EINTR and the loop goes on
  sigemptyset(&action.sa_mask);
  if (held != 0) sigaddset(&action.sa_mask, held);
  sigaction(signal_number, &action, nullptr);
}

bool ignored_at_start(int signal_number) {
  struct sigaction current;
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void install_unless_ignored(int signal_number, void (*handler)(int), int flags, int held = 0) {
  if (!ignored_at_start(signal_number)) install(signal_number, handler, flags, held);
}

// A stop from outside (SIGTSTP) gives the terminal back before the process stops.
// SIGCONT is held until the handler returns, so that its handler cannot put the wait
// settings back between the restore and the stop.
void stop_with_terminal_restored(int) {
  int saved_errno = errno;
  restore_terminal();
  raise(SIGTSTP);
  install(SIGTSTP, stop_with_terminal_restored, SA_RESETHAND | SA_NODEFER, SIGCONT);
  errno = saved_errno;
}

// After any stop, SIGSTOP included, whoever had the terminal meanwhile may have changed
// it: the wait settings are put back at once, wherever the process was.
void reapply_after_continue(int) {
  int saved_errno = errno;
  apply_wait_settings();
  errno = saved_errno;
}

// The wait relies on SIGCONT's handler; a process started with it blocked would never run
// it.
void let_continue_through() {
  sigset_t continue_only;
  sigemptyset(&continue_only);
  sigaddset(&continue_only, SIGCONT);
  sigprocmask(SIG_UNBLOCK, &continue_only, nullptr);
}

// The terminal in its wait settings, from the first wait until the program ends: applied
// here, and again by SIGCONT's handler after any stop (a background job gets them when it
// is brought to the foreground). The destructor, run at exit, puts back the settings found.
class wait_mode {
 public:
  wait_mode() {
    {
      signals_held held;
      if (tcgetattr(STDIN_FILENO, &saved_settings) != 0) return;
      wait_settings = settings_for_wait(saved_settings);
      for (int signal_number : ending_signals) {
        install_unless_ignored(signal_number, end_by_signal, SA_RESETHAND | SA_NODEFER);
      }
      for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        install_unless_ignored(signal_number, end_by_signal, SA_RESETHAND | SA_NODEFER);
      }
      install_unless_ignored(SIGTSTP, stop_with_terminal_restored, SA_RESETHAND | SA_NODEFER,
                             SIGCONT);
      install(SIGCONT, reapply_after_continue, 0);
      wait_mode_wanted = 1;
      apply_wait_settings();
    }
    let_continue_through();
  }
  ~wait_mode() {
    signals_held held;
    wait_mode_wanted = 0;
    restore_terminal();
  }
  wait_mode(const wait_mode &) = delete;
  wait_mode &operator=(const wait_mode &) = delete;
};

// An inherited non-blocking descriptor: sleep until there is something to read instead of
// spinning on EAGAIN.
bool wait_until_readable() {
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, -1) >= 0 || errno == EINTR;
}

int read_one_code() {
  for (;;) {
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
  if (isatty(STDIN_FILENO)) {
    static wait_mode terminal_in_wait_mode;  // made by the first wait, undone at exit
  }
  return read_one_code();
}
