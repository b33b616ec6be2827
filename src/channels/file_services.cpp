/*
 * Turns 16-bit signed handles and caller-owned text into requests to the DosFiles layer, and its
 * statuses into result codes. The class keeps nothing but a reference to that layer, so the
 * DosFiles object must outlive it, and a directory search continues from one FindEntry call to the
 * next without any state here. Text results overwrite characters in place and never change a
 * string's length.
 */
#include "channels/file_services.h"

#include <algorithm>
#include <cstddef>

namespace tolvex::channels {
namespace {

// DOS is handed the characters up to the closing zero.
std::string_view BeforeZero(std::string_view name) { return name.substr(0, name.find('\0')); }

// Two decimal digits at 0-based `at`, within the caller's text only.
void PutTwoDigits(std::string& text, std::size_t at, unsigned value) {
  // The tens digit is taken modulo 10, so a value above 99 still writes a digit: 123 gives "23".
  if (at < text.size()) text[at] = static_cast<char>('0' + value / 10 % 10);
  if (at + 1 < text.size()) text[at + 1] = static_cast<char>('0' + value % 10);
}

}  // namespace

FileServices::FileServices(platform::DosFiles& files) : files_(files) {}

void FileServices::FileOpenClose(OpenMode mode, std::string_view name, Access access,
                                 std::int16_t /*attribute: neither opening nor closing looks at it*/,
                                 std::int16_t& handle, std::int16_t& ECode) {
  // The test is on the raw text: a name holding just a zero character is not empty and goes on to
  // the open.
  if (name.empty()) {
    ECode = Code(files_.Close(static_cast<std::uint16_t>(handle)));
    return;
  }
  // Modes 0 to 3 all open an existing file: nothing here ever creates one.
  if (static_cast<std::uint16_t>(mode) > 3) {
    ECode = 1;
    return;
  }
  std::uint16_t opened = 0;
  const platform::DosStatus status =
      files_.Open(BeforeZero(name), static_cast<std::uint8_t>(static_cast<std::uint16_t>(access) & 0xFF), opened);
  // A failed open leaves the caller's handle as it was.
  if (status.Ok()) handle = static_cast<std::int16_t>(opened);
  ECode = Code(status);
}

void FileServices::FileSizeRewind(std::int16_t handle, std::int32_t& size, std::int16_t& ECode) {
  const auto dosHandle = static_cast<std::uint16_t>(handle);
  std::uint32_t position = 0;
  // Moving 0 bytes from the end reports the end's position, which is the file's size.
  platform::DosStatus status = files_.Seek(dosHandle, platform::SeekOrigin::End, 0, position);
  if (status.Ok()) {
    size = static_cast<std::int32_t>(position);
    // If this second seek fails, size is already set though ECode reports the failure.
    status = files_.Seek(dosHandle, platform::SeekOrigin::Start, 0, position);
  }
  ECode = Code(status);
}

void FileServices::FindEntry(std::int16_t& attribute, std::string& timeText, std::string& dateText, std::int32_t& size,
                             std::string_view pattern, std::string& foundName, FindMode mode, std::int16_t& ECode) {
  if (mode != FindMode::First && mode != FindMode::Next) {
    ECode = -1;
    return;
  }
  platform::DirEntry entry;
  const platform::DosStatus status =
      mode == FindMode::First ? files_.FindFirst(BeforeZero(pattern), static_cast<std::uint8_t>(attribute), entry)
                              : files_.FindNext(entry);
  ECode = Code(status);
  // On failure the caller's attribute, size and texts all keep their former contents.
  if (!status.Ok()) return;

  // Characters of foundName past the entry's name length are not cleared.
  std::copy_n(entry.name.begin(), std::min(entry.name.size(), foundName.size()), foundName.begin());
  attribute = entry.attribute;
  size = static_cast<std::int32_t>(entry.size);
  const unsigned time = entry.time, date = entry.date;
  // Hours, minutes and two-second units share one word: 0x6C3D gives 13, 33 and 29 * 2 = 58.
  // Positions 2 and 5 keep the caller's separators.
  PutTwoDigits(timeText, 0, time >> 11u);
  PutTwoDigits(timeText, 3, (time >> 5u) & 0x3Fu);
  PutTwoDigits(timeText, 6, (time & 0x1Fu) * 2u);
  PutTwoDigits(dateText, 0, (date >> 5u) & 0x0Fu);
  PutTwoDigits(dateText, 3, date & 0x1Fu);
  // Years count from 1980: a field of 25 is 2005, written "05".
  PutTwoDigits(dateText, 6, (1980u + (date >> 9u)) % 100u);
}

void FileServices::CloseHandle(std::int16_t handle, std::int16_t& result) {
  result = 0;
  // Only a refusal counts; a device failure met while closing is no DOS error.
  const platform::DosStatus status = files_.Close(static_cast<std::uint16_t>(handle));
  // The number goes out without the 256 that Code adds: DOS error 6 is 6 here, but 262 from
  // FileOpenClose.
  if (status.dosError != 0) result = status.dosError;
}

void FileServices::LockFile(std::int16_t handle, int waitMilliseconds, std::int16_t& ECode) {
  ECode = Code(files_.Lock(static_cast<std::uint16_t>(handle), waitMilliseconds));
}

bool FileServices::StillNamed(std::int16_t handle) { return files_.StillNamed(static_cast<std::uint16_t>(handle)); }

bool FileServices::SameFile(std::int16_t one, std::int16_t other) {
  return files_.SameFile(static_cast<std::uint16_t>(one), static_cast<std::uint16_t>(other));
}

bool FileServices::LocksBefore(std::int16_t one, std::int16_t other) {
  return files_.LocksBefore(static_cast<std::uint16_t>(one), static_cast<std::uint16_t>(other));
}

}  // namespace tolvex::channels
