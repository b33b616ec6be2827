#include "nme/record_writer.h"

#include <algorithm>

#include "channels/channel_record.h"
#include "nme/failure.h"

namespace tolvex::nme {
namespace {

using channels::kRecordBytes;

bool DiskCannotTakeIt(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

class Writer {
 public:
  Writer(Io& io, ChannelFile& file) : io_(io), file_(file) {}

  void Write(std::span<const RecordChange> changes) {
    platform::HostStat now;
    if (const int stated = io_.files.FileStat(file_.Fd(), now); stated < 0)
      throw Failure{file_.Shown() + ": cannot be written: " + HostErrorText(-stated) + "; nothing was written"};
    length_ = now.size;
    for (const RecordChange& change : changes) {
      WriteOne(change);
      ++written_;
    }
    if (const int synced = Retried([&] { return io_.files.Sync(file_.Fd()); }); synced < 0)
      throw Failure{file_.Shown() + ": the channels written may not have reached the disk: " + HostErrorText(-synced)};
    if (const int closed = file_.File().Close(); closed < 0)
      throw Failure{file_.Shown() +
                    ": the channels were written, but closing the file failed: " + HostErrorText(-closed)};
  }

 private:
  // What stood where the record goes: its bytes within the old length.
  std::string Before(const RecordChange& change, std::uint64_t at) {
    const std::string_view known = file_.Record(change.channel);
    if (!known.empty() || at >= length_) return std::string(known);
    // The piece of fewer than 11 bytes at the end, which is no record.
    std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(kRecordBytes, length_ - at)), '\0');
    const ssize_t n =
        Retried([&] { return io_.files.ReadAt(file_.Fd(), piece.data(), piece.size(), static_cast<off_t>(at)); });
    if (n < 0) Refuse(change, static_cast<int>(-n), "nothing of it was written");
    piece.resize(static_cast<std::size_t>(n));
    return piece;
  }

  void WriteOne(const RecordChange& change) {
    const auto at = static_cast<std::uint64_t>(channels::RecordPosition(change.channel));
    const std::string before = Before(change, at);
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
      length_ = std::max(length_, at + kRecordBytes);
      return;
    }
    if (done == 0) {
      Flush();
      Refuse(change, error, "nothing of it was written");
    }
    const int undone = PutBack(at, before);
    Flush();
    Refuse(change, error,
           undone == 0 ? "it was put back as it was" : "it could not be put back: " + HostErrorText(-undone));
  }

  // The old bytes written back and the old length restored; 0 or -errno.
  int PutBack(std::uint64_t at, const std::string& before) {
    std::size_t done = 0;
    while (done < before.size()) {
      const ssize_t n = Retried([&] {
        return io_.files.WriteAt(file_.Fd(), before.data() + done, before.size() - done, static_cast<off_t>(at + done));
      });
      if (n <= 0) return n == 0 ? -ENOSPC : static_cast<int>(n);
      done += static_cast<std::size_t>(n);
    }
    if (at + kRecordBytes > length_)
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

  Io& io_;
  ChannelFile& file_;
  std::uint64_t length_ = 0;
  std::size_t written_ = 0;
};

}  // namespace

void CheckStillTheFile(Io& io, const ChannelFile& file) {
  platform::HostStat named, opened;
  const int lookedUp = Retried([&] { return io.files.PathStat(file.Path(), named); });
  const int stated = io.files.FileStat(file.Fd(), opened);
  if (lookedUp < 0 || stated < 0 || named.device != opened.device || named.inode != opened.inode)
    throw Failure{
        file.Shown() +
        ": is no longer the file that was read (it was moved, removed or replaced meanwhile); nothing was written"};
}

void WriteRecords(Io& io, ChannelFile& file, std::span<const RecordChange> changes) {
  CheckStillTheFile(io, file);
  Writer(io, file).Write(changes);
}

}  // namespace tolvex::nme
