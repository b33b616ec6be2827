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
  std::string line = left.empty() ? "" : "  " + left;
  if (!line.empty() && (line.size() + 2 > column || column == kCommandHelpColumn)) {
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

// "  nme copy FROM TO ... [--backup[=force]]": a synopsis too long for the width goes on under its command,
// folded before an option.
void AddSynopsis(std::string& text, const std::string& synopsis) {
  const std::size_t indent = synopsis.find(' ', 4) + 3;  // under what follows "  nme copy "
  std::string line = "  ";
  std::string_view rest = synopsis;
  while (line.size() + rest.size() > kWidth) {
    const std::size_t fold = rest.rfind(" [", kWidth - line.size());
    if (fold == std::string_view::npos || fold == 0) break;
    text += line;
    text += rest.substr(0, fold);
    text += '\n';
    line.assign(indent, ' ');
    rest.remove_prefix(fold + 1);
  }
  text += line;
  text += rest;
  text += '\n';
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
    AddSynopsis(text, SynopsisOf(command));
    AddLine(text, "", command.help, kCommandHelpColumn);
  }
  text += '\n';
  for (const OptionRow& option : Options()) {
    std::string spelled;
    if (option.letter != 0) {
      spelled += '-';
      spelled += option.letter;
      spelled += ", ";
    }
    spelled += option.spelling;
    if (!option.value.empty() || !option.argument.empty()) {
      spelled += '=';
      spelled += option.value.empty() ? option.argument : option.value;
    }
    AddLine(text, spelled, TakenBy(option.option) + std::string(option.help), kOptionHelpColumn);
  }
  text +=
      "\n"
      "N: a channel, a range (1-100) or a list of both (3,7,12-15); channels are 1 to\n"
      "6,144. NAME: 1 to 10 characters of code page 437, typed in UTF-8, no blanks.\n"
      "A file to read may be - for standard input.\n"
      "Exit status: 0 done (diff: the same, find: found); 1 diff: they differ, find:\n"
      "none; 2 trouble; 128 + N ended by signal N.\n";
  return text;
}

}  // namespace

std::string_view UsageText() {
  static const std::string usage = MakeUsage();
  return usage;
}

std::string_view VersionText() { return "nme " TOLVEX_VERSION "\n"; }

}  // namespace tolvex::nme
