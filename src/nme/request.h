#pragma once
// What a command line asks nme to do, once it is taken apart (arguments.h): the command's row of the table,
// its files, channels, name or text, and the options given.
#include <string>
#include <vector>

namespace tolvex::nme {

struct Command;  // a row of the command table (command_table.h)

// The options, one bit each.
enum Option : unsigned {
  kAll = 1u << 0,
  kJson = 1u << 1,
  kQuiet = 1u << 2,
  kExact = 1u << 3,
  kDiffering = 1u << 4,
  kDryRun = 1u << 5,
  kBackup = 1u << 6,
  // Taken by every command.
  kHelp = 1u << 7,
  kVersion = 1u << 8,
  kEndOfOptions = 1u << 9,
  kOurs = 1u << 10,
  kTheirs = 1u << 11,
  kBase = 1u << 12,
  // Taken by the commands that write.
  kWait = 1u << 13,
};
inline constexpr unsigned kGeneralOptions = kHelp | kVersion | kEndOfOptions;

enum class Backup { None, Keep, Replace, Numbered };  // --backup, --backup=force, --backup=numbered

struct Request {
  const Command* command = nullptr;  // nothing for --help and --version
  std::vector<std::string> files;    // the file operands in their order: FILE; FILE1 FILE2; FROM TO
  std::string base;                  // apply --base: the list that LIST was made from
  std::vector<int> channels;         // ascending, each once
  std::string name;                  // set: the new name, in code page 437
  std::string text;                  // find: the text looked for, in code page 437
  unsigned options = 0;              // the Option bits given
  Backup backup = Backup::None;
  // --wait=SECONDS: how long to wait for another program's lock, in milliseconds; -1 when not given.
  int waitMilliseconds = -1;

  bool Has(Option option) const { return (options & option) != 0; }
};

}  // namespace tolvex::nme
