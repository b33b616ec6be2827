#include "nme/usage.h"

#include <algorithm>

#include "nme/command_table.h"

#ifndef TOLVEX_VERSION
#error "the build names the project's version"
#endif

namespace tolvex::nme {
namespace {

// Where the help of a command (on the line under it) and of an option (beside it) starts.
constexpr std::size_t kCommandHelpColumn = 6;
constexpr std::size_t kOptionHelpColumn = 19;

constexpr std::size_t kWidth = 80;

// "  LEFT  help", the help from `column` on and folded at blanks to stay within the width.
void AddLine(std::string& text, const std::string& left, std::string_view help, std::size_t column) {
  std::string line = "  " + left;
  if (line.size() + 2 > column) {
    text += line + "\n";
    line.clear();
  }
  while (!help.empty()) {
    line.resize(column, ' ');
    std::size_t take = help.size();
    if (column + take >= kWidth) {
      const std::size_t blank = help.rfind(' ', kWidth - column - 1);
      take = blank == std::string_view::npos ? help.size() : blank;
    }
    text += line;
    text += help.substr(0, take);
    text += '\n';
    help.remove_prefix(std::min(help.size(), take + 1));
    line.clear();
  }
}

// "  nme merge FILE BASE OTHER [--ours | --theirs] ...", folded before an option that would pass the width and
// continued under the command's operands.
void AddSynopsis(std::string& text, const Command& command) {
  const std::string synopsis = SynopsisOf(command);
  const std::string indent(2 + 4 + command.name.size() + 1, ' ');
  std::string line = "  ";
  for (std::size_t at = 0; at < synopsis.size();) {
    // The next piece: up to the blank before the next option's bracket.
    std::size_t end = synopsis.find(" [-", at + 1);
    if (end == std::string::npos) end = synopsis.size();
    const std::string_view piece = std::string_view(synopsis).substr(at, end - at);
    if (line.size() + piece.size() > kWidth && line.size() > indent.size()) {
      text += line + "\n";
      line = indent + std::string(piece.substr(1));
    } else {
      line += piece;
    }
    at = end;
  }
  text += line + "\n";
}

// The commands that take an option, as the start of its help: "diff: ".
std::string TakenBy(Option option) {
  std::string names;
  for (const Command& command : Commands()) {
    if ((command.options & option) == 0) continue;
    names += names.empty() ? "" : ", ";
    names += command.name;
  }
  return names.empty() ? names : names + ": ";
}

std::string MakeUsage() {
  std::string text =
      "usage: nme COMMAND ARGUMENTS [OPTIONS]\n"
      "The CHANNELS.NME files of TOLVEX from the shell, by the editor's rules.\n"
      "\n";
  for (const Command& command : Commands()) {
    AddSynopsis(text, command);
    AddLine(text, "", command.help, kCommandHelpColumn);
  }
  text += '\n';
  for (const OptionRow& option : Options())
    AddLine(text, OptionWords(option), TakenBy(option.option) + std::string(option.help), kOptionHelpColumn);
  text +=
      "\n"
      "N: a channel, a range (1-100) or a list of both (3,7,12-15); channels are 1 to\n"
      "6,144. NAME: 1 to 10 characters of code page 437, typed in UTF-8, no blanks.\n"
      "A file to read may be - for standard input.\n"
      "Exit status: 0 done (diff: the same bytes, find: found); 1 diff: they differ,\n"
      "find: none, merge, apply with a base and edit: a conflict; 2 trouble; 128 + N\n"
      "ended by signal N.\n";
  return text;
}

}  // namespace

std::string_view UsageText() {
  // Built once and never changed, so the views handed out stay good after the call.
  static const std::string usage = MakeUsage();
  return usage;
}

std::string_view VersionText() { return "nme " TOLVEX_VERSION "\n"; }

}  // namespace tolvex::nme
