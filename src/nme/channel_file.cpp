#include "nme/channel_file.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "channels/channel_record.h"
#include "nme/failure.h"
#include "nme/shown_text.h"
#include "platform/host/dos_names.h"
#include "platform/host/lock_wait.h"
#include "text/pc_text.h"

namespace tolvex::nme {
namespace {

using channels::kRecordBytes;

// Records beyond the editor's last channel are looked through this many at a time.
constexpr std::size_t kScanBytes = 5958 * kRecordBytes;

// How long nme waits for a lock before it says that it waits.
constexpr int kQuietWaitMilliseconds = 1000;

// Who holds a lock, for the messages.
std::string HolderWords(const platform::HostLockHolder& holder) {
  using Kind = platform::HostLockHolder::Kind;
  if (holder.kind == Kind::PerhapsStarter)
    return "another program, or by the program that started nme through a file it handed on: without /proc that "
           "cannot be told";
  if (holder.kind != Kind::Process) return "another program";
  std::string words = "process " + std::to_string(holder.pid);
  if (!holder.command.empty()) {
    // A command line can be long: enough of it to know the program by, cut after a word.
    constexpr std::size_t kShownCommand = 60;
    std::string_view command = holder.command;
    const bool cut = command.size() > kShownCommand;
    if (cut) command = command.substr(0, std::min(command.rfind(' ', kShownCommand), kShownCommand));
    words += " (" + ShownHostText(command) + (cut ? " ...)" : ")");
  }
  if (holder.starter) words += ", which started nme";
  return words;
}

}  // namespace

ChannelFile::ChannelFile(Io& io, std::string_view given, FileUse use, Reach reach)
    : given_(given), shown_(ShownFileName(given)), reach_(reach) {
  if (given == "-") {
    if (use == FileUse::Write) throw Failure{shown_ + ": cannot be written"};
    ReadStream(io, io.input);
    return;
  }
  const platform::DosName name = platform::SplitTypedDosName(given);
  if (name.components.empty()) throw Failure{shown_ + ": is not a file name"};
  const platform::ResolvedName resolved = platform::ResolveDosName(io.files, io.currentDirectory, name);
  path_ = resolved.path;
  const bool writing = use == FileUse::Write;

  // Looked at before it is opened, so that a device under the name, or a FIFO that is to be written, is
  // never opened at all (a FIFO to be read is opened and read as it comes).
  const auto check = [&](const platform::HostStat& st) {
    if (st.directory) throw Failure{shown_ + ": is a directory, not a channel file"};
    if (!st.regular && !(st.fifo && !writing)) throw Failure{shown_ + ": is not a regular file"};
    if (writing && !st.anyWriteBit) throw Failure{shown_ + ": cannot be written: it is read-only"};
  };
  const int looked = Retried([&] { return io.files.PathStat(path_, stat_); });
  if (looked == -ENOENT && resolved.directoryMissing)
    throw Failure{shown_ + ": cannot be found: a directory on its way does not exist"};
  if (looked == -ENOENT) throw Failure{shown_ + ": does not exist"};
  if (looked < 0) throw Failure{shown_ + ": cannot be read: " + HostErrorText(-looked)};
  check(stat_);

  const int fd = Retried(
      [&] { return io.files.Open(path_, writing ? platform::HostAccess::ReadWrite : platform::HostAccess::Read); });
  if (fd < 0) {
    throw Failure{shown_ + (writing ? ": cannot be written: " : ": cannot be read: ") + HostErrorText(-fd)};
  }
  file_ = HostFile(io.files, fd);
  if (writing) Lock(io);
  // Looked at again once open and locked: the name may have changed between the look and the open, and what
  // the open file is now is what is read.
  if (const int stated = io.files.FileStat(fd, stat_); stated < 0)
    throw Failure{shown_ + ": cannot be read: " + HostErrorText(-stated)};
  check(stat_);
  if (stat_.fifo) ReadStream(io, fd);
  else Read(io);
}

void ChannelFile::Lock(Io& io) {
  // Tried at once; then, when it is taken, waited for, with a word on standard error once the wait has
  // lasted a second, so that a script that seems to hang says what it waits for.
  const int wait = io.lockWaitMilliseconds;
  int locked = Retried([&] { return io.files.Lock(Fd(), {0}); });
  if (locked == -EWOULDBLOCK && wait > 0) {
    bool told = false;
    const auto tell = [&](int waited) {
      if (told || waited < kQuietWaitMilliseconds) return;
      told = true;
      io.err << "nme: " << shown_ << ": waiting for its lock, held by " << HolderWords(io.files.WhoHoldsLock(Fd()))
             << "; giving up after " << platform::SecondsWords(wait) << '\n';
      io.err.Flush();
    };
    locked = Retried([&] { return io.files.Lock(Fd(), {wait, tell}); });
  }
  if (locked == -EWOULDBLOCK) {
    // Only what is known: the lock was not free in time, and who holds it now, if anyone.
    const platform::HostLockHolder holder = io.files.WhoHoldsLock(Fd());
    const std::string held =
        holder.kind == platform::HostLockHolder::Kind::Nobody ? "" : ", held by " + HolderWords(holder);
    const std::string when = wait > 0 ? " within " + platform::SecondsWords(wait) : "";
    throw Failure{shown_ + ": its lock was not free" + when + held + "; nothing was written"};
  }
  // A file system without locks leaves the writers to themselves.
  if (locked < 0 && !platform::NoLocksHere(locked))
    throw Failure{shown_ + ": cannot be locked: " + HostErrorText(-locked) + "; nothing was written"};
}

void ChannelFile::Read(Io& io) {
  const auto fail = [&](ssize_t error) {
    throw Failure{shown_ + ": cannot be read: " + HostErrorText(static_cast<int>(-error))};
  };
  // A final piece of fewer than 11 bytes is no record, but what is written there is checked against it.
  const bool whole = whole_ = reach_ == Reach::Whole;
  records_.resize(static_cast<std::size_t>(whole ? stat_.size : std::min(stat_.size, kTableBytes)));
  const ssize_t read = ReadFullyAt(io.files, Fd(), 0, records_);
  if (read < 0) fail(read);
  const auto got = static_cast<std::size_t>(read);  // less where it is shorter than it was a moment ago
  records_.resize(got);
  highest_ = static_cast<int>(std::min<std::uint64_t>(got, kTableBytes) / kRecordBytes) - 1;
  if (whole && got > kTableBytes) {
    const std::string_view beyond = std::string_view(records_).substr(kTableBytes);
    LookBeyond(beyond.substr(0, beyond.size() / kRecordBytes * kRecordBytes), kTableBytes);
  }
  if (whole || stat_.size <= kTableBytes) return;

  std::vector<char> chunk(kScanBytes);
  constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();
  const auto recordAtOrAfter = [](std::uint64_t offset) {
    return offset == kNoEnd ? kNoEnd : (offset + kRecordBytes - 1) / kRecordBytes * kRecordBytes;
  };
  std::uint64_t at = kTableBytes;
  std::uint64_t dataEnd = 0;  // where the run of data that `at` lies in ends, as far as the host tells
  for (;;) {
    // A record that begins in a hole is unassigned, whatever follows: the holes are passed over unread, as
    // the editor's loader passes them, so that a huge sparse file is looked through at once.
    if (at >= dataEnd) {
      bool hole = false;
      off_t end = -1;
      // Where the host cannot tell, or fails to, the rest is read as it comes.
      if (io.files.RunAt(Fd(), static_cast<off_t>(at), hole, end) < 0) hole = false, end = -1;
      const std::uint64_t stop = end < 0 ? kNoEnd : static_cast<std::uint64_t>(end);
      if (hole && stop > at) {
        at = recordAtOrAfter(stop);
        continue;
      }
      dataEnd = stop > at ? stop : kNoEnd;
    }
    const auto reach = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), recordAtOrAfter(dataEnd) - at));
    const ssize_t n = Retried([&] { return io.files.ReadAt(Fd(), chunk.data(), reach, static_cast<off_t>(at)); });
    if (n < 0) fail(n);
    const std::size_t records = static_cast<std::size_t>(n) / kRecordBytes * kRecordBytes;
    if (records == 0) break;
    LookBeyond(std::string_view(chunk.data(), records), at);
    at += records;
  }
}

void ChannelFile::LookBeyond(std::string_view whole, std::uint64_t at) {
  for (std::size_t r = 0; r < whole.size(); r += kRecordBytes)
    if (whole[r] != '\0') namedBeyond_ = static_cast<std::int64_t>((at + r) / kRecordBytes);
}

void ChannelFile::ReadStream(Io& io, int fd) {
  const auto readSome = [&](char* into, std::size_t count) {
    const ssize_t n = Retried([&] { return io.files.Read(fd, into, count); });
    if (n < 0) throw Failure{shown_ + ": cannot be read: " + HostErrorText(static_cast<int>(-n))};
    return static_cast<std::size_t>(n);
  };
  if (reach_ != Reach::Channels) {
    whole_ = true;
    std::size_t got = 0;
    for (std::size_t n = 1; n != 0; got += n) {
      if (records_.size() - got < kScanBytes) records_.resize(got + 4 * kScanBytes);
      n = readSome(records_.data() + got, records_.size() - got);
    }
    records_.resize(got);
    stat_.size = got;
    highest_ = static_cast<int>(std::min<std::uint64_t>(got, kTableBytes) / kRecordBytes) - 1;
    if (got > kTableBytes) {
      const std::string_view beyond = std::string_view(records_).substr(kTableBytes);
      LookBeyond(beyond.substr(0, beyond.size() / kRecordBytes * kRecordBytes), kTableBytes);
    }
    return;
  }
  records_.resize(static_cast<std::size_t>(kTableBytes));
  std::size_t got = 0;
  while (got < records_.size()) {
    const std::size_t n = readSome(records_.data() + got, records_.size() - got);
    if (n == 0) break;
    got += n;
  }
  records_.resize(got);
  highest_ = static_cast<int>(got / kRecordBytes) - 1;
  stat_.size = got;
  if (got < kTableBytes) return;

  // Beyond channel 6144, a record at a time however the pieces come.
  std::vector<char> chunk(kScanBytes);
  std::size_t carried = 0;         // the bytes of a record begun in the piece before
  std::uint64_t at = kTableBytes;  // where chunk[0] stands in the stream
  for (;;) {
    const std::size_t n = readSome(chunk.data() + carried, chunk.size() - carried);
    if (n == 0) break;
    stat_.size += n;
    const std::size_t have = carried + n;
    const std::size_t whole = have / kRecordBytes * kRecordBytes;
    LookBeyond(std::string_view(chunk.data(), whole), at);
    std::copy(chunk.begin() + static_cast<std::ptrdiff_t>(whole), chunk.begin() + static_cast<std::ptrdiff_t>(have),
              chunk.begin());
    carried = have - whole;
    at += whole;
  }
}

ChannelFile::Stretch ChannelFile::StretchAt(Io& io, std::uint64_t at) const {
  bool hole = false;
  off_t end = -1;
  // Where the host cannot tell, or fails to, the rest is data.
  if (whole_ || io.files.RunAt(Fd(), static_cast<off_t>(at), hole, end) < 0 || end < 0 ||
      static_cast<std::uint64_t>(end) <= at)
    return {};
  return {hole, static_cast<std::uint64_t>(end)};
}

std::size_t ChannelFile::BytesAt(Io& io, std::uint64_t at, std::span<char> into) const {
  if (whole_) {
    const std::string_view kept = at < records_.size() ? std::string_view(records_).substr(at) : std::string_view();
    return kept.copy(into.data(), into.size());
  }
  const ssize_t got = ReadFullyAt(io.files, Fd(), at, into);
  if (got < 0) throw Failure{shown_ + ": cannot be read: " + HostErrorText(static_cast<int>(-got))};
  return static_cast<std::size_t>(got);
}

std::optional<std::string> ChannelFile::PieceNameWrittenBeyond(int channel) const {
  // Beyond channel 6144 of a file kept whole, the next record may be whole: no piece.
  const std::string_view piece = Piece(highest_ + 1);
  if (piece.empty() || piece.size() == kRecordBytes || channel <= highest_ + 1) return std::nullopt;
  return channels::RecordName(piece);
}

std::string_view ChannelFile::Record(int channel) const {
  if (channel < 0 || channel > highest_) return {};
  return std::string_view(records_).substr(static_cast<std::size_t>(channel) * kRecordBytes, kRecordBytes);
}

std::string ChannelFile::Name(int channel) const { return channels::RecordName(Record(channel)); }

std::string_view ChannelFile::Piece(std::int64_t record) const {
  const std::uint64_t at = static_cast<std::uint64_t>(channels::RecordPosition(record));
  if (record < 0 || at >= records_.size()) return {};
  return std::string_view(records_).substr(static_cast<std::size_t>(at), kRecordBytes);
}

std::string BeyondNote(const ChannelFile& file) {
  if (!file.NamedBeyond()) return {};
  return file.Shown() + ": holds named channels beyond 6,144 (the last is channel " +
         std::to_string(*file.NamedBeyond()) + "), which the editor cannot load; they are not shown";
}

}  // namespace tolvex::nme
