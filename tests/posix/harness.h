#ifndef HARNESS_H
#define HARNESS_H

// Runs the programs as a user meets them: on a pseudo-terminal, with files and pipes.
// Every wait here has a deadline, so a program that hangs fails its test instead of
// blocking the run.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

using namespace std::chrono_literals;
using duration = std::chrono::milliseconds;

constexpr duration deadline = 5000ms;
// How long a test watches for output that must not come.
constexpr duration quiet_period = 200ms;

// The path of a built program, and of a test helper: those linked dynamically, or, with
// GREET_PROGRAMS=static in the environment, those linked statically against musl.
std::string program(const std::string &name);
std::string helper(const std::string &name);

// A pseudo-terminal whose slave side becomes the controlling terminal of the programs
// started on it. It starts in the system's default line mode with a few unusual settings,
// so that a restore that misses a field shows.
class terminal {
 public:
  terminal();
  ~terminal();
  terminal(const terminal &) = delete;
  terminal &operator=(const terminal &) = delete;

  const std::string &slave_path() const { return slave_path_; }
  int master_descriptor() const { return master_; }
  termios settings() const;
  void set_settings(const termios &settings);
  const termios &initial_settings() const { return initial_; }
  // Turns echo off, so that keys typed ahead do not show, and returns the settings then.
  termios silence_echo();

  // Waits until the program has the terminal in its key-wait mode (no canonical input, no
  // echo), so that keys typed next are read in that mode.
  bool wait_for_key_wait_mode(duration limit = deadline) const;
  // Waits until every key typed so far has been read.
  bool wait_until_input_taken(duration limit = deadline) const;

  void type(const std::string &keys);
  // What the program writes to the screen: exactly `count` bytes, or whatever arrives
  // until nothing has come for `quiet`.
  std::string read_screen(size_t count, duration limit = deadline);
  std::string read_screen_until_quiet(duration quiet = quiet_period);
  // Takes what is still queued on the terminal's input, without waiting.
  std::string take_queued_input();
  // Hangs up the terminal, as closing a terminal window does.
  void hang_up();

 private:
  int master_ = -1;
  int slave_ = -1;  // kept open for the settings and the queued input
  std::string slave_path_;
  termios initial_{};
};

bool same_settings(const termios &a, const termios &b);

// Where one of the program's standard streams comes from or goes to.
struct stream {
  enum class kind {
    usual,       // the terminal when on one; else /dev/null for input, a pipe for output
    closed,      // no descriptor at all
    file,        // `path`, opened for reading, or created for writing
    descriptor,  // `fd`, one of the test's own
  };
  // Constructors rather than an aggregate: GCC 12 warns falsely (-Wmaybe-uninitialized)
  // on a string member of an aggregate nested in a designated initializer.
  stream() : stream(kind::usual) {}
  explicit stream(kind what, std::string path = {}, int fd = -1)
      : what(what), path(std::move(path)), fd(fd) {}

  kind what;
  std::string path;
  int fd;
};
inline stream closed_stream() { return stream(stream::kind::closed); }
inline stream file_stream(const std::string &path) { return stream(stream::kind::file, path); }
inline stream descriptor_stream(int fd) { return stream(stream::kind::descriptor, {}, fd); }

struct launch {
  std::string program{};
  std::vector<std::string> arguments{};
  stream input{};
  stream output{};  // the usual pipe: see process::output
  const terminal *on_terminal = nullptr;
  std::vector<int> ignored_signals{};  // ignored when the program starts
  std::vector<int> blocked_signals{};  // blocked when the program starts
  bool in_background = false;          // on the terminal, but not its foreground job
  bool empty_environment = false;
};

// A program on a terminal runs as a job of its own session, the way a shell starts it: a
// session leader owns the terminal and waits for the program, which runs in a process
// group of its own, the foreground one unless in_background. Signals go to the program.
class process {
 public:
  explicit process(const launch &how);
  ~process();
  process(const process &) = delete;
  process &operator=(const process &) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  void send(int signal_number);
  // The wait status, or nothing if it has not ended by the deadline (it is then killed).
  std::optional<int> wait(duration limit = deadline);
  // Waits until a program on a terminal is stopped by a signal, and says which.
  std::optional<int> wait_stopped(duration limit = deadline);
  // What it wrote to the stdout pipe, once it has ended.
  std::string output();
  std::string errors();

 private:
  pid_t pid_ = -1;     // the program
  pid_t waited_ = -1;  // its parent of ours: the program, or its session leader
  int events_ = -1;    // from the session leader: the program's pid, then each stop
  int stdout_pipe_ = -1;
  int stderr_pipe_ = -1;
  std::optional<int> status_;
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &contents);
// A fresh path in a scratch folder removed at exit.
std::string scratch_path(const std::string &name);

}  // namespace harness

#endif
