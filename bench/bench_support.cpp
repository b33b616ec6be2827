/*
 * Builds the two channel files the benchmarks work on and the fixtures that measure code running
 * over them. Record bytes are made in memory from the channel number alone, then written to a
 * directory that a scratch object can own and delete. A rig opens both files through a file system
 * that forwards to the host and counts, so a benchmark takes the counters before and after a step
 * and subtracts. Loading is a separate step after construction.
 */
#include "bench_support.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace tolvex::bench {
namespace {

// The length must stay equal to the divisor of k % 8 in ChannelFileImage.
constexpr const char* kPrefixes[] = {"NEWS", "TECH", "SALES", "CHAT", "GAMES", "HAMRADIO", "SCIFI", "DOS"};

}  // namespace

// The result depends only on the file number. SaveChanged builds the images again and writes them
// over the files, so any randomness here would change the files under it.
std::string ChannelFileImage(int file) {
  std::string bytes(static_cast<std::size_t>(kRecords) * channels::kRecordBytes, '\0');
  for (int k = 0; k < kRecords; ++k) {
    // Three channels of every five are named: 0, 2, 4 in file 1 and 0, 1, 4 in file 2.
    const int slot = k % 5;
    // Slots 0 and 4 are named in both files, 2 only in file 1, 1 only in file 2 and 3 in neither.
    const bool named = file == 1 ? (slot == 0 || slot == 2 || slot == 4) : (slot == 0 || slot == 1 || slot == 4);
    if (!named) continue;
    std::string name = kPrefixes[k % 8] + std::to_string(k);
    // Channel 14 is SCIFI14 in file 1 and XCIFI14 in file 2.
    if (file == 2 && k % 7 == 0) name[0] = 'X';  // the same channel named differently
    // HAMRADIO1005 is cut to HAMRADIO10, which leaves a zero byte at the end of the 11-byte
    // record.
    name.resize(std::min<std::size_t>(name.size(), 10));
    // Replaces exactly as many bytes as it inserts, otherwise every later record would shift.
    bytes.replace(static_cast<std::size_t>(k) * channels::kRecordBytes, name.size(), name);
  }
  return bytes;
}

ScratchDir::ScratchDir() {
  std::random_device random;
  // Lower-case only: the program upper-cases names and must find them again.
  std::string name = "tolvex-bench-";
  for (int i = 0; i < 10; ++i) name += static_cast<char>('a' + random() % 26);
  path_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The overload with an error code reports failure without throwing, as an exception leaving a
  // destructor would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  const auto file = path_ / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows here too, because the stream then refuses the write.
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file.string();
}

std::pair<std::string, std::string> WriteChannelFiles(const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  std::pair<std::string, std::string> paths{(directory / "channels.nme").string(),
                                            (directory / "otherbbs.nme").string()};
  for (int file = 1; file <= 2; ++file) {
    const std::string bytes = ChannelFileImage(file);
    std::ofstream out(file == 1 ? paths.first : paths.second, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write the channel files in " + directory.string());
  }
  return paths;
}

ssize_t CountingFileSystem::Read(int fd, void* buffer, std::size_t count) {
  const ssize_t n = real_.Read(fd, buffer, count);
  // A failed or empty read still counts as a call but adds no bytes.
  ++counts.reads;
  if (n > 0) counts.readBytes += static_cast<std::uint64_t>(n);
  return n;
}

ssize_t CountingFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  const ssize_t n = real_.Write(fd, buffer, count);
  ++counts.writes;
  if (n > 0) counts.writtenBytes += static_cast<std::uint64_t>(n);
  return n;
}

ssize_t CountingFileSystem::ReadAt(int fd, void* buffer, std::size_t count, off_t offset) {
  const ssize_t n = real_.ReadAt(fd, buffer, count, offset);
  ++counts.reads;
  if (n > 0) counts.readBytes += static_cast<std::uint64_t>(n);
  return n;
}

ssize_t CountingFileSystem::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  const ssize_t n = real_.WriteAt(fd, buffer, count, offset);
  ++counts.writes;
  if (n > 0) counts.writtenBytes += static_cast<std::uint64_t>(n);
  return n;
}

off_t CountingFileSystem::Seek(int fd, off_t offset, int whence) {
  ++counts.seeks;
  return real_.Seek(fd, offset, whence);
}

// These exits may not return, so they throw to leave the code that called them.
void FailingExits::ECodeErrorExit() { throw std::runtime_error("ECode error exit"); }
void FailingExits::ErrorReportExit() { throw std::runtime_error("error report exit"); }
void FailingExits::SetmemExit() { throw std::runtime_error("Setmem exit"); }
void FailingExits::Shutdown() { throw std::runtime_error("shutdown"); }

TableRig::TableRig(const std::string& one, const std::string& two)
    : pc(front, host), store(pc.Memory()), files(pc.Files()), table(store, files, pc.Heap(), run, tableState, exits) {
  run.TableCapacity = channels::kLastChannel;
  // One more than the capacity, so that the highest channel number is itself a valid index.
  run.ChangeFlags.assign(static_cast<std::size_t>(run.TableCapacity) + 1, 0);
  run.FileName1 = run.typedName1 = one;
  run.FileName2 = run.typedName2 = two;
  run.CompareMode = true;
  table.AllocateChannelTable();
  table.OpenChannelFile(1);
  table.OpenChannelFile(2);
}

// The files are already open, so timing this call leaves out allocation and opening.
void TableRig::LoadBoth() {
  table.InitChannelTable();
  table.LoadChannelFile(1);
  table.LoadChannelFile(2);
}

}  // namespace tolvex::bench
