#pragma once
// One channel file as nme reads it: the name resolved as the editor resolves it (upper-cased, then matched
// per directory, exact first), the file opened and checked, and its records up to channel 6144 read whole,
// a regular file by positioned reads. What lies beyond that channel is only looked through for named records,
// its holes passed over unread, so that a note can say so, unless every byte of the file is wanted (merge);
// diff compares it where it lies. "-" is standard input; it, and a pipe under a name (/dev/stdin, /dev/fd/N),
// is read as it comes, in whatever pieces, to its end, and never seeked.
//
// A file opened for writing is locked with the whole file's advisory lock (the one flock(1) takes, which
// TOLVEX takes too) before it is read, and stays locked until it is closed, so that what nme decides from
// it is still true when it writes. Another holder is waited for as long as Io::lockWaitMilliseconds says.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "channels/channel_record.h"
#include "nme/host_file.h"
#include "nme/io.h"

namespace tolvex::nme {

// Write: opened for reading and writing, locked from before the read.
enum class FileUse { Read, Write };
// How much of the file is kept: the records up to channel 6144 (and a piece of fewer than 11 bytes after
// the last of them); those, and every byte of a stream, which cannot be read again, for a comparison of the
// rest (BytesAt); or every byte.
enum class Reach { Channels, Compared, Whole };

// The bytes of the records up to channel 6144.
inline constexpr std::uint64_t kTableBytes =
    static_cast<std::uint64_t>(channels::kLastChannel + 1) * channels::kRecordBytes;

class ChannelFile {
 public:
  // Throws Failure, in plain words, when the file cannot be had for `use`.
  ChannelFile(Io& io, std::string_view given, FileUse use, Reach reach = Reach::Channels);

  const std::string& Shown() const { return shown_; }  // the name as given, fit for a terminal
  const std::string& Given() const { return given_; }
  const std::string& Path() const { return path_; }  // the host path it resolved to
  int Fd() const { return file_.Fd(); }
  HostFile& File() { return file_; }
  const platform::HostStat& Stat() const { return stat_; }

  // The highest channel that has a record, up to 6144; -1 when the file holds no whole record.
  int Highest() const { return highest_; }
  // The record of a channel up to Highest (11 bytes), or nothing beyond it.
  std::string_view Record(int channel) const;
  std::string Name(int channel) const;
  // The bytes of record k as read: 11, fewer for the piece at the file's end, none beyond it (nor beyond
  // channel 6144 unless the whole file was kept).
  std::string_view Piece(std::int64_t record) const;
  // Every byte kept, from the file's start: the whole file where Whole.
  std::string_view Bytes() const { return records_; }
  bool Whole() const { return whole_; }
  // A stretch of the file: a hole or data, up to `end` (the largest number where it is not known).
  struct Stretch {
    bool hole = false;
    std::uint64_t end = std::numeric_limits<std::uint64_t>::max();
  };
  // The stretch that the byte at `at` lies in, as far as the host tells: a file kept whole is data.
  Stretch StretchAt(Io& io, std::uint64_t at) const;
  // Fills `into` with the file's bytes from `at` on, as far as the file reaches: from what was kept where it
  // is Whole, else read again. How many there were; throws Failure when the file cannot be read.
  std::size_t BytesAt(Io& io, std::uint64_t at, std::span<char> into) const;
  // The highest named channel beyond 6144, when there is one.
  std::optional<std::int64_t> NamedBeyond() const { return namedBeyond_; }
  // The file's length when it was read.
  std::uint64_t Length() const { return stat_.size; }
  // The name the piece reads as once a record beyond it, at `channel`, is written: the piece then begins
  // the record of channel Highest() + 1. None when there is no piece or `channel` does not lie beyond it.
  std::optional<std::string> PieceNameWrittenBeyond(int channel) const;

 private:
  // Takes the file's lock; throws Failure when it is not free within the wait.
  void Lock(Io& io);
  void Read(Io& io);
  void ReadStream(Io& io, int fd);
  // The named records beyond channel 6144 among whole ones at `at` in the file.
  void LookBeyond(std::string_view whole, std::uint64_t at);

  std::string given_;
  std::string shown_;
  std::string path_;
  HostFile file_;
  platform::HostStat stat_;
  Reach reach_;
  bool whole_ = false;   // records_ holds every byte
  std::string records_;  // the whole records up to channel 6144, and the piece after them; or every byte
  int highest_ = -1;
  std::optional<std::int64_t> namedBeyond_;
};

// The bytes of a record's name, where they stand.
inline std::string_view NameIn(std::string_view record) { return record.substr(0, channels::NameLength(record)); }

// The note for standard error when a file holds names the editor cannot load; empty when it holds none.
std::string BeyondNote(const ChannelFile& file);

}  // namespace tolvex::nme
