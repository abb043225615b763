// The system calls the programs make on standard input and output, seen through strace:
// how many writes, and when, for each kind of standard output.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

using namespace harness;

namespace {

// read and write calls on descriptors 0 and 1, as "read 0 a asked 1 got 1"; a writev to
// descriptor 1 (as a C library's stdio may make) shows as "writev 1 got N".
std::vector<std::string> stdio_calls(const std::string &command_program,
                                     const std::string &stdin_path,
                                     const std::string &stdout_path) {
  std::string trace = scratch_path("trace");
  process traced({.program = STRACE,
                  .arguments = {"-qq", "-e", "trace=read,write,writev", "-e", "signal=none", "-o",
                                trace, command_program},
                  .input = file_stream(stdin_path),
                  .output = file_stream(stdout_path)});
  EXPECT_EQ(traced.wait(), 0);
  std::vector<std::string> calls;
  std::ifstream lines(trace);
  std::regex call(R"re(^(read|write)\(([01]), "([^"]*)", (\d+)\)\s*= (\d+))re");
  std::regex vectored(R"re(^writev\(1, .*\)\s*= (\d+))re");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, vectored)) calls.push_back("writev 1 got " + m[1].str());
    if (!std::regex_search(line, m, call)) continue;
    calls.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " asked " + m[4].str() +
                    " got " + m[5].str());
  }
  return calls;
}

class WritePattern : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(STRACE).empty()) {
      if (getenv("CI") != nullptr) FAIL() << "strace is required under CI";
      GTEST_SKIP() << "strace is not installed";
    }
    write_file(keys, "ab");
  }
  std::string keys = scratch_path("keys");
};

TEST_F(WritePattern, OnADeviceTheGreetingGoesOutInOneWriteAtOnce) {
  EXPECT_EQ(stdio_calls(program("greet"), "/dev/null", "/dev/null"),
            std::vector<std::string>{"write 1 My first Program asked 16 got 16"});
  EXPECT_EQ(stdio_calls(program("keygreet"), keys, "/dev/null"),
            (std::vector<std::string>{"read 0 a asked 1 got 1",
                                      "write 1 My First Program asked 16 got 16",
                                      "read 0 b asked 1 got 1"}));
}

TEST_F(WritePattern, ToAFileTheGreetingGoesOutInOneWriteAtTheEnd) {
  EXPECT_EQ(stdio_calls(program("greet"), "/dev/null", scratch_path("out")),
            std::vector<std::string>{"write 1 My first Program asked 16 got 16"});
  EXPECT_EQ(stdio_calls(program("keygreet"), keys, scratch_path("out")),
            (std::vector<std::string>{"read 0 a asked 1 got 1", "read 0 b asked 1 got 1",
                                      "write 1 My First Program asked 16 got 16"}));
}

}  // namespace
