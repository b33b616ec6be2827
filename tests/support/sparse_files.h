#pragma once
// Sparse files for the tests of readers that pass holes over: a file written as a few pieces with holes
// between, and a host that counts the bytes read and may keep its holes to itself.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/forwarding_files.h"

namespace tolvex::testing {

// Counts its positioned reads, the bytes they bring and the questions about holes; without `tellsHoles` it
// answers as a host that cannot tell holes from data.
class CountingHost final : public platform::ForwardingFileSystem {
 public:
  CountingHost(platform::HostFileSystem& inner, bool tellsHoles)
      : ForwardingFileSystem(inner), tellsHoles_(tellsHoles) {}
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override {
    const ssize_t n = ForwardingFileSystem::ReadAt(fd, buffer, count, offset);
    if (n > 0) bytesRead += static_cast<std::uint64_t>(n);
    ++reads;
    return n;
  }
  int RunAt(int fd, off_t offset, bool& hole, off_t& end) override {
    ++holeQuestions;
    if (tellsHoles_) return ForwardingFileSystem::RunAt(fd, offset, hole, end);
    return HostFileSystem::RunAt(fd, offset, hole, end);
  }
  std::uint64_t bytesRead = 0;
  int reads = 0;
  int holeQuestions = 0;

 private:
  bool tellsHoles_;
};

// A file of `size` bytes holding only these pieces: everything between them is a hole.
struct Piece {
  std::uint64_t at;
  std::string bytes;
};
inline std::string WriteSparse(const std::filesystem::path& path, std::uint64_t size,
                               const std::vector<Piece>& pieces) {
  { std::ofstream(path, std::ios::binary); }
  std::filesystem::resize_file(path, size);
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const Piece& piece : pieces) {
    file.seekp(static_cast<std::streamoff>(piece.at));
    file.write(piece.bytes.data(), static_cast<std::streamsize>(piece.bytes.size()));
  }
  return path.string();
}

}  // namespace tolvex::testing
