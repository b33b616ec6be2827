#pragma once
// A fresh directory for one test's files, removed with everything in it afterwards.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes a file with these bytes and returns its full path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// A CHANNELS.NME image: `records` records of 11 bytes, the given names in channels 0, 1, 2, ...
// (an empty name leaves the record unassigned).
std::string ChannelFile(std::size_t records, const std::vector<std::string>& names = {});
// The image with record `channel` replaced by these 11 bytes, or added with zero bytes filling any gap.
std::string WithRecord(std::string bytes, int channel, const std::string& record);

// How a channel file's bytes differ from those expected, in words a failure can show instead of both files:
// their lengths when they differ, and the first record that differs, both ways, its bytes escaped. Empty
// when they are the same.
std::string ChannelFileDifference(std::string_view got, std::string_view expected);

}  // namespace tolvex::testing
