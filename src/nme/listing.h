#pragma once
// The lines nme prints about channels, as text or as JSON, made in a buffer of their own and written to the
// output a piece at a time.
#include <array>
#include <string_view>

#include "nme/shown_text.h"
#include "nme/text_out.h"

namespace tolvex::nme {

// The lines in the making, sent on in pieces of many lines.
class LineBuffer {
 public:
  explicit LineBuffer(TextOut& out) : out_(out), glyphs_(nme::Glyphs()) {}
  ~LineBuffer() { Send(); }
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  // Room for one line of any listing, at least; written up to the returned end by End.
  char* Begin();
  void End(char* end) { used_ = static_cast<std::size_t>(end - bytes_.data()); }
  void Send();
  const GlyphTable& Table() const { return glyphs_; }

 private:
  static constexpr std::size_t kLineBytes = 256;
  TextOut& out_;
  const GlyphTable& glyphs_;
  std::size_t used_ = 0;
  std::array<char, 64 * 1024> bytes_;  // left unset: only what is written is sent
};

// Channels of one file: "N<TAB>name" lines, or a JSON array of {channel, name, bytes}.
class ChannelListing {
 public:
  ChannelListing(TextOut& out, bool json) : lines_(out), json_(json) {}
  // A channel and its record (11 bytes).
  void Add(int channel, std::string_view record);
  // Ends the JSON array, which is there even when empty, and sends the rest; lines need no end.
  void Finish();

 private:
  LineBuffer lines_;
  bool json_;
  bool any_ = false;
};

// Names alone, a line each: get's answer.
class NameLines {
 public:
  explicit NameLines(TextOut& out) : lines_(out) {}
  void Add(std::string_view record);

 private:
  LineBuffer lines_;
};

// Channels of two files: "N<TAB>name 1<TAB>name 2" lines, or a JSON array of {channel, name1, name2,
// bytes1, bytes2} where the bytes of a channel beyond a file's end (an empty record) are null.
class PairListing {
 public:
  PairListing(TextOut& out, bool json) : lines_(out), json_(json) {}
  void Add(int channel, std::string_view record1, std::string_view record2);
  void Finish();

 private:
  LineBuffer lines_;
  bool json_;
  bool any_ = false;
};

}  // namespace tolvex::nme
