// Raw terminal bytes as PC keys: the description's strings, sequences cut short that wait for their rest,
// text in UTF-8 or the locale's bytes, and bytes that are no text at all.
#include "platform/terminal/key_reader.h"

#include <gtest/gtest.h>

namespace tolvex::platform {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The described strings share their first byte ESC, and two of them start with ESC O, so a reader
// must look past those bytes before it can choose a key.
KeyReaderOptions Options(bool utf8 = true) {
  KeyReaderOptions options;
  options.utf8 = utf8;
  options.described = {{"\033OM", TerminalKey::Enter}, {"\033OB", TerminalKey::Down}, {"\033[2~", TerminalKey::Insert}};
  return options;
}

TEST(KeyReader, TakesTheDescriptionsKeysAndText) {
  KeyReader reader(Options());
  std::vector<PcKey> keys;
  // Three keys arrive in one read with nothing between them, so the reader has to end the first
  // sequence at B for the a to count as text.
  reader.Feed(Bytes("\033OBa\033OM"), keys);
  EXPECT_EQ(keys, (std::vector<PcKey>{{keys::Down, 0}, {{'a', 30}, 0}, {keys::Enter, 0}}));
  EXPECT_FALSE(reader.Waiting());
}

TEST(KeyReader, ASequenceCutShortWaitsForItsRestAndAnEscapeAloneIsEscape) {
  KeyReader reader(Options());
  std::vector<PcKey> keys;
  // ESC [ is only the beginning of the described ESC [ 2 ~, so it gives no key yet and Waiting()
  // turns true.
  reader.Feed(Bytes("\033["), keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(reader.Waiting());
  reader.Feed(Bytes("2~"), keys);
  EXPECT_EQ(keys, (std::vector<PcKey>{{keys::Insert, 0}}));
  keys.clear();
  reader.Feed(Bytes("\033"), keys);
  EXPECT_TRUE(reader.Waiting());
  // A lone ESC could still begin a described string, so Feed holds it; Flush settles that nothing
  // more is coming and gives Escape.
  reader.Flush(keys);
  EXPECT_EQ(keys, (std::vector<PcKey>{{keys::Escape, 0}}));
  EXPECT_FALSE(reader.Waiting());
}

TEST(KeyReader, BytesThatAreNoTextGiveNoKeyAndNoEnd) {
  for (const bool utf8 : {true, false}) {
    KeyReader reader(Options(utf8));
    std::vector<PcKey> keys;
    for (int i = 0; i < 3; ++i) reader.Feed(Bytes("\xff"), keys);
    reader.Flush(keys);
    EXPECT_TRUE(keys.empty()) << utf8;
  }
}

TEST(KeyReader, TextSplitAcrossReadsAndTheLocalesBytes) {
  KeyReader reader(Options());
  std::vector<PcKey> keys;
  reader.Feed(Bytes("\xc3"), keys);
  EXPECT_TRUE(reader.Waiting());
  reader.Feed(Bytes("\xa9"), keys);
  EXPECT_EQ(keys, (std::vector<PcKey>{{{130, 0}, 0}}));  // é
  KeyReaderOptions latin = Options(false);
  // The table starts at byte 0x80, so 0xE9 lands at index 105. Byte 0xFF gets no entry here and
  // adds no key to the one expected below.
  latin.highBytes[0xE9 - 0x80] = U'\u00E9';
  KeyReader latinReader(latin);
  keys.clear();
  latinReader.Feed(Bytes("\xe9\xff"), keys);
  EXPECT_EQ(keys, (std::vector<PcKey>{{{130, 0}, 0}}));
}

}  // namespace
}  // namespace tolvex::platform
