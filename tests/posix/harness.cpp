/*
 * Starts a program under test with chosen standard streams, signals and, if asked, a
 * pseudo-terminal, then lets the test watch it from outside. Without a terminal the program is a
 * direct child; with one, a session leader stands between them, runs the program as a job, and
 * sends its process id and later its stops through an event pipe. The leader ends the way the job
 * ended, so waiting works alike in both cases. Waits for output and state changes have time
 * limits, so that a stuck program fails a test instead of hanging it.
 */
#include "harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace harness {

namespace {

using clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string &what) {
  // Reads errno, so it has to be called before anything else can overwrite the failed call's
  // error.
  throw std::runtime_error(what + ": " + strerror(errno));
}

int check(int result, const char *what) {
  if (result < 0) fail(what);
  return result;
}

// Waits for `fd` to become readable; false when the limit passes first.
bool readable(int fd, duration limit) {
  pollfd p = {fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, static_cast<int>(limit.count()));
  } while (ready < 0 && errno == EINTR);
  // A closed far end counts as ready too: the read that follows then returns at once with end of
  // file or an error.
  return ready > 0;
}

// Reads until the last write end of the pipe is closed, normally when the program ends. The
// deadline applies to each wait for more data, not to the whole, and what came before it passed is
// still returned.
std::string drain(int fd) {
  std::string text;
  char chunk[4096];
  for (;;) {
    if (!readable(fd, deadline)) break;
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, n);
  }
  return text;
}

// Tests the condition before the clock, so it is checked at least once even with a limit of zero.
template <typename Condition>
bool poll_until(Condition condition, duration limit) {
  auto end = clock::now() + limit;
  while (!condition()) {
    if (clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

namespace {

// GREET_PROGRAMS=static in the environment: the programs (and helpers) linked statically.
bool static_programs() {
  const char *chosen = getenv("GREET_PROGRAMS");
  return chosen != nullptr && std::string(chosen) == "static";
}

}  // namespace

std::string program(const std::string &name) {
  return std::string(static_programs() ? STATIC_PROGRAM_DIR : PROGRAM_DIR) + "/" + name;
}

std::string helper(const std::string &name) {
  return std::string(static_programs() ? STATIC_HELPER_DIR : HELPER_DIR) + "/" + name;
}

terminal::terminal() {
  master_ = check(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC), "posix_openpt");
  check(grantpt(master_), "grantpt");
  check(unlockpt(master_), "unlockpt");
  slave_path_ = ptsname(master_);
  // Keeping a slave descriptor open lets the settings be read after the program has ended, and
  // keeps reads of the master from failing once the program closes its own. O_NOCTTY stops the
  // terminal from becoming the test's own controlling terminal.
  slave_ = check(open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC), "open slave");
  termios settings = this->settings();
  settings.c_iflag |= IXANY;
  settings.c_cc[VMIN] = 3;  // meaningless in line mode, but must come back as it was
  settings.c_cc[VTIME] = 7;
  set_settings(settings);
  // Read back instead of copied, because tcsetattr reports success when it could make even one of
  // the changes.
  initial_ = this->settings();
}

terminal::~terminal() {
  if (master_ >= 0) close(master_);
  close(slave_);
}

termios terminal::settings() const {
  termios settings;
  check(tcgetattr(slave_, &settings), "tcgetattr");
  return settings;
}

void terminal::set_settings(const termios &settings) {
  // TCSANOW leaves typed input in the queue; TCSAFLUSH would discard it, and take_queued_input
  // relies on it staying.
  check(tcsetattr(slave_, TCSANOW, &settings), "tcsetattr");
}

termios terminal::silence_echo() {
  termios silent = initial_;
  silent.c_lflag &= ~ECHO;
  set_settings(silent);
  return silent;
}

bool terminal::wait_for_key_wait_mode(duration limit) const {
  return poll_until([&] { return (settings().c_lflag & (ICANON | ECHO)) == 0; }, limit);
}

bool terminal::wait_until_input_taken(duration limit) const {
  return poll_until(
      [&] {
        int queued = 0;
        return ioctl(slave_, FIONREAD, &queued) == 0 && queued == 0;
      },
      limit);
}

void terminal::type(const std::string &keys) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    fail("type");
  }
}

std::string terminal::read_screen(size_t count, duration limit) {
  std::string text;
  auto end = clock::now() + limit;
  while (text.size() < count) {
    auto left = std::chrono::duration_cast<duration>(end - clock::now());
    if (left.count() <= 0 || !readable(master_, left)) break;
    char chunk[256];
    // Asks for no more than is still missing: with 10 of 16 characters read, at most 6. Whatever
    // follows stays for the next read, so a test can check that nothing does.
    ssize_t n = read(master_, chunk, std::min(sizeof chunk, count - text.size()));
    if (n <= 0) break;
    text.append(chunk, n);
  }
  return text;
}

std::string terminal::read_screen_until_quiet(duration quiet) {
  std::string text;
  char chunk[256];
  // Every chunk starts the quiet period afresh, so this returns once the terminal has been silent
  // that long.
  while (readable(master_, quiet)) {
    ssize_t n = read(master_, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, n);
  }
  return text;
}

std::string terminal::take_queued_input() {
  termios saved = settings();
  termios raw = saved;
  // In line mode a read would not deliver keys that no line end follows. With VMIN and VTIME both
  // 0, a read of an empty queue returns 0 at once, which ends the loop.
  raw.c_lflag &= ~(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  set_settings(raw);
  std::string queued;
  char chunk[256];
  ssize_t n;
  while ((n = read(slave_, chunk, sizeof chunk)) > 0) queued.append(chunk, n);
  set_settings(saved);
  return queued;
}

void terminal::hang_up() {
  close(master_);
  // Tells the destructor that the descriptor is gone; its number may by then belong to something
  // else.
  master_ = -1;
}

bool same_settings(const termios &a, const termios &b) {
  // Compared field by field, since a memcmp of the whole structure would also compare padding.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

namespace {

// A stream resolved to a descriptor of ours: `fd`, or the terminal, opened by the session
// leader once it has made the terminal its own.
struct resolved_stream {
  int fd = -1;  // -1: closed
  bool terminal = false;
};

// Sets up the program's standard streams and signals, then runs it. No core files are left
// behind by the signals that the tests send.
[[noreturn]] void exec_program(const launch &how, resolved_stream in, resolved_stream out,
                               int stderr_fd, char *const argv[], char *const envp[]) {
  for (auto [from, target] : {std::pair{in, 0}, std::pair{out, 1}}) {
    if (from.fd < 0) {
      close(target);
    } else {
      // The copy made by dup2 does not inherit close-on-exec, so it survives execve while the
      // originals opened with O_CLOEXEC are closed.
      dup2(from.fd, target);
    }
  }
  dup2(stderr_fd, 2);
  rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // Ignored signals and the signal mask both carry over execve, so the program starts with them.
  // SIG_SETMASK replaces the inherited mask: an empty list means nothing is blocked.
  for (int signal_number : how.ignored_signals) signal(signal_number, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal_number : how.blocked_signals) sigaddset(&blocked, signal_number);
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
  execve(argv[0], argv, envp);
  _exit(127);
}

void send_int(int fd, int value) {
  if (write(fd, &value, sizeof value) != sizeof value) _exit(125);
}

// Gives nothing when the limit passes, and also when the writer has gone, since the read then
// returns 0 bytes.
std::optional<int> receive_int(int fd, duration limit) {
  int value;
  if (!readable(fd, limit) || read(fd, &value, sizeof value) != sizeof value) return {};
  return value;
}

// The session leader: takes the terminal, starts the program as a job and waits for it,
// reporting its stops to the test and ending as the program ended.
[[noreturn]] void lead_session(const launch &how, resolved_stream in, resolved_stream out,
                               int stderr_fd, char *const argv[], char *const envp[], int events) {
  // Our copy of the master side would keep the terminal from hanging up when the test
  // closes it.
  close(how.on_terminal->master_descriptor());
  // Only a session leader without a controlling terminal can acquire one, so this has to come
  // before TIOCSCTTY.
  setsid();
  int tty = open(how.on_terminal->slave_path().c_str(), O_RDWR);
  if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) < 0) _exit(126);
  if (in.terminal) in.fd = tty;
  if (out.terminal) out.fd = tty;
  // Holds the job back until its process group is in place and its id has been sent. Started
  // earlier, it could read the terminal from the background and be stopped by SIGTTIN.
  int go[2];
  if (pipe2(go, O_CLOEXEC) < 0) _exit(125);
  pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    char ready;
    // With this copy closed, the read below ends with 0 bytes if the leader dies, instead of
    // waiting forever.
    close(go[1]);
    if (read(go[0], &ready, 1) != 1) _exit(125);
    exec_program(how, in, out, stderr_fd, argv, envp);
  }
  // Parent and child both set the group, so it exists whichever runs first; tcsetpgrp needs it to.
  setpgid(job, job);
  if (!how.in_background) tcsetpgrp(tty, job);
  // A hang-up of the terminal is for the program to see, not for us.
  signal(SIGHUP, SIG_IGN);
  // The id must be the first value in the pipe: the process constructor takes the first one as the
  // id, and wait_stopped takes later ones as stop signals.
  send_int(events, job);
  if (write(go[1], "x", 1) != 1) _exit(125);
  int status;
  for (;;) {
    if (waitpid(job, &status, WUNTRACED) < 0) _exit(125);
    if (!WIFSTOPPED(status)) break;
    send_int(events, WSTOPSIG(status));
  }
  if (WIFSIGNALED(status)) {
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // The leader dies of the job's signal, so that the test's waitpid sees the same status: a job
    // killed by SIGINT shows up as killed by SIGINT. The default action must be restored first, as
    // SIGHUP is ignored above.
    signal(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

}  // namespace

process::process(const launch &how) {
  std::vector<int> ours;  // descriptors opened here for the program, closed once it runs
  auto opened = [&](int fd) {
    ours.push_back(fd);
    return fd;
  };
  resolved_stream in, out;
  switch (how.input.what) {
    case stream::kind::usual:
      in.terminal = how.on_terminal != nullptr;
      if (!in.terminal) in.fd = opened(check(open("/dev/null", O_RDONLY | O_CLOEXEC), "open"));
      break;
    case stream::kind::closed:
      break;
    case stream::kind::file:
      in.fd = opened(check(open(how.input.path.c_str(), O_RDONLY | O_CLOEXEC), "open stdin"));
      break;
    case stream::kind::descriptor:
      // A descriptor passed in stays the caller's: it is not added to the list, so the caller
      // closes it.
      in.fd = how.input.fd;
      break;
  }
  switch (how.output.what) {
    case stream::kind::usual:
      out.terminal = how.on_terminal != nullptr;
      if (!out.terminal) {
        int ends[2];
        check(pipe2(ends, O_CLOEXEC), "pipe");
        stdout_pipe_ = ends[0];
        out.fd = opened(ends[1]);
      }
      break;
    case stream::kind::closed:
      break;
    case stream::kind::file:
      out.fd = opened(
          check(open(how.output.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644),
                "create stdout file"));
      break;
    case stream::kind::descriptor:
      out.fd = how.output.fd;
      break;
  }
  int error_ends[2];
  check(pipe2(error_ends, O_CLOEXEC), "pipe");
  stderr_pipe_ = error_ends[0];
  opened(error_ends[1]);
  int event_ends[2] = {-1, -1};
  if (how.on_terminal != nullptr) check(pipe2(event_ends, O_CLOEXEC), "pipe");

  std::vector<std::string> words = {how.program};
  words.insert(words.end(), how.arguments.begin(), how.arguments.end());
  std::vector<char *> argv;
  // The pointers lead into the strings of words, so that vector must be complete before this loop;
  // growing it later could move them.
  for (auto &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char *> envp;
  if (!how.empty_environment) {
    for (char **e = environ; *e != nullptr; ++e) envp.push_back(*e);
  }
  envp.push_back(nullptr);

  waited_ = check(fork(), "fork");
  if (waited_ == 0) {
    if (how.on_terminal == nullptr) {
      exec_program(how, in, out, error_ends[1], argv.data(), envp.data());
    }
    close(event_ends[0]);
    lead_session(how, in, out, error_ends[1], argv.data(), envp.data(), event_ends[1]);
  }
  // waited_ is our own child, the one waitpid accepts; pid_ is where signals go. They differ on a
  // terminal, where the child is the session leader and pid_ becomes the job.
  pid_ = waited_;
  // Our copies of the write ends must go, or drain would not see the end of the output when the
  // program exits.
  for (int fd : ours) close(fd);
  if (how.on_terminal != nullptr) {
    close(event_ends[1]);
    events_ = event_ends[0];
    auto job = receive_int(events_, deadline);
    if (!job) throw std::runtime_error("the program's session did not start");
    pid_ = *job;
  }
}

process::~process() {
  if (!status_) {
    // Killing the job is enough on a terminal too: the leader sees it die and ends itself, which
    // lets the wait below return.
    kill(pid_, SIGKILL);
    waitpid(waited_, nullptr, 0);
  }
  if (stdout_pipe_ >= 0) close(stdout_pipe_);
  if (events_ >= 0) close(events_);
  close(stderr_pipe_);
}

bool process::running() {
  if (status_) return false;
  int status;
  // A child can be reaped only once, so its status is kept here and later calls answer from it.
  if (waitpid(waited_, &status, WNOHANG) == waited_) status_ = status;
  return !status_;
}

void process::send(int signal_number) { kill(pid_, signal_number); }

std::optional<int> process::wait(duration limit) {
  if (!poll_until([&] { return !running(); }, limit)) {
    kill(pid_, SIGKILL);
    waitpid(waited_, nullptr, 0);
    // Marks the child as reaped, so that neither running nor the destructor waits for or signals
    // an id that may have been reused. The timed-out call returns nullopt; a later one returns
    // this -1.
    status_ = -1;
    return std::nullopt;
  }
  return status_;
}

std::optional<int> process::wait_stopped(duration limit) {
  if (events_ < 0) throw std::logic_error("wait_stopped is for programs on a terminal");
  return receive_int(events_, limit);
}

// Empty unless standard output is the pipe made by the constructor. It reads until the program
// closes its end, so call it before wait when the output may be more than a pipe holds.
std::string process::output() { return stdout_pipe_ >= 0 ? drain(stdout_pipe_) : ""; }

std::string process::errors() { return drain(stderr_pipe_); }

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string &path, const std::string &contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

namespace {

// The folder that scratch_path hands out paths in, removed with everything in it when the
// test program ends.
class scratch_folder {
 public:
  scratch_folder() {
    char pattern[] = "/tmp/greet-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) fail("mkdtemp");
    path_ = pattern;
  }
  ~scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  scratch_folder(const scratch_folder &) = delete;
  scratch_folder &operator=(const scratch_folder &) = delete;

  std::string next(const std::string &name) {
    // The serial number keeps equal names apart: asking for "out" twice gives 1-out and 2-out.
    return (path_ / (std::to_string(++serial_) + "-" + name)).string();
  }

 private:
  std::filesystem::path path_;
  int serial_ = 0;
};

}  // namespace

std::string scratch_path(const std::string &name) {
  // Created at the first call and removed at normal exit. Forked children leave through _exit or
  // execve, neither of which runs this destructor, so they cannot delete the folder under the
  // test.
  static scratch_folder folder;
  return folder.next(name);
}

}  // namespace harness
