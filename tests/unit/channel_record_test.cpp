// The record module's rule for names that are written, and the way a typed name becomes code page 437.
#include "channels/channel_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolvex::channels {
namespace {

TEST(ChannelRecord, TheRecordOfANameIsItsBytesThenZerosToEleven) {
  EXPECT_EQ(RecordOf("NEWS"), std::string("NEWS\0\0\0\0\0\0\0", 11));
  // A name of ten characters fills the name field; the end byte stays zero, and it reads back whole.
  EXPECT_EQ(RecordOf("TENCHARSXY"), std::string("TENCHARSXY\0", 11));
  EXPECT_EQ(RecordName(RecordOf("TENCHARSXY")), "TENCHARSXY");
  EXPECT_EQ(RecordOf(""), std::string(11, '\0'));
  EXPECT_EQ(RecordPosition(kLastChannel), 67'584);
}

TEST(ChannelRecord, TheNameRuleForWriting) {
  const struct {
    std::string name;
    std::optional<NameFault> fault;
  } cases[] = {
      {"A", std::nullopt},
      {"TENCHARSXY", std::nullopt},
      {"\x01\x7f\xe1\xff", std::nullopt},  // any code page 437 character but the blank and zero
      {"", NameFault::Empty},
      {"ELEVENCHARS", NameFault::TooLong},
      {"NE WS", NameFault::Blank},
      {" NEWS", NameFault::Blank},
      {std::string("NE\0WS", 5), NameFault::ZeroByte},
  };
  for (const auto& c : cases) EXPECT_EQ(NameFaultOf(c.name), c.fault) << c.name;
}

TEST(ChannelRecord, ATypedNameBecomesCodePage437) {
  EXPECT_EQ(EncodeName(U"NEWS").name, "NEWS");
  EXPECT_EQ(EncodeName(U"Z\u00FCrich").name, "Z\x81rich");
  EXPECT_EQ(EncodeName(U"\u2554\u2550\u03B1\u263A").name, "\xC9\xCD\xE0\x01");
  EXPECT_EQ(EncodeName(U"\u03B2").name, "\xE1");  // a look-alike that the PC's keyboard takes
  const EncodedName ten = EncodeName(U"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9");
  EXPECT_FALSE(ten.fault);
  EXPECT_EQ(ten.name, std::string(10, '\x82'));  // ten characters, twenty bytes of UTF-8
}

TEST(ChannelRecord, ATypedNameThatCannotBeWritten) {
  const struct {
    std::u32string typed;
    NameFault fault;
    std::size_t at;
  } cases[] = {
      {U"", NameFault::Empty, 0},
      {U"ELEVENCHARS", NameFault::TooLong, 10},
      {U"NE WS", NameFault::Blank, 2},
      {U"\u20ACURO", NameFault::NotInCodePage, 0},
      {U"AB\tC", NameFault::NotInCodePage, 2},  // a control character is no glyph of the code page
      {U"A\U0001F600", NameFault::NotInCodePage, 1},
      {std::u32string(U"A\0B", 3), NameFault::ZeroByte, 1},
      // A bad character is named before the length.
      {U"ELEVENCHAR\u20AC", NameFault::NotInCodePage, 10},
  };
  for (const auto& c : cases) {
    const EncodedName encoded = EncodeName(c.typed);
    EXPECT_EQ(encoded.fault, c.fault) << encoded.at;
    EXPECT_EQ(encoded.at, c.at);
    EXPECT_TRUE(encoded.name.empty());
  }
}

// Another program's change to a record stops a write unless the record is as it was read or holds already
// what is to be written; beyond the file's end (empty) a channel is unassigned.
TEST(ChannelRecord, AChangeByAnotherStandsInTheWayOnlyWhereItMatters) {
  const std::string news = RecordOf("NEWS"), talk = RecordOf("TALK"), unassigned = RecordOf("");
  struct Case {
    const char* name;
    std::string read, now, wanted;
    bool inTheWay;
  };
  const Case cases[] = {
      {"as read", news, news, talk, false},
      {"changed to what is wanted", news, talk, talk, false},
      {"changed to something else", news, RecordOf("JAZZ"), talk, true},
      {"cut off, and to be cleared", news, "", unassigned, false},
      {"cut off, and to be named", news, "", talk, true},
      {"beyond the end as read", "", "", talk, false},
      {"added since, and to be cleared", "", news, unassigned, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangedInTheWay(c.read, c.now, c.wanted), c.inTheWay);
  }
}

}  // namespace
}  // namespace tolvex::channels
