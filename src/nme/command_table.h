#pragma once
// nme's commands and options as data: one row each. The argument parser takes a command line by these rows,
// the dispatcher runs a row's handler, and the usage is written from them, so a command is added by adding
// its row and its handler.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "nme/io.h"
#include "nme/request.h"

namespace tolvex::nme {

// The end of a message about misuse: where the usage is told.
inline constexpr std::string_view kSeeHelp = " (see nme --help)";

// What an operand is, and so how it is checked and where it goes in the request.
enum class OperandKind : unsigned char {
  None,          // no operand: the rest of a row's operands
  File,          // a channel file that is read
  Target,        // the channel file that is written
  Channel,       // one channel, 1 to 6144
  Channels,      // channels, 1 to 6144
  AnyChannels,   // channels, 0 (which the editor never shows) to 6144
  MoreChannels,  // any number of operands of channels, none too
  Name,          // the name for the channel before it
  Text,          // a text that names hold
  List,          // a list of channels to read, at the end and left out for standard input
};

struct Operand {
  OperandKind kind = OperandKind::None;
  std::string_view word;  // as the usage names it
};

using Handler = int (*)(Io& io, const Request& request);
// A command's own rule for a request that passed every check of the table; the misuse, or nothing.
using Check = std::optional<std::string> (*)(const Request& request);

struct Command {
  std::string_view name;
  std::array<Operand, 3> operands;
  unsigned options = 0;    // the Option bits it takes, beside the general ones
  unsigned exclusive = 0;  // options it takes one at most of
  Handler handler = nullptr;
  std::string_view help;  // the usage's line
  Check check = nullptr;
};

struct OptionRow {
  Option option;
  char letter = 0;            // the short option, bundled or alone: -q; 0 for none
  std::string_view spelling;  // the long option: --quiet
  std::string_view value;     // --backup=force: "force"; empty for none
  std::string_view help;      // the usage's line
  // The word for a value of the operator's that the option takes, as the next argument or after "="
  // (--base=BASELIST, --wait SECONDS); empty for none.
  std::string_view argument = {};
};

std::span<const Command> Commands();
std::span<const OptionRow> Options();

// "FILE [N...]": the command's operands as the usage names them.
std::string OperandWords(const Command& command);
// "nme list FILE [--all] [--json]": the command's line in the usage and in the manual's synopsis.
std::string SynopsisOf(const Command& command);
// The spelling of an option as the synopsis and the messages name it.
std::string_view SpellingOf(Option option);
// The left column of an option's line in the usage: "-n, --dry-run", "--backup=force", "--base=BASELIST".
std::string OptionWords(const OptionRow& row);

}  // namespace tolvex::nme
