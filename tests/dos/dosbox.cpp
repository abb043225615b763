/*
 * A session owns a scratch folder in /tmp, and files in it are how a test and DOS exchange data.
 * Construction creates the folder and copies the programs in, inputs are added next, and a run
 * wraps the given lines in RUN.BAT and starts DOSBox on it as a child process. Results are then
 * picked up by name from the same folder, so they must be read before the session is destroyed,
 * which deletes it.
 */
#include "dosbox.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr auto dosbox_deadline = std::chrono::seconds(120);

const char configuration[] =
    "[sdl]\nfullscreen=false\n"
    "[cpu]\ncycles=max\n"
    "[mixer]\nnosound=true\n"
    "[sblaster]\nsbtype=none\n"
    "[gus]\ngus=false\n"
    "[speaker]\npcspeaker=false\ntandy=off\n";

// Turns greet.com into GREET.COM. The lambda takes an unsigned char because toupper is undefined
// for negative values other than EOF, which a plain char may hold.
std::string upper(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

}  // namespace

bool dos_session::available() { return DOSBOX[0] != '\0' && access(DOSBOX, X_OK) == 0; }

dos_session::dos_session() {
  char pattern[] = "/tmp/greet-dos-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  for (const char *program : {PROGRAM_DIR "/greet.com", PROGRAM_DIR "/keygreet.com",
                              TOOL_DIR "/keydrv.com", TOOL_DIR "/dirty.com", TOOL_DIR "/fmt.com",
                              TOOL_DIR "/noout.com", TOOL_DIR "/getchp.com"}) {
    fs::path from = program;
    fs::copy_file(from, folder_ / upper(from.filename().string()));
  }
}

dos_session::~dos_session() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void dos_session::add_file(const std::string &name, const std::string &contents) {
  std::ofstream(folder_ / upper(name), std::ios::binary) << contents;
}

// True means that DOSBox ended within the deadline; its exit status is not looked at, so callers
// judge a run by the files it left.
bool dos_session::run(const std::vector<std::string> &lines) {
  std::string batch = "@ECHO OFF\r\n";
  for (const auto &line : lines) batch += line + "\r\n";
  batch += "EXIT\r\n";  // a batch file given on the command line takes over; it must end it
  add_file("RUN.BAT", batch);
  fs::path conf = folder_ / "dosbox.conf";
  std::ofstream(conf) << configuration;
  std::string mount = "mount c \"" + folder_.string() + "\"";

  pid_t dosbox = fork();
  if (dosbox < 0) throw std::runtime_error("fork failed");
  if (dosbox == 0) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string log = (folder_ / "dosbox.log").string();
    if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(126);
    execl(DOSBOX, DOSBOX, "-conf", conf.c_str(), "-c", mount.c_str(), "-c", "c:", "-c", "RUN.BAT",
          static_cast<char *>(nullptr));
    // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
    // otherwise run and be flushed twice.
    _exit(127);
  }
  auto end = std::chrono::steady_clock::now() + dosbox_deadline;
  while (waitpid(dosbox, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(dosbox, SIGKILL);
      // SIGKILL cannot be caught, so this wait is short; it reaps the child before the folder can
      // be removed.
      waitpid(dosbox, nullptr, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<std::string> dos_session::file(const std::string &name) const {
  std::ifstream in(folder_ / upper(name), std::ios::binary);
  // A file that DOS never created gives nullopt, while an empty one gives an empty string, so
  // tests can tell the two apart.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void DosTest::SetUp() {
  if (dos_session::available()) return;
  if (getenv("CI") != nullptr) FAIL() << "DOSBox is required under CI: " << DOSBOX;
  GTEST_SKIP() << "DOSBox is not installed";
}
