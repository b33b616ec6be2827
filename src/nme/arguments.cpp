#include "nme/arguments.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "nme/command_table.h"
#include "nme/operand_rules.h"
#include "nme/shown_text.h"
#include "platform/host/lock_wait.h"

namespace tolvex::nme {
namespace {

constexpr std::string_view kStandardInput = "-";

Misuse Misused(std::string message) { return Misuse{std::move(message)}; }

std::size_t PlaceOf(Option option) { return static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(option))); }

// The words of a command line: the options found, how each was typed, and the operands in their order.
struct Words {
  unsigned given = 0;
  std::vector<std::string> spelled;  // by the option's bit
  std::vector<std::string_view> operands;
  std::vector<bool> negative;     // by operand: "-" and digits, an operand only for a command that takes channels
  std::optional<Misuse> unknown;  // the first word that is no option; --help wins over it
  Backup backup = Backup::None;
  std::optional<std::string_view> wait;  // what --wait= was given, the last one; nothing when none was

  void Give(const OptionRow& row, std::string spelling) {
    given |= row.option;
    if (spelled.size() <= PlaceOf(row.option)) spelled.resize(PlaceOf(row.option) + 1);
    spelled[PlaceOf(row.option)] = std::move(spelling);
    if (row.option == kBackup) backup = row.value.empty() && backup != Backup::Replace ? Backup::Keep : Backup::Replace;
  }
  void Unknown(std::string message) {
    if (!unknown) unknown = Misused(std::move(message) + " is not an option of nme" + std::string(kSeeHelp));
  }
  void Operand(std::string_view word, bool maybeNegative) {
    operands.push_back(word);
    negative.push_back(maybeNegative);
  }
};

const OptionRow* LongOption(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  const std::string_view spelling = argument.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : argument.substr(equals + 1);
  for (const OptionRow& row : Options()) {
    if (row.spelling != spelling) continue;
    // One that takes a value takes any, and is refused without one once the operands are known.
    if (!row.argument.empty()) return &row;
    if (row.value == value && (equals == std::string_view::npos) == row.value.empty()) return &row;
  }
  return nullptr;
}

const OptionRow* ShortOption(char letter) {
  for (const OptionRow& row : Options())
    if (row.letter != 0 && row.letter == letter) return &row;
  return nullptr;
}

Words Split(std::span<const std::string_view> arguments) {
  Words words;
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      words.Operand(argument, false);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument[1] == '-') {
      if (const OptionRow* row = LongOption(argument)) {
        words.Give(*row, std::string(argument));
        const std::size_t equals = argument.find('=');
        if (row->option == kWait) words.wait = equals == std::string_view::npos ? "" : argument.substr(equals + 1);
      } else {
        words.Unknown(Quoted(argument));
      }
    } else if (argument[1] >= '0' && argument[1] <= '9') {
      words.Operand(argument, true);
    } else {
      // Short options, one or several bundled: -q, -qn.
      for (const char letter : argument.substr(1)) {
        const std::string spelling{'-', letter};
        if (const OptionRow* row = ShortOption(letter)) words.Give(*row, spelling);
        else if (argument.size() == 2) words.Unknown(Quoted(argument));
        else words.Unknown(Quoted(spelling) + " (in " + Quoted(argument) + ")");
      }
    }
  }
  return words;
}

bool TakesChannels(const Command& command) {
  return std::any_of(command.operands.begin(), command.operands.end(), [](const Operand& o) {
    return o.kind == OperandKind::Channel || o.kind == OperandKind::Channels || o.kind == OperandKind::AnyChannels ||
           o.kind == OperandKind::MoreChannels;
  });
}

// The operands, each taken by its kind into the request.
std::optional<Misuse> TakeOperands(const Command& command, std::span<const std::string_view> rest, Request& request) {
  const std::string name(command.name);
  std::size_t wanted = 0;
  bool more = false;
  std::size_t optional = 0;
  for (const Operand& operand : command.operands) {
    if (operand.kind == OperandKind::MoreChannels) more = true;
    else if (operand.kind == OperandKind::List) ++optional;
    else if (operand.kind != OperandKind::None) ++wanted;
  }
  if (rest.size() < wanted || (!more && rest.size() > wanted + optional))
    return Misused(name + " takes " + OperandWords(command) + std::string(kSeeHelp));

  std::string where;  // the file that the channels, names and texts after it belong to, and ": "
  bool standardInput = false;
  std::size_t at = 0;
  for (const Operand& operand : command.operands) {
    switch (operand.kind) {
      case OperandKind::None: break;
      case OperandKind::File:
      case OperandKind::Target: {
        const std::string_view file = rest[at++];
        if (file.empty()) return Misused(name + ": an empty file name" + std::string(kSeeHelp));
        if (file == kStandardInput && operand.kind == OperandKind::Target)
          return Misused(name + ": \"-\" stands for standard input, which cannot be written; name the file to write");
        if (file == kStandardInput && standardInput)
          return Misused(name + ": \"-\" stands for standard input, which can be read once only");
        standardInput = standardInput || file == kStandardInput;
        where = ShownFileName(file) + ": ";
        request.files.emplace_back(file);
        break;
      }
      case OperandKind::Channel:
      case OperandKind::Channels:
      case OperandKind::AnyChannels: {
        const std::size_t before = request.channels.size();
        const int lowest = operand.kind == OperandKind::AnyChannels ? 0 : 1;
        if (auto refused = ChannelList(where, rest[at], lowest, request.channels)) return Misused(refused->message);
        if (operand.kind == OperandKind::Channel && request.channels.size() - before != 1)
          return Misused(where + name + " takes one channel " + std::string(operand.word) + ", not " +
                         Quoted(rest[at]));
        ++at;
        break;
      }
      case OperandKind::MoreChannels:
        for (; at < rest.size(); ++at) {
          if (auto refused = ChannelList(where, rest[at], 1, request.channels)) return Misused(refused->message);
        }
        break;
      case OperandKind::Name: {
        const std::string channel = request.channels.empty() ? "" : std::to_string(request.channels.back());
        auto typed = NewName(where + "channel " + channel + ": ", rest[at++]);
        if (auto* refused = std::get_if<Refused>(&typed)) return Misused(refused->message);
        request.name = std::move(std::get<std::string>(typed));
        break;
      }
      case OperandKind::List: {
        const std::string_view list = at < rest.size() ? rest[at++] : kStandardInput;
        if (list.empty()) return Misused(name + ": an empty file name" + std::string(kSeeHelp));
        if (list == kStandardInput && standardInput)
          return Misused(name + ": \"-\" stands for standard input, which can be read once only");
        request.files.emplace_back(list);
        break;
      }
      case OperandKind::Text: {
        auto text = SearchText(where, rest[at++]);
        if (auto* refused = std::get_if<Refused>(&text)) return Misused(refused->message);
        request.text = std::move(std::get<std::string>(text));
        break;
      }
    }
  }
  std::sort(request.channels.begin(), request.channels.end());
  request.channels.erase(std::unique(request.channels.begin(), request.channels.end()), request.channels.end());
  return std::nullopt;
}

}  // namespace

std::variant<Request, Misuse> ParseArguments(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return Misuse{};
  Words words = Split(arguments);
  if ((words.given & kHelp) != 0) return Request{};  // the usage
  if (words.unknown) return *words.unknown;
  if ((words.given & kVersion) != 0) {
    Request version;
    version.options = kVersion;
    return version;
  }
  if (words.operands.empty()) return Misused("no command given" + std::string(kSeeHelp));
  if (words.negative.front())
    return Misused(Quoted(words.operands.front()) + " is not an option of nme" + std::string(kSeeHelp));

  const auto row = std::find_if(Commands().begin(), Commands().end(),
                                [&](const Command& c) { return c.name == words.operands.front(); });
  if (row == Commands().end())
    return Misused(Quoted(words.operands.front()) + " is not a command of nme" + std::string(kSeeHelp));
  const Command& command = *row;
  if (!TakesChannels(command)) {
    const auto negative = std::find(words.negative.begin(), words.negative.end(), true);
    if (negative != words.negative.end()) {
      const auto index = static_cast<std::size_t>(negative - words.negative.begin());
      return Misused(Quoted(words.operands[index]) + " is not an option of nme" + std::string(kSeeHelp));
    }
  }

  Request request;
  request.command = &command;
  request.options = words.given & ~kGeneralOptions;
  request.backup = words.backup;
  const std::string name(command.name);
  for (const OptionRow& option : Options()) {
    if (request.Has(option.option) && (command.options & option.option) == 0)
      return Misused(name + " takes no " + words.spelled[PlaceOf(option.option)] + std::string(kSeeHelp));
  }
  if (std::popcount(request.options & command.exclusive) > 1) {
    std::vector<std::string> given;
    for (const OptionRow& option : Options())
      if ((request.options & command.exclusive & option.option) != 0)
        given.push_back(words.spelled[PlaceOf(option.option)]);
    return Misused(name + " takes either " + given[0] + " or " + given[1] + ", not both");
  }
  if (auto misuse = TakeOperands(command, std::span(words.operands).subspan(1), request)) return std::move(*misuse);
  if (command.check) {
    if (auto misuse = command.check(request)) return Misused(std::move(*misuse));
  }
  if (words.wait) {
    if (words.wait->empty()) return Misused("--wait takes a number of seconds: --wait=10" + std::string(kSeeHelp));
    const std::optional<int> wait = platform::LockWaitOf(*words.wait);
    if (!wait) return Misused("--wait: " + Quoted(*words.wait) + " is not " + std::string(platform::kLockWaitRule));
    request.waitMilliseconds = *wait;
  }
  return request;
}

}  // namespace tolvex::nme
