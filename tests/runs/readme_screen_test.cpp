// The README's picture of the first screen of `make run` is what the program shows: comparison mode on
// copies of the samples in examples/, the dates left out, since they are those of the copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "support/pc_keys.h"
#include "support/run_fixture.h"
#include "support/screen_text.h"

namespace tolvex::testing {
namespace {

const std::filesystem::path kSource = TOLVEX_SOURCE_DIR;

// The lines of the ```text block that follows the README's words about the first screen.
std::string ReadmePicture() {
  std::ifstream in(kSource / "README.md");
  EXPECT_TRUE(in) << "README.md";
  std::string picture, line;
  bool found = false, inside = false;
  while (std::getline(in, line)) {
    if (line.find("The first screen of `make run`") != std::string::npos) found = true;
    if (!found) continue;
    if (inside && line == "```") break;
    if (inside) picture += line + "\n";
    if (line == "```text") inside = true;
  }
  EXPECT_FALSE(picture.empty()) << "no picture of the first screen in README.md";
  return picture;
}

// A file's date and time as the header shows them, "12/20/26 21:47".
std::string WithoutDates(const std::string& picture) {
  static const std::regex kStamp("[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}");
  return std::regex_replace(picture, kStamp, "MM/DD/YY hh:mm");
}

class ReadmeScreenTest : public RunFixture {};

TEST_F(ReadmeScreenTest, TheFirstScreenOfMakeRunIsTheReadmesPicture) {
  for (const char* name : {"CHANNELS.NME", "OTHERBBS.NME"})
    std::filesystem::copy_file(kSource / "examples" / name, dir_.Path() / name);
  std::optional<platform::TextScreen> first;
  Keys().beforeWait = [&](std::optional<double> until) {
    if (!until && !first) first = Run().Screen();  // the editor's first wait for a key
  };
  PressAfterLoading({keys::Escape});
  RunOn((dir_.Path() / "CHANNELS.NME").string() + " " + (dir_.Path() / "OTHERBBS.NME").string());
  ASSERT_TRUE(first.has_value());

  // Column 80 is never written; the README's picture stops at the frame.
  EXPECT_EQ(WithoutDates(RowsPicture(*first, 1, first->Rows(), 1, 79)), WithoutDates(ReadmePicture()));
  // The colours the README names: the list yellow on blue (L), channel 1's name in file 1's column black on
  // light grey (C), and the marker of channel 3 red on light grey (M).
  EXPECT_EQ(AttributesPicture(*first, 8, 10, 13, 66), Picture({
                                                          "LLLLLLLLLLLLLLLLLCCCCCCCCCCCCNNNNLLLLLNNNNLLLLLLLLLLLL",
                                                          "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLNNNNLLLLLNNNNLLLLLLLLLLLL",
                                                          "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLNNNNMMMMMNNNNLLLLLLLLLLLL",
                                                      }));
}

}  // namespace
}  // namespace tolvex::testing
