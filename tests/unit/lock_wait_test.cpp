// The wait for another program's lock as the operator writes it (nme --wait, TOLVEX_LOCK_WAIT): seconds
// with a fraction, and nothing else; in words for the messages; ten seconds unless set, as both manual
// pages say.
#include "platform/host/lock_wait.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace tolvex::platform {
namespace {

TEST(LockWaitTest, TakesSecondsAndNothingElse) {
  const struct {
    const char* seconds;
    std::optional<int> milliseconds;
  } cases[] = {
      {"10", 10'000},
      {"0", 0},
      {"0.2", 200},
      {".5", 500},
      {"5.", 5'000},
      {"007", 7'000},
      {"1.2345", 1'235},  // a part of a millisecond counts as a whole one
      {"0.0001", 1},      // so that only 0 means not to wait
      {"0.000", 0},
      {"86400", 86'400'000},
      {"86400.0001", std::nullopt},  // more than a day
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1s", std::nullopt},
      {"1e3", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LockWaitOf(c.seconds), c.milliseconds) << '"' << c.seconds << '"';
}

TEST(LockWaitTest, SaysTheWaitInWords) {
  EXPECT_EQ(SecondsWords(10'000), "10 seconds");
  EXPECT_EQ(SecondsWords(1'000), "1 second");
  EXPECT_EQ(SecondsWords(200), "0.2 seconds");
  EXPECT_EQ(SecondsWords(150), "0.15 seconds");
  EXPECT_EQ(SecondsWords(1'235), "1.235 seconds");
  EXPECT_EQ(SecondsWords(0), "0 seconds");
}

// The text of the entry for TOLVEX_LOCK_WAIT in a manual page's ENVIRONMENT.
std::string EnvironmentEntry(const std::string& page) {
  std::ifstream in(std::string(TOLVEX_SOURCE_DIR) + "/docs/" + page);
  EXPECT_TRUE(in) << page;
  std::string section, line, entry;
  bool inEntry = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH ", 0) == 0) section = line.substr(4);
    if (section != "ENVIRONMENT") continue;
    if (line == ".TP" || line.rfind(".SH ", 0) == 0) inEntry = false;
    if (line == ".B TOLVEX_LOCK_WAIT") inEntry = true;
    if (inEntry) entry += line + "\n";
  }
  return entry;
}

TEST(LockWaitTest, TheDefaultIsWhatTheManualPagesSay) {
  const std::string words = SecondsWords(kDefaultLockWaitMilliseconds);
  for (const char* page : {"nme.1", "tolvex.1"}) {
    const std::string entry = EnvironmentEntry(page);
    EXPECT_NE(entry.find(words + " when it is unset or empty"), std::string::npos) << page << ":\n" << entry;
  }
}

}  // namespace
}  // namespace tolvex::platform
