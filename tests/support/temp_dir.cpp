/*
 * Gives a test a randomly named directory under the system's temporary one, moves bytes in and out
 * of its files unchanged, and deletes it when the object goes. It also builds channel file images
 * in memory, which a test can then write there.
 */
#include "support/temp_dir.h"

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
  // A test may have taken permissions away from the directory, which would keep its files from
  // being removed. Errors go into a code because a destructor must not throw.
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
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ChannelFile(std::size_t records, const std::vector<std::string>& names) {
  std::string bytes(records * 11, '\0');
  // Names beyond the last record are dropped and long ones cut to 11 bytes, so the size never
  // changes. A "NEWS" at index 2 takes bytes 22 to 25, and 26 to 32 stay zero.
  for (std::size_t i = 0; i < names.size() && i < records; ++i)
    bytes.replace(i * 11, std::min<std::size_t>(names[i].size(), 11), names[i].substr(0, 11));
  return bytes;
}

}  // namespace tolvex::testing
