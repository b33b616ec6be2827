#include "platform/pc/dos_files.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>

#include "platform/host/dos_names.h"

namespace tolvex::platform {
namespace {

constexpr std::uint64_t kLargestDosSize = std::numeric_limits<std::uint32_t>::max();

// Which host call failed decides the device error of an unexpected failure.
enum class Call { Open, Read, Write, Seek, Close, Other };

DosStatus Refused(std::uint8_t dosError) { return DosStatus{dosError, 0}; }
DosStatus DeviceFailed(std::uint8_t deviceError) { return DosStatus{0, deviceError}; }

DosStatus FromHostError(int error, Call call, bool directoryMissing = false) {
  switch (error) {
    case ENOENT: return Refused(directoryMissing ? dos_error::PathNotFound : dos_error::FileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return Refused(dos_error::PathNotFound);
    case EMFILE:
    case ENFILE: return Refused(dos_error::TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case ENXIO:  // a FIFO without a reader
      return Refused(dos_error::AccessDenied);
    case ENOSPC:
    case EDQUOT: return Refused(dos_error::DiskFull);
    default: break;
  }
  switch (call) {
    case Call::Read: return DeviceFailed(device_error::ReadFault);
    case Call::Write:
    case Call::Close: return DeviceFailed(device_error::WriteFault);
    default: return DeviceFailed(device_error::GeneralFailure);
  }
}

bool DiskCannotTakeMore(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

bool Hidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

// Where the first 512-byte block from `at` on that holds a byte other than zero begins (or where the
// whole blocks end). Vectors of 32 bytes, in the processor's widest form where it has one: a dense file of
// zero bytes is scanned as fast as the host reads it.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx2", "default")))
#endif
std::size_t
ZeroBlocks(const std::uint8_t* bytes, std::size_t at, std::size_t count) {
  constexpr std::size_t kBlock = 512;
  using Vector = std::uint64_t __attribute__((vector_size(32)));
  for (; count - at >= kBlock; at += kBlock) {
    Vector any{};
    for (std::size_t i = 0; i < kBlock; i += sizeof(Vector)) {
      Vector part;
      std::memcpy(&part, bytes + at + i, sizeof part);
      any |= part;
    }
    if ((any[0] | any[1] | any[2] | any[3]) != 0) break;
  }
  return at;
}

// How many of the bytes are zero before the first that is not: a word at a time, and 512 bytes at a time
// once they have been zero for as long.
std::size_t ZeroRun(const std::uint8_t* bytes, std::size_t count) {
  constexpr std::size_t kBlock = 512;
  const auto firstNonZero = [&](std::size_t from, std::size_t to, std::size_t& at) {
    for (at = from; to - at >= 8; at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + at, sizeof word);
      if (word != 0) {
        if constexpr (std::endian::native == std::endian::little)
          at += static_cast<std::size_t>(std::countr_zero(word)) / 8;
        else
          while (bytes[at] == 0) ++at;
        return true;
      }
    }
    while (at < to && bytes[at] == 0) ++at;
    return at < to;
  };
  std::size_t at = 0;
  if (firstNonZero(0, std::min(count, kBlock), at)) return at;
  at = ZeroBlocks(bytes, at, count);
  firstNonZero(at, count, at);
  return at;
}

}  // namespace

bool CountsAsHidden(std::string_view dosName) {
  const DosName name = SplitDosName(dosName);
  if (name.trailingSeparator || name.components.empty()) return false;
  const std::string& last = name.components.back();
  return Hidden(last) && last != "." && last != "..";
}

std::pair<std::uint16_t, std::uint16_t> PackDosTimeDate(const HostLocalTime& local) {
  HostLocalTime t = local;
  if (t.year < 1980) t = HostLocalTime{};
  if (t.year > 2107) t = HostLocalTime{2107, 12, 31, 23, 59, 59};
  const auto time = static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
  const auto date = static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  return {time, date};
}

struct DosFiles::Replaced {
  std::uint64_t oldSize = 0;
  std::uint64_t start = 0;
  std::vector<std::uint8_t> bytes;  // those at `start` that the write covers, as far as the file reached
};

struct DosFiles::Search {
  std::string directory;
  std::string pattern;
  std::uint8_t attribute = 0;
  std::vector<std::string> names;  // in byte order
  std::size_t next = 0;
};

DosFiles::DosFiles(HostFileSystem& host, std::string currentDirectory)
    : host_(host), currentDirectory_(std::move(currentDirectory)) {}

DosFiles::~DosFiles() {
  for (auto& file : handles_)
    if (file) host_.Close(file->fd);
}

DosStatus DosFiles::Open(std::string_view dosName, std::uint8_t access, std::uint16_t& handle) {
  if (access > 2) return Refused(dos_error::InvalidAccess);
  const auto slot = std::find(handles_.begin(), handles_.end(), nullptr);
  if (slot == handles_.end()) return Refused(dos_error::TooManyOpenFiles);
  const DosName name = SplitTypedDosName(dosName);
  if (name.components.empty()) return Refused(dos_error::FileNotFound);
  const ResolvedName resolved = ResolveDosName(host_, currentDirectory_, name, directoryNames_);
  const bool writing = access != 0;

  // Looked at before opening, so that a device or a FIFO is never opened at all.
  HostStat st;
  if (host_.PathStat(resolved.path, st) == 0 && (!st.regular || (writing && !st.anyWriteBit)))
    return Refused(dos_error::AccessDenied);

  const HostAccess hostAccess = access == 0   ? HostAccess::Read
                                : access == 1 ? HostAccess::Write
                                              : HostAccess::ReadWrite;
  int fd = 0;
  do fd = host_.Open(resolved.path, hostAccess);
  while (fd == -EINTR);
  if (fd < 0) return FromHostError(-fd, Call::Open, resolved.directoryMissing);

  // The name may have changed under us between the look and the open.
  const int statResult = host_.FileStat(fd, st);
  if (statResult != 0 || !st.regular || (writing && !st.anyWriteBit)) {
    host_.Close(fd);
    return statResult != 0 ? FromHostError(-statResult, Call::Other) : Refused(dos_error::AccessDenied);
  }
  *slot = std::make_unique<OpenFile>();
  (*slot)->fd = fd;
  (*slot)->access = access;
  (*slot)->path = resolved.path;
  (*slot)->device = st.device;
  (*slot)->inode = st.inode;
  (*slot)->lengthSeen = st.size;
  handle = static_cast<std::uint16_t>(kFirstHandle + (slot - handles_.begin()));
  return {};
}

DosStatus DosFiles::Close(std::uint16_t handle) {
  OpenFile* found = Lookup(handle);
  if (!found) return Refused(dos_error::InvalidHandle);
  const std::unique_ptr<OpenFile> file = std::move(handles_[static_cast<std::size_t>(handle - kFirstHandle)]);
  if (readBuffer_.file == file.get()) readBuffer_ = ReadBuffer{};
  DosStatus status;
  if (file->written) {
    int synced = 0;
    do synced = host_.Sync(file->fd);
    while (synced == -EINTR);
    if (synced < 0) status = FromHostError(-synced, Call::Close);
  }
  // After an interrupted close the descriptor is gone all the same; closing again could hit another file.
  const int closed = host_.Close(file->fd);
  if (closed < 0 && closed != -EINTR && status.Ok()) status = FromHostError(-closed, Call::Close);
  return status;
}

std::size_t DosFiles::FromBuffer(const OpenFile& file, std::uint64_t position, std::span<std::uint8_t> into) const {
  const ReadBuffer& b = readBuffer_;
  if (b.file != &file || position < b.start || position >= b.start + b.length) return 0;
  const auto offset = static_cast<std::size_t>(position - b.start);
  const std::size_t n = std::min(into.size(), b.length - offset);
  std::memcpy(into.data(), b.bytes.get() + offset, n);
  return n;
}

DosStatus DosFiles::FillBuffer(OpenFile& file, std::uint64_t position) {
  ReadBuffer& b = readBuffer_;
  if (b.file == &file && b.endsHere && position == b.start + b.length) {
    // The read that filled the buffer found the end right there: nothing left to read ahead.
    b = ReadBuffer{};
    return {};
  }
  b.file = &file;
  b.endsHere = false;
  b.start = position;
  b.length = 0;
  // Not cleared: the host's read writes every byte that is ever looked at.
  const std::size_t capacity = position >= kLargeReadBufferBytes ? kLargeReadBufferBytes : kReadBufferBytes;
  if (b.capacity < capacity) {
    b.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    b.capacity = capacity;
  }
  ssize_t n = 0;
  do n = host_.ReadAt(file.fd, b.bytes.get(), b.capacity, static_cast<off_t>(position));
  while (n == -EINTR);
  if (n < 0) return FromHostError(static_cast<int>(-n), Call::Read);
  b.length = static_cast<std::size_t>(n);
  // A short count alone does not tell the end (a host may give fewer bytes anywhere).
  b.endsHere = b.length < b.capacity && position + b.length == file.lengthSeen;
  // At the end of the file there is nothing left to read ahead: the memory goes back until a read needs it.
  if (n == 0) b = ReadBuffer{};
  return {};
}

void DosFiles::LearnRun(OpenFile& file, std::uint64_t at) {
  if (at >= file.runStart && at < file.runEnd) return;
  bool hole = false;
  off_t end = -1;
  // A host that cannot tell, or fails to, has data here for all we know: it is read as it comes.
  if (host_.RunAt(file.fd, static_cast<off_t>(at), hole, end) != 0) hole = false, end = -1;
  file.runStart = at;
  file.runEnd = end < 0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(end);
  file.runIsHole = hole;
}

std::uint64_t DosFiles::ZerosAhead(std::uint16_t handle, std::uint64_t offset) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr || file->access == 1) return 0;
  const std::uint64_t from = std::uint64_t{file->position} + offset;
  std::uint64_t at = from;
  const ReadBuffer& b = readBuffer_;
  if (b.file == file && at >= b.start && at < b.start + b.length) {
    const auto held = static_cast<std::size_t>(at - b.start);
    const std::size_t zeros = ZeroRun(b.bytes.get() + held, b.length - held);
    at += zeros;
    // Only a long run may go on as a hole: a short one at the buffer's end is read on as it comes.
    if (held + zeros < b.length || zeros < kReadBufferBytes / 2) return at - from;
    // Zero to the end of what was read: a hole may follow, which is told without reading it.
    LearnRun(*file, at);
  }
  if (file->runIsHole && at >= file->runStart && at < file->runEnd) at = file->runEnd;
  return at - from;
}

DosStatus DosFiles::ReadThroughBuffer(std::uint16_t handle, std::span<std::uint8_t> buffer, std::uint16_t& moved) {
  OpenFile* file = Lookup(handle);
  if (!file) return Refused(dos_error::InvalidHandle);
  if (file->access == 1) return Refused(dos_error::AccessDenied);
  if (file->locked) return ReadLocked(*file, buffer, moved);
  const std::size_t wanted = std::min<std::size_t>(buffer.size(), std::numeric_limits<std::uint16_t>::max());
  std::uint64_t position = file->position;
  std::size_t done = FromBuffer(*file, position, buffer.first(wanted));
  position += done;
  DosStatus status;
  while (done < wanted) {
    status = FillBuffer(*file, position);
    if (!status.Ok() || readBuffer_.length == 0) break;  // a failure, or the end of the file
    const std::size_t n = FromBuffer(*file, position, buffer.subspan(done, wanted - done));
    done += n;
    position += n;
  }
  file->position = static_cast<std::uint32_t>(position);
  if (!status.Ok()) return status;
  moved = static_cast<std::uint16_t>(done);
  return {};
}

DosStatus DosFiles::ReadLocked(OpenFile& file, std::span<std::uint8_t> buffer, std::uint16_t& moved) {
  const std::size_t wanted = std::min<std::size_t>(buffer.size(), std::numeric_limits<std::uint16_t>::max());
  const std::uint64_t start = file.position;
  std::size_t done = 0;
  while (done < wanted) {
    const ssize_t n = host_.ReadAt(file.fd, buffer.data() + done, wanted - done, static_cast<off_t>(start + done));
    if (n == -EINTR) continue;
    if (n < 0) {
      file.position = static_cast<std::uint32_t>(start + done);
      return FromHostError(static_cast<int>(-n), Call::Read);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > 0) {
    file.known.Add(start, buffer.first(done), done < wanted);
  } else if (HostStat st; wanted > 0 && host_.FileStat(file.fd, st) == 0 && st.size <= start) {
    // Nothing there: the file ends at its length, which a write here would lengthen.
    file.known.Add(st.size, {}, true);
  }
  file.position = static_cast<std::uint32_t>(start + done);
  moved = static_cast<std::uint16_t>(done);
  return {};
}

DosStatus DosFiles::Lock(std::uint16_t handle, int waitMilliseconds) {
  OpenFile* file = Lookup(handle);
  if (!file) return Refused(dos_error::InvalidHandle);
  // Two open files of one process exclude each other as two programs do: the file is locked once.
  bool lockedHere = false;
  ForSameFile(*file, [&](const OpenFile& other) { lockedHere = lockedHere || other.locked; });
  if (!lockedHere) {
    int locked = 0;
    do locked = host_.Lock(file->fd, {waitMilliseconds});
    while (locked == -EINTR);
    if (locked == -EWOULDBLOCK) return Refused(dos_error::LockViolation);
    // A file system without locks (some network ones) leaves the writers to themselves, as before.
    if (locked < 0 && !NoLocksHere(locked)) return FromHostError(-locked, Call::Other);
  }
  file->locked = true;
  file->known.Clear();
  // What was read before the lock may have been changed since by another program.
  if (readBuffer_.file != nullptr && readBuffer_.file->device == file->device && readBuffer_.file->inode == file->inode)
    readBuffer_ = ReadBuffer{};
  return {};
}

DosStatus DosFiles::Write(std::uint16_t handle, std::span<const std::uint8_t> buffer, std::uint16_t& moved) {
  OpenFile* file = Lookup(handle);
  if (!file) return Refused(dos_error::InvalidHandle);
  if (file->access == 0) return Refused(dos_error::AccessDenied);
  const std::size_t wanted = std::min<std::size_t>(buffer.size(), std::numeric_limits<std::uint16_t>::max());
  const std::uint64_t start = file->position;
  // A full disk refuses the whole write before any byte is written, so a record is never left half new.
  int reserved = 0;
  do reserved = host_.Reserve(file->fd, static_cast<off_t>(start), wanted);
  while (reserved == -EINTR);
  if (reserved < 0 && DiskCannotTakeMore(-reserved)) {
    moved = 0;
    return {};
  }
  // Where the disk cannot reserve room (ext2 and others answer EOPNOTSUPP), a full disk may stop the write
  // half-way; what it replaces is kept so that a write never leaves part of itself behind.
  Replaced replaced;
  replaced.start = start;
  if (!file->locked || !file->known.Replaced(start, wanted, replaced.bytes, replaced.oldSize)) {
    if (const DosStatus remembered = Remember(*file, start, wanted, replaced); !remembered.Ok()) return remembered;
  }
  std::size_t done = 0;
  file->written = true;
  const DosStatus status = PositionedWrite(*file, start, buffer.first(wanted), done);
  if (done > 0 && done < wanted) {
    Undo(*file, replaced, start + done);
    done = 0;
  }
  if (done == wanted && done > 0)
    ForSameFile(*file, [&](OpenFile& same) {
      if (same.locked) same.known.Wrote(start, buffer.first(done));
    });
  // The read buffer takes what was written over it.
  ReadBuffer& b = readBuffer_;
  const std::uint64_t from = std::max(start, b.start), to = std::min(start + done, b.start + b.length);
  if (b.file == file && from < to)
    std::memcpy(b.bytes.get() + (from - b.start), buffer.data() + (from - start), static_cast<std::size_t>(to - from));
  // A write that reaches past what was read may have lengthened the file there.
  if (b.file == file && start + done >= b.start + b.length) b.endsHere = false;
  file->lengthSeen = std::max(file->lengthSeen, start + done);
  file->position = static_cast<std::uint32_t>(start + done);
  if (!status.Ok()) return status;
  moved = static_cast<std::uint16_t>(done);
  return {};
}

DosStatus DosFiles::Remember(const OpenFile& file, std::uint64_t start, std::size_t count, Replaced& replaced) {
  replaced.start = start;
  replaced.bytes.resize(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n =
        host_.ReadAt(file.fd, replaced.bytes.data() + done, count - done, static_cast<off_t>(start + done));
    if (n == -EINTR) continue;
    if (n < 0) return FromHostError(static_cast<int>(-n), Call::Read);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  replaced.bytes.resize(done);
  // A write wholly inside the file cannot lengthen it; only one that reaches past its end needs the length.
  replaced.oldSize = start + count;
  if (done == count) return {};
  HostStat st;
  if (const int result = host_.FileStat(file.fd, st); result != 0) return FromHostError(-result, Call::Other);
  replaced.oldSize = st.size;
  return {};
}

void DosFiles::Undo(const OpenFile& file, const Replaced& replaced, std::uint64_t reached) {
  // The bytes that stood there go back in place, and what the write added beyond the old end goes.
  std::size_t done = 0;
  while (done < replaced.bytes.size()) {
    const ssize_t n = host_.WriteAt(file.fd, replaced.bytes.data() + done, replaced.bytes.size() - done,
                                    static_cast<off_t>(replaced.start + done));
    if (n == -EINTR) continue;
    if (n <= 0) break;  // nothing more can be done about it
    done += static_cast<std::size_t>(n);
  }
  if (reached <= replaced.oldSize) return;
  int cut = 0;
  do cut = host_.Truncate(file.fd, static_cast<off_t>(replaced.oldSize));
  while (cut == -EINTR);
}

bool DosFiles::StillNamed(std::uint16_t handle) {
  // What an open descriptor holds never changes: the file it was opened on is known from the open.
  const OpenFile* file = Lookup(handle);
  HostStat named;
  if (!file || host_.PathStat(file->path, named) != 0) return false;
  return named.device == file->device && named.inode == file->inode;
}

bool DosFiles::SameFile(std::uint16_t one, std::uint16_t other) {
  const OpenFile* first = Lookup(one);
  const OpenFile* second = Lookup(other);
  return first && second && first->device == second->device && first->inode == second->inode;
}

std::optional<std::uint64_t> DosFiles::Length(std::uint16_t handle) {
  const OpenFile* file = Lookup(handle);
  HostStat st;
  if (!file || host_.FileStat(file->fd, st) != 0) return std::nullopt;
  return st.size;
}

bool DosFiles::LocksBefore(std::uint16_t one, std::uint16_t other) const {
  const OpenFile* first = Lookup(one);
  const OpenFile* second = Lookup(other);
  return first && second && std::pair(first->device, first->inode) < std::pair(second->device, second->inode);
}

DosStatus DosFiles::PositionedWrite(OpenFile& file, std::uint64_t at, std::span<const std::uint8_t> bytes,
                                    std::size_t& done) {
  // One host write at the position, carried on after a short count; the host's own file pointer is not used.
  done = 0;
  while (done < bytes.size()) {
    const ssize_t n = host_.WriteAt(file.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    if (n == -EINTR) continue;
    if (n < 0)
      return DiskCannotTakeMore(static_cast<int>(-n)) ? DosStatus{} : FromHostError(static_cast<int>(-n), Call::Write);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return {};
}

DosStatus DosFiles::Seek(std::uint16_t handle, SeekOrigin origin, std::int32_t offset, std::uint32_t& position) {
  OpenFile* file = Lookup(handle);
  if (!file) return Refused(dos_error::InvalidHandle);
  // The DOS file pointer is a 32-bit number: moving it wraps, and reading there finds the end of the file.
  const auto distance = static_cast<std::uint32_t>(offset);
  std::uint32_t moved = 0;
  if (origin == SeekOrigin::Start) {
    moved = distance;
  } else if (origin == SeekOrigin::Current) {
    moved = file->position + distance;
  } else if (origin == SeekOrigin::End) {
    off_t end = 0;
    do end = host_.Seek(file->fd, 0, SEEK_END);
    while (end == -EINTR);
    if (end < 0) return FromHostError(static_cast<int>(-end), Call::Seek);
    file->lengthSeen = static_cast<std::uint64_t>(end);
    moved = static_cast<std::uint32_t>(std::min(static_cast<std::uint64_t>(end), kLargestDosSize)) + distance;
  } else {
    return Refused(1);  // invalid function
  }
  file->position = moved;
  position = moved;
  return {};
}

bool DosFiles::NextMatch(DirEntry& entry) {
  Search& search = *search_;
  while (search.next < search.names.size()) {
    const std::string& name = search.names[search.next++];
    HostStat st;
    if (host_.PathStat(JoinPath(search.directory, name), st) != 0) continue;
    if (!st.regular && !(st.directory && (search.attribute & attribute::Directory) != 0)) continue;
    if (Hidden(name) && (search.attribute & attribute::Hidden) == 0) continue;

    entry = DirEntry{};
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 12), entry.name.begin());
    entry.attribute = st.directory ? attribute::Directory : attribute::Archive;
    if (!st.anyWriteBit) entry.attribute |= attribute::ReadOnly;
    if (Hidden(name)) entry.attribute |= attribute::Hidden;
    entry.size = st.directory ? 0 : static_cast<std::uint32_t>(std::min(st.size, kLargestDosSize));
    std::tie(entry.time, entry.date) = PackDosTimeDate(host_.LocalTime(st.modified));
    return true;
  }
  return false;
}

DosStatus DosFiles::FindFirst(std::string_view pattern, std::uint8_t searchAttribute, DirEntry& entry) {
  search_.reset();
  DosName name = SplitTypedDosName(pattern);
  std::string filePattern, typedName;
  if (!name.trailingSeparator && !name.components.empty()) {
    filePattern = std::move(name.components.back());
    name.components.pop_back();
    typedName = std::move(name.typed.back());
    name.typed.pop_back();
  }
  auto search = std::make_unique<Search>();
  search->directory = ResolveDosName(host_, currentDirectory_, name, directoryNames_).path;
  search->pattern = std::move(filePattern);
  search->attribute = searchAttribute;
  const std::vector<std::string>* names = nullptr;
  const int listed = directoryNames_.Read(search->directory, names);
  if (listed == -ENOENT) return Refused(dos_error::PathNotFound);
  if (listed < 0) return FromHostError(-listed, Call::Other);
  if (search->pattern.empty()) return Refused(dos_error::FileNotFound);
  // Only the names the pattern takes are candidates; they are tried in byte order.
  std::copy_if(names->begin(), names->end(), std::back_inserter(search->names),
               [&](const std::string& n) { return MatchesDosPattern(search->pattern, n); });
  std::sort(search->names.begin(), search->names.end());
  const auto asTyped = std::find(search->names.begin(), search->names.end(), typedName);
  if (asTyped != search->names.end()) std::rotate(search->names.begin(), asTyped, asTyped + 1);
  search_ = std::move(search);
  if (!NextMatch(entry)) {
    search_.reset();
    return Refused(dos_error::FileNotFound);
  }
  return {};
}

DosStatus DosFiles::FindNext(DirEntry& entry) {
  if (!search_ || !NextMatch(entry)) return Refused(dos_error::NoMoreFiles);
  return {};
}

}  // namespace tolvex::platform
