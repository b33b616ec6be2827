#pragma once
// What every code the program can meet means, in plain words: the one table behind the notes said after
// a failed run and behind the DIAGNOSTICS of the manual page (a test keeps the two in agreement).
// The ECode line shows the codes of the file services; the error report shows none, but the note after
// the run names the record store's code; "Unable to use Setmem" stands for itself.
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex::control {

enum class CodeSource : std::uint8_t { FileServices, RecordStore };

struct CodeWords {
  CodeSource source;
  std::int16_t code;
  std::string_view name;   // DOS's or the store's own short name for it
  std::string_view words;  // what it means here, a clause that can follow "<file> cannot be read: "
};

inline constexpr CodeWords kCodeWords[] = {
    // Device errors: DOS completed the request, but the device reported a failure during it. Our PC
    // reports the host's input/output errors as 10 (writing, flushing, closing), 11 (reading) and 12.
    {CodeSource::FileServices, 1, "unknown unit", "the drive is not known to the system"},
    {CodeSource::FileServices, 2, "drive not ready", "the drive is not ready"},
    {CodeSource::FileServices, 3, "unknown command", "the device did not understand what it was asked"},
    {CodeSource::FileServices, 4, "data error", "the disk holds data that cannot be read back"},
    {CodeSource::FileServices, 5, "bad request", "the device was handed a request of the wrong length"},
    {CodeSource::FileServices, 6, "seek error", "the disk could not find the place to read or write"},
    {CodeSource::FileServices, 7, "unknown media", "the disk is of a kind the drive does not know"},
    {CodeSource::FileServices, 8, "sector not found", "a part of the disk could not be found"},
    {CodeSource::FileServices, 9, "out of paper", "the device is out of paper"},
    {CodeSource::FileServices, 10, "write fault", "the disk failed to write (an input/output error)"},
    {CodeSource::FileServices, 11, "read fault", "the disk failed to read (an input/output error)"},
    {CodeSource::FileServices, 12, "general failure", "the system reported an unexpected failure"},
    // DOS refused the request: 256 + the DOS error number.
    {CodeSource::FileServices, 258, "file not found", "there is no file of that name"},
    {CodeSource::FileServices, 259, "path not found", "a directory on its path does not exist"},
    {CodeSource::FileServices, 260, "too many open files", "too many files are open"},
    {CodeSource::FileServices, 261, "access denied",
     "it is read-only, it is not an ordinary file, or you may not write to it"},
    {CodeSource::FileServices, 262, "invalid handle", "the file was not open"},
    {CodeSource::FileServices, 268, "invalid access code", "it was asked for an access that DOS does not have"},
    {CodeSource::FileServices, 274, "no more files", "no more files match the name"},
    {CodeSource::FileServices, 288, "sharing violation",
     "another program changed channels that were to be written, after the file was loaded"},
    {CodeSource::FileServices, 289, "lock violation", "the file's lock was not free within the wait for it"},
    {CodeSource::FileServices, 295, "insufficient disk space",
     "no space is left on the device, or the file may grow no larger"},
    // The record store, which holds the channel table.
    {CodeSource::RecordStore, 1, "too little memory", "there is not enough memory for the channel table"},
    {CodeSource::RecordStore, 3, "no elements", "the channel table has no memory"},
    {CodeSource::RecordStore, 5, "not freed", "DOS would not take back the channel table's old memory"},
    {CodeSource::RecordStore, 6, "no size", "the channel table was given no memory at all"},
    {CodeSource::RecordStore, 7, "does not fit", "the memory for the channel table is too small to lay it out in"},
    {CodeSource::RecordStore, 8, "no such element",
     "the file holds a channel beyond 6,144, the last one this editor can show"},
    {CodeSource::RecordStore, 10, "no room", "the channel table's memory is full"},
};

inline constexpr std::string_view kSetmemText = "Unable to use Setmem";
inline constexpr std::string_view kSetmemWords =
    "the program's memory could not be sized to leave room for the channel table";

// The entry of a code, or nullptr when the table has none.
const CodeWords* FindCodeWords(CodeSource source, std::int16_t code);
// The words of a code; a code the table lacks still gets a sentence, never a bare number.
std::string WordsOf(CodeSource source, std::int16_t code);
// "code 261, access denied" or "store code 8, no such element": how a note names the code.
std::string CodeLabel(CodeSource source, std::int16_t code);

}  // namespace tolvex::control
