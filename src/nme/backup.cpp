#include "nme/backup.h"

#include <vector>

#include "nme/failure.h"
#include "nme/shown_text.h"

namespace tolvex::nme {
namespace {

constexpr std::size_t kCopyBytes = 64 * 1024;

}  // namespace

void MakeBackup(Io& io, const ChannelFile& file, bool replace) {
  const std::string path = file.Path() + ".BAK";
  const std::string shown = ShownHostText(file.Given() + ".BAK");
  const std::string nothing = "; nothing was written to " + file.Shown();
  const auto fail = [&](const std::string& what, int error) {
    throw Failure{shown + ": " + what + ": " + HostErrorText(error) + nothing};
  };

  if (replace) {
    if (const int removed = Retried([&] { return io.files.Remove(path); }); removed < 0 && removed != -ENOENT)
      fail("the old backup cannot be replaced", -removed);
  }
  const int fd = Retried([&] { return io.files.Create(path, file.Stat().permissions & 0777u); });
  if (fd == -EEXIST) throw Failure{shown + ": already exists (--backup=force replaces it)" + nothing};
  if (fd < 0) fail("the backup cannot be made", -fd);
  HostFile backup(io.files, fd);
  try {
    std::vector<char> buffer(kCopyBytes);
    std::uint64_t at = 0;
    for (;;) {
      const ssize_t n =
          Retried([&] { return io.files.ReadAt(file.Fd(), buffer.data(), buffer.size(), static_cast<off_t>(at)); });
      if (n < 0)
        throw Failure{file.Shown() + ": cannot be read for its backup: " + HostErrorText(static_cast<int>(-n)) +
                      "; nothing was written"};
      if (n == 0) break;
      std::size_t done = 0;
      while (done < static_cast<std::size_t>(n)) {
        const ssize_t w = Retried([&] {
          return io.files.WriteAt(fd, buffer.data() + done, static_cast<std::size_t>(n) - done,
                                  static_cast<off_t>(at + done));
        });
        if (w <= 0) fail("the backup cannot be written", w == 0 ? ENOSPC : static_cast<int>(-w));
        done += static_cast<std::size_t>(w);
      }
      at += static_cast<std::uint64_t>(n);
    }
    if (const int timed = io.files.SetTimes(fd, file.Stat().accessedAt, file.Stat().modifiedAt); timed < 0)
      fail("the backup cannot take the file's time stamps", -timed);
    if (const int synced = Retried([&] { return io.files.Sync(fd); }); synced < 0)
      fail("the backup cannot be flushed to disk", -synced);
    if (const int closed = backup.Close(); closed < 0) fail("the backup cannot be closed", -closed);
  } catch (const Failure&) {
    // No half copy is left to be taken for a whole one.
    backup.Close();
    io.files.Remove(path);
    throw;
  }
}

}  // namespace tolvex::nme
