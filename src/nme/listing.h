#pragma once
// The lines nme prints about channels, as text or as JSON; built whole and written at once.
#include <string>
#include <string_view>

#include "nme/channel_file.h"

namespace tolvex::nme {

// Channels of one file: "N<TAB>name" lines, or a JSON array of {channel, name, bytes}.
class ChannelListing {
 public:
  explicit ChannelListing(bool json) : json_(json) {}
  void Add(const ChannelFile& file, int channel);
  std::string Finish();

 private:
  bool json_;
  std::string text_;
  bool any_ = false;
};

// Channels of two files: "N<TAB>name 1<TAB>name 2" lines, or a JSON array of {channel, name1, name2,
// bytes1, bytes2} where the bytes of a channel beyond a file's end are null.
class PairListing {
 public:
  explicit PairListing(bool json) : json_(json) {}
  void Add(int channel, std::string_view record1, std::string_view record2);
  std::string Finish();

 private:
  bool json_;
  std::string text_;
  bool any_ = false;
};

}  // namespace tolvex::nme
