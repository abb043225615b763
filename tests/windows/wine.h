#ifndef WINE_H
#define WINE_H

// Windows programs run under Wine, in the prefix that the test run made and with the Wine
// server that it keeps up, with Wine's own messages off.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "greetings.h"

// The Wine loader, and a built .exe by name; a Unix path as Windows programs take it.
inline std::string wine() { return WINE; }
inline std::string exe(const std::string &name) { return PROGRAM_DIR "/" + name + ".exe"; }
inline std::string windows_path(const std::string &unix_path) { return "Z:" + unix_path; }

// Tests that need Wine; they fail under CI when it is missing, and skip elsewhere.
class WineTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("WINEPREFIX", WINE_PREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    if (!wine().empty()) return;
    if (getenv("CI") != nullptr) FAIL() << "Wine is required under CI";
    GTEST_SKIP() << "Wine is not installed";
  }
};

#endif
