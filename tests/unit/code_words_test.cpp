// The plain words of every code: each code the PC can report has its own, nothing shows as a bare
// number, and the manual page's DIAGNOSTICS say the same as the table.
#include "control/code_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/dos_files.h"

namespace tolvex::testing {
namespace {

using control::CodeSource;

// The codes the program can show on the ECode line, and those of the store behind the error report.
const std::vector<std::int16_t> kFileCodes = {1,  2,   3,   4,   5,   6,   7,   8,   9,   10,  11,
                                              12, 258, 259, 260, 261, 262, 268, 274, 288, 289, 295};
// Both sources use numbers such as 1, 3 and 8, so a lookup needs the source as well as the code.
const std::vector<std::int16_t> kStoreCodes = {1, 3, 5, 6, 7, 8, 10};

// A bare number such as "300" has no letters and fails the threshold of ten. The lambda takes
// unsigned char because isalpha is undefined for a negative char.
bool HasLetters(const std::string& text) {
  return std::count_if(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; }) >= 10;
}

// One set collects the words of both sources, so a file code and a store code may not share a text
// either.
TEST(CodeWordsTest, EveryCodeTheProgramCanShowHasWordsOfItsOwn) {
  std::set<std::string> seen;
  for (const auto& [source, codes] :
       {std::pair{CodeSource::FileServices, kFileCodes}, std::pair{CodeSource::RecordStore, kStoreCodes}}) {
    for (const std::int16_t code : codes) {
      SCOPED_TRACE(std::to_string(code));
      const control::CodeWords* entry = control::FindCodeWords(source, code);
      ASSERT_NE(entry, nullptr);
      EXPECT_TRUE(HasLetters(std::string(entry->words)));
      EXPECT_FALSE(entry->name.empty());
      EXPECT_TRUE(seen.insert(std::string(entry->words)).second) << "two codes say the same: " << entry->words;
      EXPECT_EQ(control::WordsOf(source, code), entry->words);
    }
  }
  // When every insertion above succeeded, seen holds 22 + 7 = 29 texts, so one extra table entry
  // makes the sizes differ. A code added to the table must also be added to the lists above.
  EXPECT_EQ(seen.size(), std::size(control::kCodeWords)) << "the table holds a code the program cannot show";
}

TEST(CodeWordsTest, EveryErrorThePcReportsIsInTheTable) {
  namespace dos = platform::dos_error;
  namespace device = platform::device_error;
  // DOS errors are looked up as 256 plus the error number, so access denied, error 5, becomes 261.
  // The device errors below are looked up unshifted.
  for (const std::uint8_t error :
       {dos::FileNotFound, dos::PathNotFound, dos::TooManyOpenFiles, dos::AccessDenied, dos::InvalidHandle,
        dos::InvalidAccess, dos::NoMoreFiles, dos::SharingViolation, dos::LockViolation, dos::DiskFull})
    EXPECT_NE(control::FindCodeWords(CodeSource::FileServices, static_cast<std::int16_t>(256 + error)), nullptr)
        << "DOS error " << int{error};
  for (const std::uint8_t error : {device::WriteFault, device::ReadFault, device::GeneralFailure})
    EXPECT_NE(control::FindCodeWords(CodeSource::FileServices, error), nullptr) << "device error " << int{error};
}

TEST(CodeWordsTest, ACodeOutsideTheTableStillGetsASentence) {
  // None of these numbers is in either list. 257 is 256 + 1, 511 is 256 + 255, the largest error a
  // byte can hold, and 600 lies beyond that range.
  for (const int number : {-1, 0, 13, 257, 300, 511, 600, 32767}) {
    const auto code = static_cast<std::int16_t>(number);
    for (const CodeSource source : {CodeSource::FileServices, CodeSource::RecordStore}) {
      const std::string words = control::WordsOf(source, code);
      EXPECT_TRUE(HasLetters(words)) << code << ": " << words;
      EXPECT_NE(words, std::to_string(code));
    }
  }
  // The DOS number comes back by taking off 256: 300 - 256 = 44. A label has no such fallback, so
  // the same code shows there as its number alone.
  EXPECT_EQ(control::WordsOf(CodeSource::FileServices, std::int16_t{300}), "DOS refused the request with error 44");
  EXPECT_EQ(control::CodeLabel(CodeSource::FileServices, 261), "code 261, access denied");
  EXPECT_EQ(control::CodeLabel(CodeSource::RecordStore, 8), "store code 8, no such element");
  EXPECT_EQ(control::CodeLabel(CodeSource::FileServices, 300), "code 300");
}

// The manual page's DIAGNOSTICS: its subsections (".SS heading") with their ".TP / .B code / words" items,
// and the whole section's text.
std::map<std::string, std::map<std::string, std::string>> ManualDiagnostics(std::string& section) {
  // A page that cannot be opened gives no lines, so section stays empty and the caller's assertion
  // stops the test.
  std::ifstream in(TOLVEX_SOURCE_DIR "/docs/tolvex.1");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::map<std::string, std::map<std::string, std::string>> items;
  bool inside = false;
  std::string heading;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(".SH", 0) == 0) {
      inside = line == ".SH DIAGNOSTICS";
      continue;
    }
    if (!inside) continue;
    section += line + "\n";
    if (line.rfind(".SS ", 0) == 0) heading = line.substr(4);
    // Bold text counts as a code only straight after .TP. The i == 0 check keeps lines[i - 1] in
    // bounds.
    if (line.rfind(".B ", 0) != 0 || i == 0 || lines[i - 1] != ".TP") continue;
    // The item's text: the lines up to the next request, joined as they are filled.
    std::string text;
    // j runs ahead without moving i, so the outer loop still visits these lines and adds them to
    // section.
    for (std::size_t j = i + 1; j < lines.size() && !lines[j].empty() && lines[j][0] != '.'; ++j)
      text += (text.empty() ? "" : " ") + lines[j];
    items[heading][line.substr(3)] = text;
  }
  return items;
}

TEST(CodeWordsTest, TheManualPageSaysWhatTheTableSays) {
  std::string section;
  const auto items = ManualDiagnostics(section);
  ASSERT_FALSE(section.empty()) << "no DIAGNOSTICS in docs/tolvex.1";
  std::map<std::string, std::string> file, store;
  for (const auto& [heading, entries] : items) {
    if (heading.find("ECode error") != std::string::npos) file = entries;
    if (heading.find("PLEASE WRITE DOWN") != std::string::npos) store = entries;
  }
  std::map<std::string, std::string> expectedFile, expectedStore;
  for (const control::CodeWords& entry : control::kCodeWords) {
    auto& expected = entry.source == CodeSource::FileServices ? expectedFile : expectedStore;
    // Rebuilds the item as the page must print it: code 261 gives the key "261" and a text that
    // begins "access denied: " and ends with a full stop.
    expected[std::to_string(entry.code)] = std::string(entry.name) + ": " + std::string(entry.words) + ".";
  }
  // Whole maps are compared, so a code found only on the page fails just like one found only in
  // the table. A subsection heading that no longer matches leaves its map empty and fails here
  // too.
  EXPECT_EQ(file, expectedFile);
  EXPECT_EQ(store, expectedStore);
  std::replace(section.begin(), section.end(), '\n', ' ');  // a sentence may run over lines
  EXPECT_NE(section.find(std::string(control::kSetmemWords)), std::string::npos);
  EXPECT_NE(section.find(std::string(control::kSetmemText)), std::string::npos);
}

}  // namespace
}  // namespace tolvex::testing
