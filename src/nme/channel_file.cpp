#include "nme/channel_file.h"

#include <algorithm>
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

using channels::kLastChannel;
using channels::kRecordBytes;

constexpr std::uint64_t kShownBytes = static_cast<std::uint64_t>(kLastChannel + 1) * kRecordBytes;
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

ChannelFile::ChannelFile(Io& io, std::string_view given, FileUse use) : given_(given), shown_(ShownFileName(given)) {
  if (given == "-") {
    if (use == FileUse::Write) throw Failure{shown_ + ": cannot be written"};
    ReadStream(io, io.input);
    return;
  }
  const platform::DosName name = platform::SplitDosName(text::UpperCase(given));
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
  // Only whole records: a final piece of fewer than 11 bytes is no record.
  const std::uint64_t wanted = std::min(stat_.size, kShownBytes) / kRecordBytes * kRecordBytes;
  records_.resize(static_cast<std::size_t>(wanted));
  std::size_t got = 0;
  while (got < records_.size()) {
    const ssize_t n = Retried(
        [&] { return io.files.ReadAt(Fd(), records_.data() + got, records_.size() - got, static_cast<off_t>(got)); });
    if (n < 0) fail(n);
    if (n == 0) break;  // shorter than it was a moment ago
    got += static_cast<std::size_t>(n);
  }
  records_.resize(got / kRecordBytes * kRecordBytes);
  highest_ = static_cast<int>(records_.size() / kRecordBytes) - 1;
  if (stat_.size <= kShownBytes) return;

  std::vector<char> chunk(kScanBytes);
  std::uint64_t at = kShownBytes;
  for (;;) {
    const ssize_t n =
        Retried([&] { return io.files.ReadAt(Fd(), chunk.data(), chunk.size(), static_cast<off_t>(at)); });
    if (n < 0) fail(n);
    const std::size_t whole = static_cast<std::size_t>(n) / kRecordBytes * kRecordBytes;
    if (whole == 0) break;
    for (std::size_t r = 0; r < whole; r += kRecordBytes)
      if (chunk[r] != '\0') namedBeyond_ = static_cast<std::int64_t>((at + r) / kRecordBytes);
    at += whole;
  }
}

void ChannelFile::ReadStream(Io& io, int fd) {
  const auto readSome = [&](char* into, std::size_t count) {
    const ssize_t n = Retried([&] { return io.files.Read(fd, into, count); });
    if (n < 0) throw Failure{shown_ + ": cannot be read: " + HostErrorText(static_cast<int>(-n))};
    return static_cast<std::size_t>(n);
  };
  records_.resize(static_cast<std::size_t>(kShownBytes));
  std::size_t got = 0;
  while (got < records_.size()) {
    const std::size_t n = readSome(records_.data() + got, records_.size() - got);
    if (n == 0) break;
    got += n;
  }
  records_.resize(got / kRecordBytes * kRecordBytes);
  highest_ = static_cast<int>(records_.size() / kRecordBytes) - 1;
  stat_.size = got;
  if (got < kShownBytes) return;

  // Beyond channel 6144, a record at a time however the pieces come.
  std::vector<char> chunk(kScanBytes);
  std::size_t carried = 0;         // the bytes of a record begun in the piece before
  std::uint64_t at = kShownBytes;  // where chunk[0] stands in the stream
  for (;;) {
    const std::size_t n = readSome(chunk.data() + carried, chunk.size() - carried);
    if (n == 0) break;
    stat_.size += n;
    const std::size_t have = carried + n;
    const std::size_t whole = have / kRecordBytes * kRecordBytes;
    for (std::size_t r = 0; r < whole; r += kRecordBytes)
      if (chunk[r] != '\0') namedBeyond_ = static_cast<std::int64_t>((at + r) / kRecordBytes);
    std::copy(chunk.begin() + static_cast<std::ptrdiff_t>(whole), chunk.begin() + static_cast<std::ptrdiff_t>(have),
              chunk.begin());
    carried = have - whole;
    at += whole;
  }
}

std::string_view ChannelFile::Record(int channel) const {
  if (channel < 0 || channel > highest_) return {};
  return std::string_view(records_).substr(static_cast<std::size_t>(channel) * kRecordBytes, kRecordBytes);
}

std::string ChannelFile::Name(int channel) const { return channels::RecordName(Record(channel)); }

std::string BeyondNote(const ChannelFile& file) {
  if (!file.NamedBeyond()) return {};
  return file.Shown() + ": holds named channels beyond 6,144 (the last is channel " +
         std::to_string(*file.NamedBeyond()) + "), which the editor cannot load; they are not shown";
}

}  // namespace tolvex::nme
