#pragma once
// File and directory services: look a name up, open and close by handle, measure and rewind, read or
// write a block at a byte position. Every failure comes back as a code in ECode (0 on success):
// 256 + the DOS error number when DOS refused a request, the device error number (1 to 12) when DOS
// completed it but a device failed during it. Nothing here prompts or stops the program.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/dos_files.h"

namespace tolvex::channels {

class FileServices {
 public:
  explicit FileServices(platform::DosFiles& files);

  // Opens an existing file (mode 0 or 2), or closes `handle` when the name is empty. Names end in a zero
  // character, which is not part of the name.
  void FileOpenClose(std::int16_t mode, std::string_view name, std::int16_t access, std::int16_t attribute,
                     std::int16_t& handle, std::int16_t& ECode);
  void FileSizeRewind(std::int16_t handle, std::int32_t& size, std::int16_t& ECode);
  // Mode 0 reads, mode 1 writes; a position of 0 transfers wherever the file pointer stands.
  void FileTransfer(std::int16_t handle, std::int16_t mode, std::int32_t position, std::span<char> buffer,
                    std::int16_t& count, std::int16_t& ECode);
  // Mode 1 finds the first entry matching the pattern, mode 2 the next one of that search.
  void FindEntry(std::int16_t& attribute, std::string& timeText, std::string& dateText, std::int32_t& size,
                 std::string_view pattern, std::string& foundName, std::int16_t mode, std::int16_t& ECode);
  // Result: 0, or the bare DOS error number.
  void CloseHandle(std::int16_t handle, std::int16_t& result);

 private:
  platform::DosFiles& files_;
};

}  // namespace tolvex::channels
