#pragma once
// DOS file-handle and directory services over the host.
//
// - Names are DOS-style and resolved on the host by the rule of dos_names.h, a name given counting as
//   typed: upper-cased as DOS takes it, its parts as given found first where the host has them (of `sub`
//   and `Sub`, the one given).
// - Handles are our own, numbered from 5 as DOS numbers them; a closed handle is invalid (error 6) and can
//   never reach a descriptor that the host has since given to another file.
// - Host errors come back as DOS error numbers (2 not found, 3 path not found, 4 too many open files,
//   5 access denied, 6 invalid handle, 12 invalid access, 18 no more files, 39 insufficient disk space);
//   host I/O failures come back as device errors (10 write fault, 11 read fault, 12 general failure),
//   as the critical-error handler reports them on the PC. Nothing here prompts, throws or stops.
// - A file without any write permission bit carries the read-only attribute, and opening it for writing
//   is refused with 5 whoever runs the program.
// - Reads are served from one buffer of large positioned host reads, shared by the open files and given
//   back when a read finds the end of its file; a write keeps it consistent. Writes are positioned too:
//   the host's own file pointer is never used. A file read on past the first 128 KB is read 128 KB at a
//   time, so that a huge file streams in near the speed of the host's own reads (a larger buffer no
//   longer stays in the processor's cache between the read and the look at its bytes).
// - Zero bytes ahead of the file pointer are told without a read each: those the read buffer holds, and a
//   hole in the file (which the host stores no bytes for) that follows them.
// - Closing flushes a file that was written to disk first; one that was only read is just closed.
// - A write that fails or stops short puts back what it replaced: the file is left as it was before it.
// - A file locked for the update (Lock) is read straight from the host, each read one host read, and what
//   was read is kept: a write there knows what it replaces without reading it again.
// - A handle remembers the host path its name resolved to, so that it can tell whether that name still
//   leads to the file it holds open (another program may have replaced or deleted it since).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/dos_names.h"
#include "platform/host/host_files.h"
#include "platform/host/lock_wait.h"
#include "platform/pc/known_bytes.h"

namespace tolvex::platform {

struct DosStatus {
  std::uint8_t dosError = 0;     // DOS refused the request with this error number
  std::uint8_t deviceError = 0;  // DOS completed it, but a device error was reported during it
  bool Ok() const { return dosError == 0 && deviceError == 0; }
  friend bool operator==(const DosStatus&, const DosStatus&) = default;
};

namespace dos_error {
inline constexpr std::uint8_t FileNotFound = 2, PathNotFound = 3, TooManyOpenFiles = 4, AccessDenied = 5,
                              InvalidHandle = 6, InvalidAccess = 12, NoMoreFiles = 18, SharingViolation = 32,
                              LockViolation = 33, DiskFull = 39;
}
namespace device_error {
inline constexpr std::uint8_t WriteFault = 10, ReadFault = 11, GeneralFailure = 12;
}

namespace attribute {
inline constexpr std::uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04, Directory = 0x10, Archive = 0x20;
}

// Where DOS's move of the file pointer counts from, by DOS's numbers.
enum class SeekOrigin : std::uint8_t { Start = 0, Current = 1, End = 2 };

// A directory entry as find first and find next return it.
struct DirEntry {
  std::array<char, 13> name{};  // the name, a zero byte, zero bytes after it
  std::uint8_t attribute = 0;
  std::uint16_t time = 0;  // bits 11-15 hours, 5-10 minutes, 0-4 seconds / 2
  std::uint16_t date = 0;  // bits 9-15 years since 1980, 5-8 month, 0-4 day
  std::uint32_t size = 0;
};

// Whether a name leads to a hidden file: its last part begins with a dot ("." and ".." name directories, and
// a name that ends in a separator names no file). A search for ordinary files passes such files over, so
// the program never finds or opens one.
bool CountsAsHidden(std::string_view dosName);

// DOS packs a host time stamp into its time and date words; dates before 1980 become 1980-01-01 00:00:00
// and dates after 2107 the last moment DOS can show.
std::pair<std::uint16_t, std::uint16_t> PackDosTimeDate(const HostLocalTime& local);

class DosFiles {
 public:
  static constexpr std::uint16_t kFirstHandle = 5;
  static constexpr std::uint16_t kHandles = 15;  // as FILES=20: handles 5 to 19
  // What one host read brings into the read buffer: reading 11 bytes at a time stays cheap, and the buffer
  // stays small, since every byte of it is touched.
  static constexpr std::size_t kReadBufferBytes = 16 * 1024;
  // What it brings once a file has been read past this many bytes.
  static constexpr std::size_t kLargeReadBufferBytes = 128 * 1024;

  DosFiles(HostFileSystem& host, std::string currentDirectory);
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Access code: 0 read only, 1 write only, 2 read and write.
  DosStatus Open(std::string_view dosName, std::uint8_t access, std::uint16_t& handle);
  // Flushes the file to disk and closes it; the handle is released even when that fails.
  DosStatus Close(std::uint16_t handle);
  DosStatus Read(std::uint16_t handle, std::span<std::uint8_t> buffer, std::uint16_t& moved) {
    // Inline where the read buffer holds the bytes whole, as for nearly every record while loading.
    OpenFile* file = Lookup(handle);
    const ReadBuffer& b = readBuffer_;
    if (file == nullptr || b.file != file || file->access == 1 || file->position < b.start ||
        buffer.size() > std::min<std::size_t>(b.length, 0xFFFF) || file->position - b.start > b.length - buffer.size())
      return ReadThroughBuffer(handle, buffer, moved);
    std::memcpy(buffer.data(), b.bytes.get() + (file->position - b.start), buffer.size());
    file->position = static_cast<std::uint32_t>(file->position + buffer.size());
    moved = static_cast<std::uint16_t>(buffer.size());
    return {};
  }
  // A write that the disk cannot take whole succeeds with a smaller count, as DOS does: 0, since the part
  // that went in is taken out again. A write that fails leaves the file as it was too.
  DosStatus Write(std::uint16_t handle, std::span<const std::uint8_t> buffer, std::uint16_t& moved);
  // The bytes of the file from the file pointer on that the read buffer holds (none for a handle that is
  // not open for reading): read already, they are taken without a read each. Good until the next call.
  std::span<const std::uint8_t> Held(std::uint16_t handle) const {
    const OpenFile* file = Lookup(handle);
    const ReadBuffer& b = readBuffer_;
    if (file == nullptr || b.file != file || file->access == 1 || file->position < b.start ||
        file->position - b.start >= b.length)
      return {};
    const auto offset = static_cast<std::size_t>(file->position - b.start);
    return {b.bytes.get() + offset, b.length - offset};
  }
  // How many bytes from `offset` bytes past the file pointer on are known to be zero bytes without reading
  // them one by one: those the read buffer holds and, where they reach its end, a hole of the file (which
  // the host stores no bytes for) that follows. 0 for a handle that is not open for reading.
  std::uint64_t ZerosAhead(std::uint16_t handle, std::uint64_t offset = 0);
  // `position` receives the new position.
  DosStatus Seek(std::uint16_t handle, SeekOrigin origin, std::int32_t offset, std::uint32_t& position);
  // Takes the whole file's lock, the host's advisory one that other programs take too, waiting at most
  // `waitMilliseconds` for another holder: refused with 33 (lock violation) when the wait runs out. A file
  // open twice here is locked once; where the host has no locks the file counts as locked. From now on
  // until it is closed, what is read of it comes from the host and is kept (see above). Closing lets go.
  DosStatus Lock(std::uint16_t handle, int waitMilliseconds);
  // How long the program is to wait for a lock that another holds, as the operator set it for the machine
  // (as DOS keeps a setting for how long to retry a locked region).
  int LockWait() const { return lockWaitMilliseconds_; }
  void SetLockWait(int milliseconds) { lockWaitMilliseconds_ = milliseconds; }

  // Regular files are always candidates, directories only with attribute 0x10, names beginning with a
  // dot (hidden) only with 0x02; FIFOs, devices and sockets never. Of the candidates, the name as given
  // comes first, then the rest in byte order.
  DosStatus FindFirst(std::string_view pattern, std::uint8_t searchAttribute, DirEntry& entry);
  DosStatus FindNext(DirEntry& entry);

  // Whether the name the handle was opened by still designates the file it holds open (the device and
  // inode of the path, resolved as it was at the open, against those of the handle); false for a handle
  // that is not open, a name that leads nowhere now, or one that the host cannot look at.
  bool StillNamed(std::uint16_t handle);
  // Whether two open handles hold one file (a name given twice, a hard link, a symbolic link).
  bool SameFile(std::uint16_t one, std::uint16_t other);
  // The open file's length now, as the host tells it; none for a handle that is not open or a host that
  // cannot tell.
  std::optional<std::uint64_t> Length(std::uint16_t handle);
  // Whether `one`'s file comes before `other`'s in the order of the files themselves (device, then inode),
  // the order two files' locks are taken in, so that two runs naming them the other way round never each
  // hold one and wait for the other. False when either is not open or both hold one file.
  bool LocksBefore(std::uint16_t one, std::uint16_t other) const;

 private:
  struct OpenFile {
    int fd = -1;
    std::uint8_t access = 0;
    std::string path;                     // the host path the name resolved to when it was opened
    std::uint64_t device = 0, inode = 0;  // the file it holds
    std::uint32_t position = 0;           // the DOS file pointer
    // The hole or run of data the host last told of, from runStart to runEnd.
    std::uint64_t runStart = 0, runEnd = 0;
    bool runIsHole = false;
    // The file's length as the host last told it (the open, a move to the end), for knowing a short read
    // for its end.
    std::uint64_t lengthSeen = 0;
    bool written = false;  // a write reached the host, so closing flushes it
    bool locked = false;
    KnownBytes known;  // what was read of it while it was locked
  };
  struct Search;
  // Bytes of one file from `start` on, as the host last showed them.
  struct ReadBuffer {
    const OpenFile* file = nullptr;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;
    std::uint64_t start = 0;
    std::size_t length = 0;
    // The host's read gave less than asked and stopped where the file's length was last seen: the file
    // ends at start + length, and a read there needs no host call to find the end.
    bool endsHere = false;
  };
  OpenFile* Lookup(std::uint16_t handle) const {
    if (handle < kFirstHandle || handle >= kFirstHandle + kHandles) return nullptr;
    return handles_[static_cast<std::size_t>(handle - kFirstHandle)].get();
  }
  // Read, from the read buffer and, for what it does not hold, the host.
  DosStatus ReadThroughBuffer(std::uint16_t handle, std::span<std::uint8_t> buffer, std::uint16_t& moved);
  // Read of a locked file: one host read of the bytes asked for, kept.
  DosStatus ReadLocked(OpenFile& file, std::span<std::uint8_t> buffer, std::uint16_t& moved);
  // The open files that hold the same file as this one, itself included.
  template <typename Each>
  void ForSameFile(const OpenFile& file, Each each) {
    for (auto& other : handles_)
      if (other && other->device == file.device && other->inode == file.inode) each(*other);
  }
  // Copies what the read buffer holds of the file at `position`; how many bytes.
  std::size_t FromBuffer(const OpenFile& file, std::uint64_t position, std::span<std::uint8_t> into) const;
  DosStatus FillBuffer(OpenFile& file, std::uint64_t position);
  // Asks the host about the hole or data at `at`, unless the run it last told of holds it already.
  void LearnRun(OpenFile& file, std::uint64_t at);
  // The bytes written at `at`; `done` says how many the disk took.
  DosStatus PositionedWrite(OpenFile& file, std::uint64_t at, std::span<const std::uint8_t> bytes, std::size_t& done);
  // What a write is about to replace, so that a failed write can be undone.
  struct Replaced;
  DosStatus Remember(const OpenFile& file, std::uint64_t start, std::size_t count, Replaced& replaced);
  void Undo(const OpenFile& file, const Replaced& replaced, std::uint64_t reached);
  bool NextMatch(DirEntry& entry);

  HostFileSystem& host_;
  std::string currentDirectory_;
  std::array<std::unique_ptr<OpenFile>, kHandles> handles_;
  std::unique_ptr<Search> search_;
  // Looking a file up and then opening it reads its directory once.
  DirectoryNames directoryNames_{host_};
  ReadBuffer readBuffer_;
  int lockWaitMilliseconds_ = kDefaultLockWaitMilliseconds;
};

}  // namespace tolvex::platform
