/*
 * Reads a list into memory whole, from io.input or from a named file, and throws Failure with the
 * shown name when it cannot. A named file is checked for its kind before it is opened; both ways
 * then meet in ReadAll, which enforces the length limit.
 */
#include "nme/text_file.h"

#include <algorithm>

#include "nme/failure.h"
#include "nme/host_file.h"

namespace tolvex::nme {
namespace {

constexpr std::size_t kPiece = 16 * 1024;

std::string ReadAll(Io& io, int fd, const std::string& shown) {
  std::string text;
  std::size_t got = 0;
  // Reading may go one byte past the limit: exactly kLongestList bytes are accepted, and one more
  // proves the text too long.
  while (got <= kLongestList) {
    // The cap still leaves room for at least one byte, so a read of 0 means the end and not a full
    // buffer.
    if (text.size() - got < kPiece) text.resize(std::min(text.size() + kPiece * 4, kLongestList + 1));
    const ssize_t n = Retried([&] { return io.files.Read(fd, text.data() + got, text.size() - got); });
    if (n < 0) throw Failure{shown + ": cannot be read: " + HostErrorText(static_cast<int>(-n))};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kLongestList) throw Failure{shown + ": is longer than any list of channels (over 1 MiB)"};
  text.resize(got);
  return text;
}

}  // namespace

std::string ReadTextFile(Io& io, std::string_view given, const std::string& shown) {
  if (given == "-") return ReadAll(io, io.input, shown);
  // A relative name is resolved against io.currentDirectory.
  const std::string path =
      !given.empty() && given[0] == '/' ? std::string(given) : io.currentDirectory + "/" + std::string(given);
  platform::HostStat st;
  // Looked at before it is opened, so that a device under the name is never opened at all.
  if (const int looked = Retried([&] { return io.files.PathStat(path, st); }); looked < 0)
    throw Failure{
        shown + (looked == -ENOENT ? std::string(": does not exist") : ": cannot be read: " + HostErrorText(-looked))};
  if (st.directory) throw Failure{shown + ": is a directory, not a list of channels"};
  if (!st.regular && !st.fifo) throw Failure{shown + ": is not a regular file"};
  const int fd = Retried([&] { return io.files.Open(path, platform::HostAccess::Read); });
  if (fd < 0) throw Failure{shown + ": cannot be read: " + HostErrorText(-fd)};
  HostFile file(io.files, fd);
  return ReadAll(io, fd, shown);
}

}  // namespace tolvex::nme
