/*
 * Keeps a test's files in a randomly named directory that lasts as long as its TempDir, and
 * handles channel images as strings of 11-byte records, channel n starting at byte n * 11.
 * ChannelFile builds an image, WithRecord alters a copy, Write puts one on disk, and what Read
 * brings back can go to ChannelFileDifference. Both streams are binary, so no byte is translated
 * on the way.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tolvex::testing {

TempDir::TempDir() {
  std::random_device random;
  // Lower-case letters only: the program upper-cases names and must find these again.
  std::string name = "tolvex-";
  for (int i = 0; i < 12; ++i) name += static_cast<char>('a' + random() % 26);
  path_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have left the directory read-only, and its entries could then not be removed.
  // Errors go to `ignored` because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
  const auto file = path_ / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file.string();
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream bytes;
  // A missing file reads as an empty string, just as an empty file does.
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ChannelFile(std::size_t records, const std::vector<std::string>& names) {
  std::string bytes(records * 11, '\0');
  // Names past the last record are dropped and long ones cut to 11 bytes, so the image keeps its
  // length.
  for (std::size_t i = 0; i < names.size() && i < records; ++i)
    bytes.replace(i * 11, std::min<std::size_t>(names[i].size(), 11), names[i].substr(0, 11));
  return bytes;
}

std::string WithRecord(std::string bytes, int channel, const std::string& record) {
  const auto at = static_cast<std::size_t>(channel) * 11;
  // Channel 12 takes bytes 132 to 142, so a shorter image grows to 143.
  if (bytes.size() < at + 11) bytes.resize(at + 11, '\0');
  bytes.replace(at, 11, record);
  return bytes;
}

namespace {

// Printable ASCII as it is, a zero byte as \0, any other byte as \xHH.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0) {
      out += "\\0";
    } else if (b < 0x20 || b >= 0x7F || c == '"' || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string ChannelFileDifference(std::string_view got, std::string_view expected) {
  std::string words;
  if (got.size() != expected.size())
    words = std::to_string(got.size()) + " bytes long, not " + std::to_string(expected.size());
  const std::size_t common = std::min(got.size(), expected.size());
  // Only the common length is compared, since this form of mismatch does not check the second
  // range's end.
  const auto differ = std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(common), expected.begin());
  const auto at = static_cast<std::size_t>(differ.first - got.begin());
  if (at == common) return words;  // the same, or one of them the other's beginning
  // A first difference at byte 25 lies in channel 2, bytes 22 to 32.
  const std::size_t channel = at / 11;
  if (!words.empty()) words += "; ";
  return words + "channel " + std::to_string(channel) + " holds \"" + Escaped(got.substr(channel * 11, 11)) +
         "\", not \"" + Escaped(expected.substr(channel * 11, 11)) + "\"";
}

}  // namespace tolvex::testing
