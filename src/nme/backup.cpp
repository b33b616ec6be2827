#include "nme/backup.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <random>
#include <string_view>
#include <vector>

#include "nme/failure.h"
#include "nme/shown_text.h"

namespace tolvex::nme {
namespace {

constexpr std::size_t kCopyBytes = 64 * 1024;

constexpr std::string_view kSuffix = ".BAK";

// The backup as the messages name it: the name as given, its last part as the file it resolved to, and the
// backup's suffix (".BAK", ".BAK.3").
std::string BackupShown(const ChannelFile& file, std::string_view suffix = kSuffix) {
  const std::string& given = file.Given();
  const std::size_t givenCut = given.find_last_of("/\\");
  const std::string& path = file.Path();
  const std::size_t pathCut = path.find_last_of('/');
  const std::string directory = givenCut == std::string::npos ? std::string() : given.substr(0, givenCut + 1);
  return ShownHostText(directory + path.substr(pathCut == std::string::npos ? 0 : pathCut + 1) + std::string(suffix));
}
std::string NothingWritten(const ChannelFile& file) { return "; nothing was written to " + file.Shown(); }

[[noreturn]] void Taken(const ChannelFile& file) {
  throw Failure{BackupShown(file) + ": already exists (--backup=force replaces it)" + NothingWritten(file)};
}

// The number of the next numbered backup, as cp --backup=numbered counts: one above the highest of the
// names FILE.BAK.N beside the file (N without leading zeros), 1 when there is none.
int NextBackupNumber(Io& io, const ChannelFile& file) {
  const std::string& path = file.Path();
  const std::size_t cut = path.find_last_of('/');
  const std::string directory = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  const std::string prefix = path.substr(cut == std::string::npos ? 0 : cut + 1) + std::string(kSuffix) + ".";
  std::vector<std::string> names;
  if (const int listed = Retried([&] { return io.files.ListDirectory(directory, names); }); listed < 0)
    throw Failure{BackupShown(file, ".BAK.N") + ": cannot be numbered: the directory cannot be read: " +
                  HostErrorText(-listed) + NothingWritten(file)};
  int highest = 0;
  for (const std::string& name : names) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view digits = std::string_view(name).substr(prefix.size());
    if (digits.size() > 9 || digits[0] < '1' || digits[0] > '9' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    highest = std::max(highest, std::stoi(std::string(digits)));
  }
  return highest + 1;
}

bool AllZero(const char* bytes, std::size_t count) {
  return std::all_of(bytes, bytes + count, [](char b) { return b == '\0'; });
}

// A termination signal arrived while the backup was made.
struct Stopped {};

// Seeds the letters of a fresh name; 0 where the system has no source of randomness (the tries then differ).
std::minstd_rand::result_type Entropy() {
  try {
    return static_cast<std::minstd_rand::result_type>(std::random_device()());
  } catch (const std::exception&) {
    return 0;
  }
}

class Copier {
 public:
  Copier(Io& io, const ChannelFile& file, int to, std::string shown)
      : io_(io), file_(file), to_(to), shown_(std::move(shown)), buffer_(kCopyBytes) {}

  // The file's data, extent by extent; its holes, and blocks of zero bytes, are left as holes.
  void Copy() {
    const std::uint64_t size = file_.Stat().size;
    for (std::uint64_t at = 0; at < size;) {
      bool hole = false;
      off_t end = -1;
      // Where the host cannot tell, or fails to, the rest is copied as data.
      if (io_.files.RunAt(file_.Fd(), static_cast<off_t>(at), hole, end) < 0) {
        hole = false;
        end = -1;
      }
      std::uint64_t stop = end < 0 ? size : std::min(size, static_cast<std::uint64_t>(end));
      if (stop <= at) stop = size;
      if (!hole && !CopyRange(at, stop)) break;
      at = stop;
    }
    // The length, with a hole at the end where the file has one.
    if (const int cut = Retried([&] { return io_.files.Truncate(to_, static_cast<off_t>(size)); }); cut < 0)
      Fail("the backup cannot be written", -cut);
  }

 private:
  // False when the file ended early.
  bool CopyRange(std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t at = from; at < to;) {
      const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), to - at));
      const ssize_t n =
          Retried([&] { return io_.files.ReadAt(file_.Fd(), buffer_.data(), wanted, static_cast<off_t>(at)); });
      if (n < 0)
        throw Failure{file_.Shown() + ": cannot be read for its backup: " + HostErrorText(static_cast<int>(-n)) +
                      "; nothing was written"};
      if (n == 0) return false;
      const auto got = static_cast<std::size_t>(n);
      if (!AllZero(buffer_.data(), got)) WriteAll(at, got);
      at += got;
      if (io_.signals.Waiting() != 0) throw Stopped{};
    }
    return true;
  }

  void WriteAll(std::uint64_t at, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
      const ssize_t w = Retried(
          [&] { return io_.files.WriteAt(to_, buffer_.data() + done, count - done, static_cast<off_t>(at + done)); });
      if (w <= 0) Fail("the backup cannot be written", w == 0 ? ENOSPC : static_cast<int>(-w));
      done += static_cast<std::size_t>(w);
    }
  }

  [[noreturn]] void Fail(const std::string& what, int error) {
    throw Failure{shown_ + ": " + what + ": " + HostErrorText(error) + NothingWritten(file_)};
  }

  Io& io_;
  const ChannelFile& file_;
  int to_;
  std::string shown_;  // the backup's name for the messages
  std::vector<char> buffer_;
};

// The file's owner and group for the backup, so that those who may read the file may read its copy. Only
// root may give a file away; anyone else keeps at least the group when it is one of theirs, and is told.
void KeepOwner(Io& io, const ChannelFile& file, int fd, const std::string& shown) {
  const platform::HostStat& st = file.Stat();
  if (io.files.SetOwner(fd, st.owner, st.group) == 0) return;
  io.files.SetOwner(fd, platform::HostFileSystem::kKeepOwner, st.group);
  platform::HostStat made;
  if (io.files.FileStat(fd, made) == 0 && made.owner == st.owner && made.group == st.group) return;
  io.err << "nme: " << shown << ": cannot be given the owner and group of " << file.Shown()
         << " (only root may give a file away), so it has "
         << (made.group == st.group ? "your user as its owner" : "your user and group") << "\n";
}

// A new file for the copy beside `path`, under its name and unique letters (`made`): fd or -errno.
int CreateBeside(Io& io, const std::string& path, std::string& made) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::minstd_rand letters(static_cast<std::minstd_rand::result_type>(io.files.NowNanoseconds()) ^ Entropy());
  int fd = -EEXIST;
  for (int tries = 0; tries < 100 && fd == -EEXIST; ++tries) {
    made = path + ".";
    for (int k = 0; k < 6; ++k) made += kLetters[letters() % kLetters.size()];
    fd = Retried([&] { return io.files.Create(made, 0600); });
  }
  return fd;
}

}  // namespace

void CheckBackupName(Io& io, const ChannelFile& file, Backup backup) {
  platform::HostStat st;
  if (backup == Backup::Keep &&
      Retried([&] { return io.files.PathStat(file.Path() + std::string(kSuffix), st); }) != -ENOENT)
    Taken(file);
  if (backup == Backup::Numbered) NextBackupNumber(io, file);
}

bool MakeBackup(Io& io, const ChannelFile& file, Backup backup) {
  const bool replace = backup == Backup::Replace;
  std::string suffix(kSuffix);
  std::string path = file.Path() + suffix;
  // Over an old backup, the copy is made under a name of its own beside it, and takes the old one's place
  // only once it is whole and on disk: a full disk or a signal leaves the old backup as it was.
  std::string made = path;
  // Readable by nobody else until it has the file's owner and mode.
  int fd = -EEXIST;
  if (replace) {
    fd = CreateBeside(io, path, made);
  } else if (backup == Backup::Numbered) {
    // Another run that takes the same number meanwhile is given way to, and the next one taken.
    for (int number = NextBackupNumber(io, file), tries = 0; fd == -EEXIST && tries < 100; ++number, ++tries) {
      suffix = std::string(kSuffix) + "." + std::to_string(number);
      made = path = file.Path() + suffix;
      fd = Retried([&] { return io.files.Create(path, 0600); });
    }
  } else {
    fd = Retried([&] { return io.files.Create(path, 0600); });
  }
  const std::string shown = BackupShown(file, suffix);
  const auto fail = [&](const std::string& what, int error) {
    throw Failure{shown + ": " + what + ": " + HostErrorText(error) + NothingWritten(file)};
  };
  if (fd == -EEXIST && backup == Backup::Keep) Taken(file);
  if (fd < 0) fail("the backup cannot be made", -fd);
  HostFile copy(io.files, fd);
  try {
    KeepOwner(io, file, fd, shown);
    Copier(io, file, fd, shown).Copy();
    if (const int moded = io.files.SetPermissions(fd, file.Stat().permissions & 07777u); moded < 0)
      fail("the backup cannot take the file's permissions", -moded);
    if (const int timed = io.files.SetTimes(fd, file.Stat().accessedAt, file.Stat().modifiedAt); timed < 0)
      fail("the backup cannot take the file's time stamps", -timed);
    if (const int synced = Retried([&] { return io.files.Sync(fd); }); synced < 0)
      fail("the backup cannot be flushed to disk", -synced);
    if (const int closed = copy.Close(); closed < 0) fail("the backup cannot be closed", -closed);
    if (replace) {
      if (const int renamed = io.files.Rename(made, path); renamed < 0)
        fail("the old backup cannot be replaced", -renamed);
    }
  } catch (const Stopped&) {
    copy.Close();
    io.files.Remove(made);
    return false;
  } catch (const Failure&) {
    // No half copy is left to be taken for a whole one.
    copy.Close();
    io.files.Remove(made);
    throw;
  }
  return true;
}

}  // namespace tolvex::nme
