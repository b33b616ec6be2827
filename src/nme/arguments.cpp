#include "nme/arguments.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <vector>

#include "channels/channel_record.h"
#include "nme/command_table.h"
#include "nme/shown_text.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tolvex::nme {
namespace {

constexpr std::string_view kSeeHelp = " (see nme --help)";
constexpr std::string_view kChannelRange = "channels are 1 to 6,144";

Misuse Misused(std::string message) { return Misuse{std::move(message)}; }

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(ShownHostText(text)).push_back('"');
  return quoted;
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

// The words of a command line: the options found, and the operands in their order.
struct Words {
  unsigned given = 0;
  std::vector<std::string_view> spelled;  // how each given option was typed, by its bit's place
  std::vector<std::string_view> operands;
  std::optional<Misuse> unknown;  // the first word that is no option; --help wins over it
};

void Give(Words& words, Option option, std::string_view spelling) {
  words.given |= option;
  const auto place = static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(option)));
  if (words.spelled.size() <= place) words.spelled.resize(place + 1);
  words.spelled[place] = spelling;
}

Words Split(std::span<const std::string_view> arguments, Backup& backup) {
  Words words;
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      words.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const std::string_view spelled = argument.substr(0, argument.find('='));
    const std::string_view value =
        spelled.size() < argument.size() ? argument.substr(spelled.size() + 1) : std::string_view();
    const bool valued = spelled.size() < argument.size();
    const auto row = std::find_if(Options().begin(), Options().end(), [&](const OptionRow& o) {
      return (o.spelling == spelled && o.value == value && (valued == !o.value.empty())) ||
             (o.letter != 0 && argument.size() == 2 && argument[1] == o.letter);
    });
    if (row == Options().end()) {
      if (!words.unknown)
        words.unknown = Misused(Quoted(argument) + " is not an option of nme" + std::string(kSeeHelp));
      continue;
    }
    Give(words, row->option, argument);
    if (row->option == kBackup)
      backup = row->value.empty() && backup != Backup::Replace ? Backup::Keep : Backup::Replace;
  }
  return words;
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
  const Words words = Split(arguments, request.backup);
  request.options = words.given & ~kGeneralOptions;
  if ((words.given & kHelp) != 0) return Request{};  // the usage
  if (words.unknown) return *words.unknown;
  if ((words.given & kVersion) != 0) {
    Request version;
    version.options = kVersion;
    return version;
  }
  if (words.operands.empty()) return Misused("no command given" + std::string(kSeeHelp));

  const auto row = std::find_if(Commands().begin(), Commands().end(),
                                [&](const Command& c) { return c.name == words.operands.front(); });
  if (row == Commands().end())
    return Misused(Quoted(words.operands.front()) + " is not a command of nme" + std::string(kSeeHelp));
  const Command& command = *row;
  request.command = &command;
  const std::string name(command.name);
  const auto spelled = [&](Option option) {
    return std::string(words.spelled[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(option)))]);
  };
  for (const OptionRow& option : Options()) {
    if (request.Has(option.option) && (command.options & option.option) == 0)
      return Misused(name + " takes no " + spelled(option.option) + std::string(kSeeHelp));
  }
  if (std::popcount(request.options & command.exclusive) > 1) {
    std::vector<std::string> both;
    for (const OptionRow& option : Options())
      if ((request.options & command.exclusive & option.option) != 0) both.push_back(spelled(option.option));
    return Misused(name + " takes either " + both[0] + " or " + both[1] + ", not both");
  }

  // The operands, each by its kind.
  std::string usageWords;
  std::size_t wanted = 0;
  bool more = false;
  for (const Operand& operand : command.operands) {
    if (operand.kind == OperandKind::None) break;
    if (operand.kind == OperandKind::MoreChannels) more = true;
    else ++wanted;
    usageWords += usageWords.empty() ? "" : " ";
    usageWords += operand.kind == OperandKind::MoreChannels ? "[" + std::string(operand.word) + "]" : operand.word;
  }
  const std::span<const std::string_view> rest = std::span(words.operands).subspan(1);
  if (rest.size() < wanted || (!more && rest.size() > wanted))
    return Misused(name + " takes " + usageWords + std::string(kSeeHelp));

  std::string_view file;  // the file that the channels, names and texts after it belong to
  std::size_t at = 0;
  for (const Operand& operand : command.operands) {
    switch (operand.kind) {
      case OperandKind::None: break;
      case OperandKind::File:
      case OperandKind::Target:
        if (rest[at].empty()) return Misused(name + ": an empty file name" + std::string(kSeeHelp));
        file = rest[at++];
        request.files.emplace_back(file);
        break;
      case OperandKind::Channel:
      case OperandKind::Channels:
      case OperandKind::AnyChannels: {
        auto channel = ChannelOperand(file, rest[at++], operand.kind == OperandKind::AnyChannels ? 0 : 1);
        if (auto* misuse = std::get_if<Misuse>(&channel)) return std::move(*misuse);
        request.channels.push_back(std::get<int>(channel));
        break;
      }
      case OperandKind::MoreChannels:
        for (; at < rest.size(); ++at) {
          auto channel = ChannelOperand(file, rest[at], 1);
          if (auto* misuse = std::get_if<Misuse>(&channel)) return std::move(*misuse);
          request.channels.push_back(std::get<int>(channel));
        }
        break;
      case OperandKind::Name: {
        auto typed = NameOperand(file, request.channels.empty() ? 0 : request.channels.back(), rest[at++]);
        if (auto* misuse = std::get_if<Misuse>(&typed)) return std::move(*misuse);
        request.name = std::move(std::get<std::string>(typed));
        break;
      }
      case OperandKind::Text: {
        auto text = TextOperand(file, rest[at++]);
        if (auto* misuse = std::get_if<Misuse>(&text)) return std::move(*misuse);
        request.text = std::move(std::get<std::string>(text));
        break;
      }
    }
  }
  std::sort(request.channels.begin(), request.channels.end());
  request.channels.erase(std::unique(request.channels.begin(), request.channels.end()), request.channels.end());
  if (command.check) {
    if (auto misuse = command.check(request)) return Misused(std::move(*misuse));
  }
  return request;
}

}  // namespace tolvex::nme
