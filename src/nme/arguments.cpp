#include "nme/arguments.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "channels/channel_record.h"
#include "nme/shown_text.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tolvex::nme {
namespace {

enum Option : unsigned {
  kAll = 1u << 0,
  kJson = 1u << 1,
  kQuiet = 1u << 2,
  kExact = 1u << 3,
  kDiffering = 1u << 4,
  kDryRun = 1u << 5,
  kBackup = 1u << 6,
};

struct OptionSpelling {
  std::string_view spelling;
  Option option;
};
constexpr std::array<OptionSpelling, 9> kOptions = {{
    {"--all", kAll},
    {"--json", kJson},
    {"-q", kQuiet},
    {"--quiet", kQuiet},
    {"--exact", kExact},
    {"--differing", kDiffering},
    {"--dry-run", kDryRun},
    {"-n", kDryRun},
    {"--backup", kBackup},
}};

struct CommandRule {
  std::string_view word;
  Command command;
  unsigned options;           // the options it takes
  std::string_view operands;  // as the usage names them
};
constexpr std::array<CommandRule, 7> kCommands = {{
    {"list", Command::List, kAll | kJson, "FILE"},
    {"diff", Command::Diff, kJson | kQuiet, "FILE1 FILE2"},
    {"get", Command::Get, 0, "FILE N"},
    {"find", Command::Find, kExact | kJson, "FILE TEXT"},
    {"set", Command::Set, kDryRun | kBackup, "FILE N NAME"},
    {"clear", Command::Clear, kDryRun | kBackup, "FILE N"},
    {"copy", Command::Copy, kDiffering | kDryRun | kBackup, "FROM TO [N...]"},
}};

constexpr std::string_view kSeeHelp = " (see nme --help)";
constexpr std::string_view kChannelRange = "channels are 1 to 6,144";

Misuse Misused(std::string message) { return Misuse{std::move(message)}; }

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(ShownHostText(text)).push_back('"');
  return quoted;
}

std::string_view SpellingOf(Option option) {
  for (const auto& o : kOptions)
    if (o.option == option) return o.spelling;
  return "";
}

// The channel number of an operand, from `lowest` to 6144, or why not.
std::variant<int, Misuse> ChannelOperand(std::string_view file, std::string_view text, int lowest) {
  const std::string where = ShownHostText(file) + ": ";
  const auto number = DecimalNumber(text);
  if (!number) return Misused(where + Quoted(text) + " is not a channel number: " + std::string(kChannelRange));
  if (*number < lowest || *number > channels::kLastChannel)
    return Misused(where + "channel " + ShownHostText(text) + " is out of range: " +
                   (lowest == 0 ? std::string("channels are 0 to 6,144") : std::string(kChannelRange)));
  return static_cast<int>(*number);
}

std::string CharacterNamed(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string code = "U+";
  for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) code += kHex[(c >> shift) & 15];
  const std::string glyph = text::Utf8(c);
  const std::string shown = ShownHostText(glyph);
  return shown == glyph ? "\"" + glyph + "\" (" + code + ")" : code;
}

// The name of `set` in code page 437, or why it cannot be one.
std::variant<std::string, Misuse> NameOperand(std::string_view file, int channel, std::string_view typed) {
  const std::string where = ShownHostText(file) + ": channel " + std::to_string(channel) + ": ";
  const auto characters = DecodeUtf8(typed);
  if (!characters) return Misused(where + "the name " + Quoted(typed) + " is not UTF-8");
  const channels::EncodedName encoded = channels::EncodeName(*characters);
  if (!encoded.fault) return encoded.name;
  switch (*encoded.fault) {
    case channels::NameFault::Empty:
      return Misused(where + "the name is empty (nme clear leaves a channel unassigned)");
    case channels::NameFault::TooLong:
      return Misused(where + "the name " + Quoted(typed) + " is longer than 10 characters");
    case channels::NameFault::Blank:
      return Misused(where + "the name " + Quoted(typed) + " has a blank; channel names have none");
    case channels::NameFault::ZeroByte: return Misused(where + "the name " + Quoted(typed) + " has a zero character");
    case channels::NameFault::NotInCodePage:
      return Misused(where + "the character " + CharacterNamed((*characters)[encoded.at]) + " of the name " +
                     Quoted(typed) + " is not in code page 437");
  }
  return Misused(where + "the name " + Quoted(typed) + " cannot be written");
}

// The text of `find` in code page 437, or why it cannot be found in any name.
std::variant<std::string, Misuse> TextOperand(std::string_view file, std::string_view typed) {
  const std::string where = ShownHostText(file) + ": ";
  if (typed.empty()) return Misused(where + "find takes a TEXT that is not empty");
  const auto characters = DecodeUtf8(typed);
  if (!characters) return Misused(where + "the text " + Quoted(typed) + " is not UTF-8");
  std::string text;
  for (const char32_t c : *characters) {
    const auto code = text::UnicodeToCp437(c);
    if (!code || *code == 0)
      return Misused(where + "the character " + CharacterNamed(c) + " of the text " + Quoted(typed) +
                     " is not in code page 437, so no name holds it");
    text += static_cast<char>(*code);
  }
  return text;
}

}  // namespace

std::optional<long long> DecimalNumber(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const auto first = text.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  // Beyond every channel: said to be out of range, not read.
  if (text.size() - first > 9) return 1'000'000'000LL;
  long long value = 0;
  std::from_chars(text.data() + first, text.data() + text.size(), value);
  return value;
}

std::variant<Request, Misuse> ParseArguments(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return Misuse{};
  Request request;
  unsigned given = 0;
  bool help = false, version = false, optionsEnded = false;
  std::optional<Misuse> unknown;  // help wins over it
  std::vector<std::string_view> operands;
  for (const std::string_view argument : arguments) {
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-h" || argument == "--help") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (argument == "--backup=force") {
      given |= kBackup;
      request.backup = Backup::Replace;
    } else {
      const auto found = std::find_if(kOptions.begin(), kOptions.end(),
                                      [&](const OptionSpelling& o) { return o.spelling == argument; });
      if (found == kOptions.end()) {
        if (!unknown) unknown = Misused(Quoted(argument) + " is not an option of nme" + std::string(kSeeHelp));
        continue;
      }
      given |= found->option;
      if (found->option == kBackup && request.backup == Backup::None) request.backup = Backup::Keep;
    }
  }
  if (help) return request;  // Command::Help
  if (unknown) return std::move(*unknown);
  if (version) {
    request.command = Command::Version;
    return request;
  }
  if (operands.empty()) return Misused("no command given" + std::string(kSeeHelp));

  const auto rule = std::find_if(kCommands.begin(), kCommands.end(),
                                 [&](const CommandRule& r) { return r.word == operands.front(); });
  if (rule == kCommands.end())
    return Misused(Quoted(operands.front()) + " is not a command of nme" + std::string(kSeeHelp));
  request.command = rule->command;
  const std::string word(rule->word);
  for (unsigned bit = 1; bit <= kBackup; bit <<= 1) {
    if ((given & bit) != 0 && (rule->options & bit) == 0) {
      const std::string_view spelling =
          bit == kBackup && request.backup == Backup::Replace ? "--backup=force" : SpellingOf(static_cast<Option>(bit));
      return Misused(word + " takes no " + std::string(spelling) + std::string(kSeeHelp));
    }
  }
  request.all = (given & kAll) != 0;
  request.json = (given & kJson) != 0;
  request.quiet = (given & kQuiet) != 0;
  request.exact = (given & kExact) != 0;
  request.differing = (given & kDiffering) != 0;
  request.dryRun = (given & kDryRun) != 0;
  if (request.json && request.quiet) return Misused("diff takes either --json or -q, not both");

  const std::span<const std::string_view> rest = std::span(operands).subspan(1);
  const std::size_t files = request.command == Command::Diff || request.command == Command::Copy ? 2 : 1;
  const bool exactCount = request.command != Command::Copy;
  std::size_t wanted = files;
  if (request.command == Command::Get || request.command == Command::Find || request.command == Command::Clear)
    wanted = 2;
  if (request.command == Command::Set) wanted = 3;
  if ((exactCount && rest.size() != wanted) || (!exactCount && rest.size() < wanted))
    return Misused(word + " takes " + std::string(rule->operands) + std::string(kSeeHelp));
  for (std::size_t i = 0; i < files; ++i) {
    if (rest[i].empty()) return Misused(word + ": an empty file name" + std::string(kSeeHelp));
    request.files.emplace_back(rest[i]);
  }
  const std::string_view target = request.files.back();

  switch (request.command) {
    case Command::Get:
    case Command::Set:
    case Command::Clear: {
      auto channel = ChannelOperand(target, rest[1], request.command == Command::Get ? 0 : 1);
      if (auto* misuse = std::get_if<Misuse>(&channel)) return std::move(*misuse);
      request.channels.push_back(std::get<int>(channel));
      if (request.command == Command::Set) {
        auto name = NameOperand(target, request.channels.front(), rest[2]);
        if (auto* misuse = std::get_if<Misuse>(&name)) return std::move(*misuse);
        request.name = std::move(std::get<std::string>(name));
      }
      break;
    }
    case Command::Find: {
      auto text = TextOperand(target, rest[1]);
      if (auto* misuse = std::get_if<Misuse>(&text)) return std::move(*misuse);
      request.text = std::move(std::get<std::string>(text));
      break;
    }
    case Command::Copy: {
      if (rest.size() == 2 && !request.differing)
        return Misused("copy takes the channels to copy, or --differing" + std::string(kSeeHelp));
      if (rest.size() > 2 && request.differing) return Misused("copy takes either channels or --differing, not both");
      for (const std::string_view operand : rest.subspan(2)) {
        auto channel = ChannelOperand(target, operand, 1);
        if (auto* misuse = std::get_if<Misuse>(&channel)) return std::move(*misuse);
        request.channels.push_back(std::get<int>(channel));
      }
      std::sort(request.channels.begin(), request.channels.end());
      request.channels.erase(std::unique(request.channels.begin(), request.channels.end()), request.channels.end());
      break;
    }
    default: break;
  }
  return request;
}

}  // namespace tolvex::nme
