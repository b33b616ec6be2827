#pragma once
// nme's command line taken apart: the command, its files and channels, the name or text in code page 437,
// and the options, every one checked against what the command takes. Options may stand anywhere; "--" ends
// them. Nothing here touches a file.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tolvex::nme {

enum class Command { Help, Version, List, Diff, Get, Find, Set, Clear, Copy };
enum class Backup { None, Keep, Replace };  // --backup, --backup=force

struct Request {
  Command command = Command::Help;
  std::vector<std::string> files;  // FILE; FILE1 FILE2; FROM TO
  std::vector<int> channels;       // ascending, each once
  std::string name;                // set: the new name, in code page 437
  std::string text;                // find: the text looked for, in code page 437
  bool all = false;
  bool json = false;
  bool quiet = false;
  bool exact = false;
  bool differing = false;
  bool dryRun = false;
  Backup backup = Backup::None;
};

// A command line that asks for nothing nme can do; the message says why. Without any argument at all the
// message is empty and the usage is the answer.
struct Misuse {
  std::string message;
};

std::variant<Request, Misuse> ParseArguments(std::span<const std::string_view> arguments);

// A channel number as typed: plain decimal digits only. Nothing for anything else.
std::optional<long long> DecimalNumber(std::string_view text);

}  // namespace tolvex::nme
