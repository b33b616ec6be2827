// The command table is the one description of nme's commands: the usage is written from it, and the manual
// page's synopsis, its commands and its options say the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nme/command_table.h"
#include "nme/usage.h"

namespace tolvex::nme {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The words of a macro line's arguments, "quoted" ones whole.
std::vector<std::string> MacroArguments(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (std::size_t i = line.find(' '); i != std::string::npos && i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

std::string Unescaped(std::string text) {
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"\\-", "-"}, {"\\e", "\\"}, {"\\(mu", "x"}, {"\\fI", ""}, {"\\fR", ""}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

// A font macro line as the reader sees it: .B and .I join their words with blanks; .BR, .RI and the other
// alternating ones join them without.
std::string Rendered(const std::string& line) {
  const std::string macro = line.substr(0, line.find(' '));
  const std::vector<std::string> words = MacroArguments(line);
  std::string text;
  const bool alternating = macro.size() == 3;
  for (const std::string& word : words) {
    if (!text.empty() && !alternating) text += ' ';
    text += word;
  }
  return Unescaped(text);
}

struct Manual {
  std::vector<std::string> synopsis;  // one line for each .br-separated part
  std::vector<std::string> commands;  // the first word of each entry under COMMANDS
  std::string options;                // the text of OPTIONS
};

Manual ReadManual() {
  std::ifstream in(TOLVEX_SOURCE_DIR "/docs/nme.1");
  EXPECT_TRUE(in) << "docs/nme.1";
  Manual manual;
  std::string section, line, part;
  bool afterTp = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH ", 0) == 0) {
      section = line.substr(4);
      continue;
    }
    if (section == "SYNOPSIS") {
      if (line == ".br") {
        manual.synopsis.push_back(part);
        part.clear();
      } else if (line.rfind('.', 0) == 0) {
        part += (part.empty() ? "" : " ") + Rendered(line);
      }
    } else if (!part.empty()) {
      manual.synopsis.push_back(part);
      part.clear();
    }
    if (section == "COMMANDS" && afterTp && line.rfind(".BI ", 0) == 0) {
      const std::vector<std::string> words = MacroArguments(line);
      manual.commands.push_back(words.empty() ? "" : words.front());
    }
    afterTp = line == ".TP";
    if (section == "OPTIONS") manual.options += (line.rfind('.', 0) == 0 ? Rendered(line) : line) + "\n";
  }
  return manual;
}

TEST(CommandTable, TheUsageIsWrittenFromTheTable) {
  const std::string usage(UsageText());
  std::size_t at = 0;
  for (const Command& command : Commands()) {
    // In the table's order: the synopsis on lines of its own (folded before an option that would pass the
    // width, and continued under the operands), the help under it.
    const std::string start = "\n  nme " + std::string(command.name) + " ";
    at = usage.find(start, at);
    ASSERT_NE(at, std::string::npos) << command.name;
    std::vector<std::string> lines;
    std::istringstream rest(usage.substr(++at));
    for (std::string line; std::getline(rest, line);) lines.push_back(line);
    const std::string under(start.size() - 1, ' ');
    std::size_t k = 0;
    std::string synopsis = lines[k++];
    for (; k < lines.size() && lines[k].rfind(under + "[", 0) == 0; ++k)
      synopsis += " " + lines[k].substr(under.size());
    EXPECT_EQ(synopsis, "  " + SynopsisOf(command));
    std::string help;
    for (; k < lines.size() && lines[k].rfind("      ", 0) == 0; ++k)
      help += (help.empty() ? "" : " ") + lines[k].substr(6);
    EXPECT_EQ(help, command.help) << command.name;
  }
  for (const OptionRow& option : Options()) {
    // "  -q, --quiet      diff: print nothing ...", the help folded under itself; led by the commands that take it.
    std::string spelled = option.letter != 0 ? std::string{'-', option.letter} + ", " : "";
    spelled += std::string(option.spelling);
    if (!option.value.empty() || !option.argument.empty())
      spelled += "=" + std::string(option.value.empty() ? option.argument : option.value);
    std::string takenBy;
    for (const Command& command : Commands())
      if ((command.options & option.option) != 0) takenBy += (takenBy.empty() ? "" : ", ") + std::string(command.name);
    const std::string expected = (takenBy.empty() ? "" : takenBy + ": ") + std::string(option.help);
    // A spelling too wide for its column stands on a line of its own, the help under it.
    std::size_t line = usage.find("\n  " + spelled + " ");
    if (line == std::string::npos) line = usage.find("\n  " + spelled + "\n");
    ASSERT_NE(line, std::string::npos) << spelled;
    std::istringstream rest(usage.substr(line + 1));
    std::string first, help;
    std::getline(rest, first);
    if (first.size() > 2 + spelled.size()) help = first.substr(first.find_first_not_of(' ', 2 + spelled.size()));
    for (std::string folded; std::getline(rest, folded) && folded.rfind(std::string(19, ' '), 0) == 0;)
      help += (help.empty() ? "" : " ") + folded.substr(19);
    EXPECT_EQ(help, expected) << spelled;
  }
  std::istringstream lines{std::string(UsageText())};
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(CommandTable, TheManualsSynopsisCommandsAndOptionsAreTheTables) {
  const Manual manual = ReadManual();
  std::vector<std::string> expected;
  for (const Command& command : Commands()) expected.push_back(Lower(SynopsisOf(command)));
  expected.push_back("nme [-h | --help | --version]");
  EXPECT_EQ(manual.synopsis, expected);

  std::vector<std::string> names;
  for (const Command& command : Commands()) names.emplace_back(command.name);
  EXPECT_EQ(manual.commands, names);

  for (const OptionRow& option : Options()) {
    std::string spelled(option.spelling);
    if (!option.value.empty()) spelled += "=" + std::string(option.value);
    EXPECT_NE(manual.options.find(spelled), std::string::npos) << spelled;
    if (option.letter != 0) {
      EXPECT_NE(manual.options.find(std::string{'-', option.letter, ','}), std::string::npos) << spelled;
    }
  }
}

TEST(CommandTable, EveryRowIsWhole) {
  for (const Command& command : Commands()) {
    EXPECT_NE(command.handler, nullptr) << command.name;
    EXPECT_FALSE(command.help.empty()) << command.name;
    EXPECT_EQ(command.exclusive & ~command.options, 0u) << command.name;
    EXPECT_EQ(std::count_if(Commands().begin(), Commands().end(),
                            [&](const Command& other) { return other.name == command.name; }),
              1)
        << command.name;
  }
}

}  // namespace
}  // namespace tolvex::nme
