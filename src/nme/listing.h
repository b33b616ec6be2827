#pragma once
// The lines nme prints about channels, as text or as JSON, written straight to an output as they are made.
#include <string_view>

#include "nme/text_out.h"

namespace tolvex::nme {

// Channels of one file: "N<TAB>name" lines, or a JSON array of {channel, name, bytes}.
class ChannelListing {
 public:
  ChannelListing(TextOut& out, bool json) : out_(out), json_(json) {}
  // A channel and its record (11 bytes).
  void Add(int channel, std::string_view record);
  // Ends the JSON array, which is there even when empty; lines need no end.
  void Finish();

 private:
  TextOut& out_;
  bool json_;
  bool any_ = false;
};

// Channels of two files: "N<TAB>name 1<TAB>name 2" lines, or a JSON array of {channel, name1, name2,
// bytes1, bytes2} where the bytes of a channel beyond a file's end (an empty record) are null.
class PairListing {
 public:
  PairListing(TextOut& out, bool json) : out_(out), json_(json) {}
  void Add(int channel, std::string_view record1, std::string_view record2);
  void Finish();

 private:
  TextOut& out_;
  bool json_;
  bool any_ = false;
};

}  // namespace tolvex::nme
