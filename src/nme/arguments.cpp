/*
 * Turns the words of an nme command line into a Request, or into a Misuse that says what is wrong.
 * Split sorts the words into options and operands without knowing the command. ParseArguments then
 * finds the command by the first operand and holds the options against its row, and TakeOperands
 * fills the request by the kinds of operand that the row lists. Where several things are wrong,
 * the order of the checks decides which one is reported.
 */
#include "nme/arguments.h"

#include <algorithm>
#include <bit>
#include <map>
#include <vector>

#include "nme/channel_set.h"
#include "nme/command_table.h"
#include "nme/operand_rules.h"
#include "nme/shown_text.h"
#include "platform/host/lock_wait.h"

namespace tolvex::nme {
namespace {

constexpr std::string_view kStandardInput = "-";

Misuse Misused(std::string message) { return Misuse{std::move(message)}; }

// The number of the option's bit, which is its index in Words::spelled: a value of 8 has place 3.
// It suits a single option, not a set of them.
std::size_t PlaceOf(Option option) { return static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(option))); }

// The words of a command line: the options found, how each was typed, and the operands in their order.
struct Words {
  unsigned given = 0;
  std::vector<std::string> spelled;  // by the option's bit
  // Views into the caller's arguments, like those in values, so they last only as long as the
  // arguments do.
  std::vector<std::string_view> operands;
  std::vector<bool> negative;     // by operand: "-" and digits, an operand only for a command that takes channels
  std::optional<Misuse> unknown;  // the first word that is no option; --help wins over it
  Backup backup = Backup::None;
  // The operator's own value of an option that takes one (--base LIST, --wait=10), the last one given.
  std::map<Option, std::string_view> values;
  std::optional<Misuse> missing;  // an option given without its value

  void Give(const OptionRow& row, std::string spelling) {
    given |= row.option;
    // Grown only as far as the highest option given, so a place may be read only for an option
    // that is set in given. An option typed twice keeps its last spelling, the one that a refusal
    // quotes.
    if (spelled.size() <= PlaceOf(row.option)) spelled.resize(PlaceOf(row.option) + 1);
    spelled[PlaceOf(row.option)] = std::move(spelling);
    // A plain --backup does not undo a --backup=force or =numbered given with it; of those, the last counts.
    if (row.option == kBackup && (!row.value.empty() || backup == Backup::None))
      backup = row.value.empty() ? Backup::Keep : row.value == "force" ? Backup::Replace : Backup::Numbered;
  }
  // Noted rather than returned at once, so that Split goes on and still finds a --help further
  // along.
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
  // Without an equals sign, equals is npos and the spelling is the whole argument.
  const std::string_view spelling = argument.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : argument.substr(equals + 1);
  for (const OptionRow& row : Options()) {
    if (row.spelling != spelling) continue;
    if (!row.argument.empty()) return &row;  // its value is the operator's
    // The value must match, and an equals sign must be there exactly when the row has a value. So
    // "--backup=force" finds the row with the value force, while "--backup=" finds none; by the
    // first test alone it would pass for the plain form.
    if (row.value == value && (equals == std::string_view::npos) == row.value.empty()) return &row;
  }
  return nullptr;
}

const OptionRow* ShortOption(char letter) {
  for (const OptionRow& row : Options())
    if (row.letter != 0 && row.letter == letter) return &row;
  return nullptr;
}

// Goes through all the words even after a bad one; ParseArguments decides afterwards which of the
// noted misuses counts.
Words Split(std::span<const std::string_view> arguments) {
  Words words;
  bool optionsEnded = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    // A lone "-" is too short to be an option and stays an operand, as does every word after "--",
    // even one that looks like an option.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      words.Operand(argument, false);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument[1] == '-') {
      const OptionRow* row = LongOption(argument);
      if (row == nullptr) {
        words.Unknown(Quoted(argument));
      } else if (row->argument.empty()) {
        words.Give(*row, std::string(argument));
      } else {
        // --base=LIST, or --base LIST: the value is the operator's word as it is. None, or an empty one
        // (--wait=), is one misuse, whichever option it is.
        const std::size_t equals = argument.find('=');
        const std::string_view spelling = argument.substr(0, equals);
        // The separate form takes the next word whatever it looks like, and ++at keeps the loop
        // from reading that word again. As the last word of the line the option gets an empty
        // value.
        const std::string_view value = equals != std::string_view::npos ? argument.substr(equals + 1)
                                       : at + 1 < arguments.size()      ? arguments[++at]
                                                                        : std::string_view();
        if (value.empty() && !words.missing) {
          words.missing = Misused(Quoted(spelling) + " takes a value: " + std::string(spelling) + "=" +
                                  std::string(row->argument) + std::string(kSeeHelp));
        }
        // Stored even when empty, which does no harm: ParseArguments returns words.missing before
        // it hands out a request.
        words.values[row->option] = value;
        words.Give(*row, std::string(spelling));
      }
    } else if (argument[1] >= '0' && argument[1] <= '9') {
      // Only the first character after the dash is looked at, so "-5x" comes here as well as "-5".
      // Whether such a word may stand is settled once the command is known.
      words.Operand(argument, true);
    } else {
      // Short options, one or several bundled: -q, -qn.
      for (const char letter : argument.substr(1)) {
        // Each letter has its own spelling, "-q" out of "-qn", so that a later refusal quotes just
        // the option it means.
        const std::string spelling{'-', letter};
        if (const OptionRow* row = ShortOption(letter)) words.Give(*row, spelling);
        else if (argument.size() == 2) words.Unknown(Quoted(argument));
        else words.Unknown(Quoted(spelling) + " (in " + Quoted(argument) + ")");
      }
    }
  }
  return words;
}

// Tells ParseArguments whether a word such as "-5" may be an operand of the command or is to be
// reported as an unknown option.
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
  // With two required operands and an optional list, 2 or 3 words pass, and 1 or 4 are refused;
  // MoreChannels lifts the upper limit. The loop below reads rest[at] for required operands
  // without a check of its own. It relies on this count, and on List and MoreChannels standing
  // after the required operands in the command's row.
  if (rest.size() < wanted || (!more && rest.size() > wanted + optional))
    return Misused(name + " takes " + OperandWords(command) + std::string(kSeeHelp));

  std::string where;  // the file that the channels, names and texts after it belong to, and ": "
  // Set once a file operand was "-", so that a second use of standard input is refused.
  bool standardInput = false;
  ChannelSet channels;
  std::size_t at = 0;
  for (const Operand& operand : command.operands) {
    switch (operand.kind) {
      case OperandKind::None: break;
      case OperandKind::File:
      case OperandKind::Target: {
        const std::string_view file = rest[at++];
        if (file.empty()) return Misused(name + ": an empty file name" + std::string(kSeeHelp));
        // Tested before the rule about reading once, so that a target of "-" is told that it
        // cannot be written, even if standard input is already taken.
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
        // The count before this operand, so that the test for a single channel measures this word
        // alone and not the channels already in the set.
        const std::int64_t before = channels.Named();
        // Channel 0 is let in for AnyChannels only.
        const int lowest = operand.kind == OperandKind::AnyChannels ? 0 : 1;
        if (auto refused = ChannelList(where, rest[at], lowest, channels)) return Misused(refused->message);
        if (operand.kind == OperandKind::Channel && channels.Named() - before != 1)
          return Misused(where + name + " takes one channel " + std::string(operand.word) + ", not " +
                         Quoted(rest[at]));
        ++at;
        break;
      }
      case OperandKind::MoreChannels:
        // Takes all the words that are left, and having none is no misuse.
        for (; at < rest.size(); ++at) {
          if (auto refused = ChannelList(where, rest[at], 1, channels)) return Misused(refused->message);
        }
        break;
      case OperandKind::Name: {
        // The channel is wanted only for the wording of a refusal, which is why an empty set gives
        // a blank number instead of an error.
        const std::vector<int> named = channels.Ascending();  // the one channel of set
        const std::string channel = named.empty() ? "" : std::to_string(named.back());
        auto typed = NewName(where + "channel " + channel + ": ", rest[at++]);
        if (auto* refused = std::get_if<Refused>(&typed)) return Misused(refused->message);
        request.name = std::move(std::get<std::string>(typed));
        break;
      }
      case OperandKind::List: {
        // A list left out means standard input, so it falls under the same rule as a typed "-":
        // with "-" already given as the file, leaving out the list is refused.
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
  // Filled in after the loop, so that the channels of several operands come out as one ascending
  // list. After a misuse the request is only partly filled, and ParseArguments drops it.
  request.channels = channels.Ascending();
  return std::nullopt;
}

}  // namespace

std::variant<Request, Misuse> ParseArguments(std::span<const std::string_view> arguments) {
  // No words at all gives a Misuse without a message of its own.
  if (arguments.empty()) return Misuse{};
  Words words = Split(arguments);
  if ((words.given & kHelp) != 0) return Request{};  // the usage
  // An unknown option wins over --version, but a missing value is looked at only later, so
  // --version together with a bare --wait at the end still gives the version.
  if (words.unknown) return *words.unknown;
  if ((words.given & kVersion) != 0) {
    Request version;
    version.options = kVersion;
    return version;
  }
  if (words.operands.empty()) return Misused("no command given" + std::string(kSeeHelp));
  // In the command's place a word like "-5" is taken for a mistyped option, whichever command may
  // follow.
  if (words.negative.front())
    return Misused(Quoted(words.operands.front()) + " is not an option of nme" + std::string(kSeeHelp));

  const auto row = std::find_if(Commands().begin(), Commands().end(),
                                [&](const Command& c) { return c.name == words.operands.front(); });
  if (row == Commands().end())
    return Misused(Quoted(words.operands.front()) + " is not a command of nme" + std::string(kSeeHelp));
  const Command& command = *row;
  // The same holds for the other operands when the command takes no channels. A "-5" typed after
  // "--" is not marked negative and goes through as an ordinary operand.
  if (!TakesChannels(command)) {
    const auto negative = std::find(words.negative.begin(), words.negative.end(), true);
    if (negative != words.negative.end()) {
      const auto index = static_cast<std::size_t>(negative - words.negative.begin());
      return Misused(Quoted(words.operands[index]) + " is not an option of nme" + std::string(kSeeHelp));
    }
  }

  Request request;
  request.command = &command;
  // The general options are taken out here, so the check against the command's own options does
  // not meet them.
  request.options = words.given & ~kGeneralOptions;
  request.backup = words.backup;
  if (const auto base = words.values.find(kBase); base != words.values.end()) request.base = base->second;
  const std::string name(command.name);
  for (const OptionRow& option : Options()) {
    if (request.Has(option.option) && (command.options & option.option) == 0)
      return Misused(name + " takes no " + words.spelled[PlaceOf(option.option)] + std::string(kSeeHelp));
  }
  // Counts the bits given out of the command's exclusive set. Two or more mean that the list built
  // below has at least the two entries that the message reads.
  if (std::popcount(request.options & command.exclusive) > 1) {
    std::vector<std::string> given;
    for (const OptionRow& option : Options())
      if ((request.options & command.exclusive & option.option) != 0)
        given.push_back(words.spelled[PlaceOf(option.option)]);
    return Misused(name + " takes either " + given[0] + " or " + given[1] + ", not both");
  }
  // Comes after the check of the command's options, so an option that the command does not take is
  // refused as such, even when its value is missing too.
  if (words.missing) return *words.missing;
  if (auto misuse = TakeOperands(command, std::span(words.operands).subspan(1), request)) return std::move(*misuse);
  // A command may have a check of its own; it runs on a request whose operands, options and base
  // are already filled in.
  if (command.check) {
    if (auto misuse = command.check(request)) return Misused(std::move(*misuse));
  }
  // Read last, so the command's check runs before the waiting time is set. Without --wait the
  // request keeps the value it was made with.
  if (const auto given = words.values.find(kWait); given != words.values.end()) {
    const std::string_view seconds = given->second;
    const std::optional<int> wait = platform::LockWaitOf(seconds);
    if (!wait) return Misused("--wait: " + Quoted(seconds) + " is not " + std::string(platform::kLockWaitRule));
    request.waitMilliseconds = *wait;
  }
  return request;
}

}  // namespace tolvex::nme
