#include "nme/record_writer.h"

#include <algorithm>

#include <vector>

#include "channels/channel_record.h"
#include "nme/failure.h"
#include "nme/shown_text.h"

namespace tolvex::nme {
namespace {

using channels::kRecordBytes;

bool DiskCannotTakeIt(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

[[noreturn]] void CannotReadBack(const ChannelFile& file, int error) {
  throw Failure{file.Shown() + ": cannot be read back before it is written: " + HostErrorText(error) +
                "; nothing was written"};
}

// Fills `bytes` from `at` as far as the file reaches; how many bytes that is.
std::size_t ReadBackAt(Io& io, const ChannelFile& file, std::uint64_t at, std::string& bytes) {
  const ssize_t got = ReadFullyAt(io.files, file.Fd(), at, bytes);
  if (got < 0) CannotReadBack(file, static_cast<int>(-got));
  return static_cast<std::size_t>(got);
}

// What stands in the file now where each change goes: its bytes as far as the file reaches (fewer than 11 at
// the piece at its end, none beyond it), read once for each stretch of nearby records.
std::vector<std::string> ReadBack(Io& io, const ChannelFile& file, std::span<const RecordChange> changes) {
  std::vector<std::int32_t> channels;
  for (const RecordChange& change : changes) channels.push_back(change.channel);
  std::vector<std::string> now(changes.size());
  std::string bytes;
  for (const channels::ReadBackStretch& stretch : channels::ReadBackStretches(channels)) {
    const std::int32_t from = channels[stretch.first];
    bytes.assign(channels::ReadBackBytes(channels, stretch), '\0');
    const std::size_t got = ReadBackAt(io, file, static_cast<std::uint64_t>(channels::RecordPosition(from)), bytes);
    for (std::size_t k = stretch.first; k < stretch.end; ++k) {
      const auto offset = static_cast<std::size_t>(channels[k] - from) * kRecordBytes;
      if (offset < got) now[k] = bytes.substr(offset, std::min<std::size_t>(kRecordBytes, got - offset));
    }
  }
  return now;
}

// Whether the file still ends as it was read from `cutTo` on, where it is to be cut.
bool EndAsRead(Io& io, const ChannelFile& file, std::uint64_t cutTo) {
  platform::HostStat st;
  if (const int stated = io.files.FileStat(file.Fd(), st); stated < 0) CannotReadBack(file, -stated);
  if (st.size != file.Bytes().size()) return false;
  const std::string_view read = file.Bytes().substr(std::min<std::size_t>(cutTo, file.Bytes().size()));
  std::string now(read.size(), '\0');
  return ReadBackAt(io, file, cutTo, now) == now.size() && now == read;
}

// The name, and every record to be written as nme read it or as it is to be, and the end that is to be cut
// off as it was read; what stands now where each record goes.
std::vector<std::string> Hold(Io& io, const ChannelFile& file, std::span<const RecordChange> changes,
                              std::optional<std::uint64_t> cutTo) {
  CheckStillTheFile(io, file);
  std::vector<std::string> now = ReadBack(io, file, changes);
  channels::ChangedRecordWords changed;
  for (std::size_t k = 0; k < changes.size(); ++k) {
    // As read: empty beyond the end, fewer than 11 bytes for the piece at the end.
    if (!channels::ChangedInTheWay(file.Piece(changes[k].channel), now[k], changes[k].record)) continue;
    changed.Add(changes[k].channel, now[k]);
  }
  if (!changed.Empty())
    throw Failure{file.Shown() + ": another program changed it after nme read it: " + changed.Words() +
                  "; nothing was written"};
  if (cutTo && !EndAsRead(io, file, *cutTo))
    throw Failure{file.Shown() + ": another program changed it after nme read it: its end, which was to be cut " +
                  "off, is no longer as it was; nothing was written"};
  return now;
}

class Writer {
 public:
  Writer(Io& io, ChannelFile& file, std::vector<std::string> now) : io_(io), file_(file), now_(std::move(now)) {}

  void Write(std::span<const RecordChange> changes, std::optional<std::uint64_t> cutTo) {
    platform::HostStat now;
    if (const int stated = io_.files.FileStat(file_.Fd(), now); stated < 0)
      throw Failure{file_.Shown() + ": cannot be written: " + HostErrorText(-stated) + "; nothing was written"};
    length_ = now.size;
    for (std::size_t k = 0; k < changes.size(); ++k) {
      WriteOne(changes[k], now_[k]);
      ++written_;
    }
    if (cutTo) {
      if (const int cut = Retried([&] { return io_.files.Truncate(file_.Fd(), static_cast<off_t>(*cutTo)); });
          cut < 0) {
        Flush();
        throw Failure{file_.Shown() + ": cannot be cut to " + std::to_string(*cutTo) +
                      " bytes: " + HostErrorText(-cut) + "; " + WrittenBefore() + "its end is as it was"};
      }
    }
    if (const int synced = Retried([&] { return io_.files.Sync(file_.Fd()); }); synced < 0)
      throw Failure{file_.Shown() + ": the channels written may not have reached the disk: " + HostErrorText(-synced)};
    // A file renamed over the name while the records were written took none of them: they went to the file
    // the name led to before, which may be gone or a backup now.
    if (!StillTheFile(io_, file_))
      throw Failure{file_.Shown() + ": " + std::string(channels::kReplacedWhileWrittenWords)};
    if (const int closed = file_.File().Close(); closed < 0)
      throw Failure{file_.Shown() +
                    ": the channels were written, but closing the file failed: " + HostErrorText(-closed)};
  }

 private:
  // `before`: what stands where the record goes, as far as the file reaches.
  void WriteOne(const RecordChange& change, const std::string& before) {
    const auto at = static_cast<std::uint64_t>(channels::RecordPosition(change.channel));
    const int reserved = Retried([&] { return io_.files.Reserve(file_.Fd(), static_cast<off_t>(at), kRecordBytes); });
    // Any other answer means the host cannot tell; the write itself will say.
    if (reserved < 0 && DiskCannotTakeIt(-reserved)) Refuse(change, -reserved, "nothing of it was written");
    std::size_t done = 0;
    int error = 0;
    while (done < change.record.size()) {
      const ssize_t n = Retried([&] {
        return io_.files.WriteAt(file_.Fd(), change.record.data() + done, change.record.size() - done,
                                 static_cast<off_t>(at + done));
      });
      if (n <= 0) {
        error = n == 0 ? ENOSPC : static_cast<int>(-n);
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (error == 0) {
      length_ = std::max(length_, at + change.record.size());
      return;
    }
    if (done == 0) {
      Flush();
      Refuse(change, error, "nothing of it was written");
    }
    const int undone = PutBack(at, before, done);
    Flush();
    Refuse(change, error,
           undone == 0 ? "it was put back as it was"
                       : "its first " + std::to_string(done) +
                             " bytes were written and could not be put back: " + HostErrorText(-undone));
  }

  // The `written` bytes at `at` put back as they were, and the old length restored; 0 or -errno. Only what
  // the write reached is rewritten: on a full disk more could be refused where nothing had changed.
  int PutBack(std::uint64_t at, const std::string& before, std::size_t written) {
    const std::size_t back = std::min(written, before.size());
    std::size_t done = 0;
    while (done < back) {
      const ssize_t n = Retried([&] {
        return io_.files.WriteAt(file_.Fd(), before.data() + done, back - done, static_cast<off_t>(at + done));
      });
      if (n <= 0) return n == 0 ? -ENOSPC : static_cast<int>(n);
      done += static_cast<std::size_t>(n);
    }
    if (at + written > length_)
      return Retried([&] { return io_.files.Truncate(file_.Fd(), static_cast<off_t>(length_)); });
    return 0;
  }

  // The records before the failed one reach the disk all the same.
  void Flush() {
    Retried([&] { return io_.files.Sync(file_.Fd()); });
  }

  [[noreturn]] void Refuse(const RecordChange& change, int error, const std::string& state) {
    std::string message = file_.Shown() + ": channel " + std::to_string(change.channel) +
                          " cannot be written: " + HostErrorText(error) + "; " + state;
    if (written_ == 1) message += "; the channel before it was written";
    if (written_ > 1) message += "; the " + std::to_string(written_) + " channels before it were written";
    throw Failure{message};
  }

  std::string WrittenBefore() const {
    if (written_ == 0) return "";
    return written_ == 1 ? "the channel before was written, " : std::to_string(written_) + " channels were written, ";
  }

  Io& io_;
  ChannelFile& file_;
  std::vector<std::string> now_;
  std::uint64_t length_ = 0;
  std::size_t written_ = 0;
};

}  // namespace

bool StillTheFile(Io& io, const ChannelFile& file) {
  platform::HostStat named, opened;
  const int lookedUp = Retried([&] { return io.files.PathStat(file.Path(), named); });
  const int stated = io.files.FileStat(file.Fd(), opened);
  return lookedUp == 0 && stated == 0 && named.device == opened.device && named.inode == opened.inode;
}

void CheckStillTheFile(Io& io, const ChannelFile& file) {
  if (!StillTheFile(io, file))
    throw Failure{
        file.Shown() +
        ": is no longer the file that was read (it was moved, removed or replaced meanwhile); nothing was written"};
}

void WriteRecords(Io& io, ChannelFile& file, std::span<const RecordChange> changes,
                  std::optional<std::uint64_t> cutTo) {
  Writer(io, file, Hold(io, file, changes, cutTo)).Write(changes, cutTo);
}

}  // namespace tolvex::nme
