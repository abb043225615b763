#ifndef DOSBOX_H
#define DOSBOX_H

// Runs batch lines in DOSBox, headless, in a scratch folder mounted as drive C: that holds
// the .COM programs and the DOS test tools. DOS writes its files to the disk when it closes
// them, so results are read only after DOSBox has ended by itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "greetings.h"

class dos_session {
 public:
  dos_session();
  ~dos_session();
  dos_session(const dos_session &) = delete;
  dos_session &operator=(const dos_session &) = delete;

  // Whether DOSBox can be run; under CI its absence is a failure, never a skip.
  static bool available();

  void add_file(const std::string &name, const std::string &contents);
  // Runs the lines as a batch file; false if DOSBox had to be stopped.
  bool run(const std::vector<std::string> &lines);
  // A file that DOS wrote (DOS names are upper case on the host).
  std::optional<std::string> file(const std::string &name) const;

 private:
  std::filesystem::path folder_;
};

// Tests that need DOSBox; they fail under CI when it is missing, and skip elsewhere.
class DosTest : public testing::Test {
 protected:
  void SetUp() override;
};

#endif
