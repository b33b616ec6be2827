#pragma once
// File and directory services: look a name up, open and close by handle, measure and rewind, read or
// write a block at a byte position. Every failure comes back as a code in ECode (0 on success):
// 256 + the DOS error number when DOS refused a request, the device error number (1 to 12) when DOS
// completed it but a device failed during it. Nothing here prompts or stops the program.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/dos_files.h"

namespace tolvex::channels {

// FileOpenClose's modes: both open an existing file, nothing here ever creates one. The system opens with
// OpenExisting and passes Open to a close, which does not look at the mode.
enum class OpenMode : std::int16_t { Open = 0, OpenExisting = 2 };
// The DOS access codes of opening.
enum class Access : std::int16_t { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };
enum class TransferMode : std::int16_t { Read = 0, Write = 1 };
enum class FindMode : std::int16_t { First = 1, Next = 2 };

// The code of a request that DOS refused with this error number.
constexpr std::int16_t DosErrorCode(std::uint8_t dosError) { return static_cast<std::int16_t>(256 + dosError); }

// The search attribute that finds ordinary files only.
inline constexpr std::int16_t kOrdinaryFiles = 32;
// The attribute that opening and closing are given; neither looks at it.
inline constexpr std::int16_t kNoAttribute = 0;

class FileServices {
 public:
  explicit FileServices(platform::DosFiles& files);

  // Opens an existing file (mode 0 or 2), or closes `handle` when the name is empty. Names end in a zero
  // character, which is not part of the name.
  void FileOpenClose(OpenMode mode, std::string_view name, Access access, std::int16_t attribute, std::int16_t& handle,
                     std::int16_t& ECode);
  void FileSizeRewind(std::int16_t handle, std::int32_t& size, std::int16_t& ECode);
  // A position of 0 transfers wherever the file pointer stands. Inline: loading makes one per record.
  void FileTransfer(std::int16_t handle, TransferMode mode, std::int32_t position, std::span<char> buffer,
                    std::int16_t& count, std::int16_t& ECode) {
    const bool reading = mode == TransferMode::Read;
    if (!reading && mode != TransferMode::Write) {
      ECode = 3;
      return;
    }
    const auto dosHandle = static_cast<std::uint16_t>(handle);
    if (position != 0) {
      std::uint32_t placed = 0;
      const platform::DosStatus status = files_.Seek(dosHandle, platform::SeekOrigin::Start, position, placed);
      if (!status.Ok()) {
        ECode = Code(status);
        return;
      }
    }
    const std::size_t asked = std::min<std::size_t>(static_cast<std::uint16_t>(count), buffer.size());
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
    std::uint16_t moved = 0;
    const platform::DosStatus status =
        reading ? files_.Read(dosHandle, {bytes, asked}, moved) : files_.Write(dosHandle, {bytes, asked}, moved);
    if (status.Ok()) count = static_cast<std::int16_t>(moved);
    ECode = Code(status);
  }
  // What the file layer already holds of the file from the file pointer on, taken without a transfer each;
  // good until the next call. Empty when it holds nothing there.
  std::span<const char> Held(std::int16_t handle) const {
    const std::span<const std::uint8_t> held = files_.Held(static_cast<std::uint16_t>(handle));
    return {reinterpret_cast<const char*>(held.data()), held.size()};
  }
  // How many bytes from `offset` past the file pointer on are known to be zero bytes without a transfer
  // each (held already, or a hole of the file). The pointer does not move.
  std::uint64_t ZerosAhead(std::int16_t handle, std::uint64_t offset) {
    return files_.ZerosAhead(static_cast<std::uint16_t>(handle), offset);
  }
  // The first entry matching the pattern, or the next one of that search.
  void FindEntry(std::int16_t& attribute, std::string& timeText, std::string& dateText, std::int32_t& size,
                 std::string_view pattern, std::string& foundName, FindMode mode, std::int16_t& ECode);
  // Result: 0, or the bare DOS error number.
  void CloseHandle(std::int16_t handle, std::int16_t& result);

  // Takes the file's lock, the one other programs take before they write it (see DosFiles::Lock), waiting
  // at most `waitMilliseconds` for another holder; 289 (lock violation) when it was not free by then.
  void LockFile(std::int16_t handle, int waitMilliseconds, std::int16_t& ECode);
  // How long to wait for a lock, as the operator set it.
  int LockWait() const { return files_.LockWait(); }

  // Whether the name a handle was opened by still leads to the file the handle holds open.
  bool StillNamed(std::int16_t handle);
  // Whether two handles hold one file open.
  bool SameFile(std::int16_t one, std::int16_t other);
  // The file's length now, in bytes; none when the system cannot tell.
  std::optional<std::uint64_t> Length(std::int16_t handle) { return files_.Length(static_cast<std::uint16_t>(handle)); }
  // Whether `one` is to be locked before `other` when both are (see DosFiles::LocksBefore).
  bool LocksBefore(std::int16_t one, std::int16_t other);

 private:
  // 256 + the DOS error when DOS refused the request; the device error when DOS completed it.
  static std::int16_t Code(const platform::DosStatus& status) {
    return status.dosError != 0 ? DosErrorCode(status.dosError) : status.deviceError;
  }
  platform::DosFiles& files_;
};

}  // namespace tolvex::channels
