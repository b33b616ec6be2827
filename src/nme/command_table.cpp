/*
 * Holds the rows that tell which operands and options a command takes and which function runs it,
 * and builds the help wording from those same rows. The rows are constants with static storage, so
 * the spans that Commands and Options return stay valid for the whole run. SynopsisOf joins a
 * command's name, its OperandWords and its options, found by testing the bit of each option row
 * against the command's masks. The order of the option rows is therefore the order in which a
 * synopsis shows them.
 */
#include "nme/command_table.h"

#include "nme/edit_command.h"
#include "nme/merge_command.h"
#include "nme/read_commands.h"
#include "nme/write_commands.h"

namespace tolvex::nme {
namespace {

using enum OperandKind;

// Gives the words of the refusal, or nothing when exactly one of channels and --differing was
// given. The row cannot say this itself: its channels are optional, and its mask of exclusive
// options covers no operands.
std::optional<std::string> CheckCopy(const Request& request) {
  const bool differing = request.Has(kDiffering);
  if (request.channels.empty() && !differing)
    return "copy takes the channels to copy, or --differing" + std::string(kSeeHelp);
  if (!request.channels.empty() && differing) return "copy takes either channels or --differing, not both";
  return std::nullopt;
}

std::optional<std::string> CheckApply(const Request& request) {
  // Without --base there is no second list that could also ask for standard input.
  if (!request.Has(kBase)) return std::nullopt;
  // FILE is at index 0 and LIST at 1. The second entry is read whether or not LIST was typed, so
  // the request must hold one by the time this runs.
  if (request.base == "-" && request.files[1] == "-")
    return "apply: \"-\" stands for standard input, which can be read once only: name LIST or BASELIST";
  return std::nullopt;
}

// After the operands come two masks: the options the command takes, then those of them that
// exclude each other. A bit in the second must be in the first too, as in merge, where kOurs and
// kTheirs stand in both. A check function at a row's end covers what the masks cannot express.
constexpr std::array kCommandRows = {
    Command{"list", {{{File, "FILE"}}}, kAll | kJson, 0, RunList, "the named channels: number, a tab, the name"},
    Command{"diff",
            {{{File, "FILE1"}, {File, "FILE2"}}},
            kJson | kQuiet,
            kJson | kQuiet,
            RunDiff,
            "the channels whose names differ: number, name 1, name 2"},
    Command{"get",
            {{{File, "FILE"}, {AnyChannels, "N"}}},
            0,
            0,
            RunGet,
            "the name of channel N (an empty line when unassigned)"},
    Command{"find",
            {{{File, "FILE"}, {Text, "TEXT"}}},
            kExact | kJson,
            0,
            RunFind,
            "the channels whose names hold TEXT, in any case"},
    Command{"set",
            {{{Target, "FILE"}, {Channel, "N"}, {Name, "NAME"}}},
            kDryRun | kBackup | kWait,
            0,
            RunSet,
            "gives channel N the name NAME"},
    Command{"clear",
            {{{Target, "FILE"}, {Channels, "N"}}},
            kDryRun | kBackup | kWait,
            0,
            RunClear,
            "leaves channel N unassigned"},
    Command{"copy",
            {{{File, "FROM"}, {Target, "TO"}, {MoreChannels, "N..."}}},
            kDiffering | kDryRun | kBackup | kWait,
            0,
            RunCopy,
            "copies the names of channels N from FROM into TO; --differing: every name that diff shows",
            CheckCopy},
    Command{
        "apply",
        {{{Target, "FILE"}, {List, "LIST"}}},
        kBase | kDryRun | kBackup | kWait,
        0,
        RunApply,
        "makes the channels of FILE what the lines of LIST (or standard input) say, in list's form: "
        "N, a tab, the name; N and a tab for none. Only the names that change are written; with --base=BASELIST, only "
        "what LIST changed since BASELIST",
        CheckApply},
    Command{"edit",
            {{{Target, "FILE"}}},
            kDryRun | kBackup | kWait,
            0,
            RunEdit,
            "opens the list of FILE in $VISUAL, else $EDITOR, else vi, and writes what changed once the editor "
            "ends with status 0, merged with what another program wrote meanwhile; a line taken out clears its "
            "channel"},
    Command{"merge",
            {{{Target, "FILE"}, {File, "BASE"}, {File, "OTHER"}}},
            kOurs | kTheirs | kDryRun | kBackup | kWait,
            kOurs | kTheirs,
            RunMerge,
            "carries what changed from BASE to OTHER into FILE, record by record, as git merge-file does; a "
            "channel changed differently in both is a conflict (status 1) and keeps FILE's record"},
};

// Rows may share one option: kBackup has a bare row and one for each of its two values. A new
// value needs only another row with the same bit and spelling, and SynopsisOf then lists it. The
// bits of --, --help and --version are in no command's mask, so no synopsis shows them.
constexpr std::array kOptionRows = {
    OptionRow{kAll, 0, "--all", "", "also the unassigned channels and channel 0"},
    OptionRow{kJson, 0, "--json", "", "a JSON array instead of lines"},
    OptionRow{kQuiet, 'q', "--quiet", "", "print nothing, only the exit status"},
    OptionRow{kExact, 0, "--exact", "", "the whole name, upper and lower case as typed"},
    OptionRow{kDiffering, 0, "--differing", "", "every channel whose names differ, instead of N"},
    OptionRow{kBase, 0, "--base", "",
              "the list that LIST was made from: only what LIST changed since is written, and a channel "
              "that FILE changed differently meanwhile is a conflict (status 1, nothing written)",
              "BASELIST"},
    OptionRow{kOurs, 0, "--ours", "", "settle each conflict with FILE's record"},
    OptionRow{kTheirs, 0, "--theirs", "", "settle each conflict with OTHER's record"},
    OptionRow{kDryRun, 'n', "--dry-run", "", "show what would be written, write nothing"},
    OptionRow{kBackup, 0, "--backup", "", "copy the file to FILE.BAK first (never over one)"},
    OptionRow{kBackup, 0, "--backup", "force", "the same, replacing an old FILE.BAK"},
    OptionRow{kBackup, 0, "--backup", "numbered", "the same, as the next of FILE.BAK.1, FILE.BAK.2, ..."},
    OptionRow{kWait, 0, "--wait", "",
              "wait at most SECONDS (0: not at all) for another program to let go of the file's lock; "
              "without it, $TOLVEX_LOCK_WAIT, else 10",
              "SECONDS"},
    OptionRow{kEndOfOptions, 0, "--", "", "what follows is no option (a NAME that starts with -)"},
    OptionRow{kHelp, 'h', "--help", "", "this text"},
    OptionRow{kVersion, 0, "--version", "", "the version"},
};

}  // namespace

std::span<const Command> Commands() { return kCommandRows; }
std::span<const OptionRow> Options() { return kOptionRows; }

// The first matching row decides, which is enough for kBackup because its three rows are spelled
// alike. An option without a row gives an empty view.
std::string_view SpellingOf(Option option) {
  for (const OptionRow& row : kOptionRows)
    if (row.option == option) return row.spelling;
  return "";
}

// Gives "-q, --quiet" for a row with a letter, "--backup=force" for one with a fixed value, and
// "--wait=SECONDS" for one whose argument the user chooses.
std::string OptionWords(const OptionRow& row) {
  std::string words;
  if (row.letter != 0) {
    words += '-';
    words += row.letter;
    words += ", ";
  }
  words += row.spelling;
  if (!row.value.empty()) {
    words += '=';
    words += row.value;
  }
  if (!row.argument.empty()) {
    words += '=';
    words += row.argument;
  }
  return words;
}

std::string OperandWords(const Command& command) {
  // Appended piece by piece rather than joined with +, which GCC 12 at -O3 takes for an overlapping copy.
  std::string words;
  for (const Operand& operand : command.operands) {
    // Operands fill their slots from the front, so the first None ends the list.
    if (operand.kind == None) break;
    if (!words.empty()) words += ' ';
    // These two kinds may be left out, which gives "FROM TO [N...]" for copy and "FILE [LIST]" for
    // apply.
    const bool optional = operand.kind == MoreChannels || operand.kind == List;
    if (optional) words += '[';
    words += operand.word;
    if (optional) words += ']';
  }
  return words;
}

// For diff this gives "nme diff FILE1 FILE2 [--json | --quiet]", and copy's ends in
// "[--backup[=force|numbered]] [--wait=SECONDS]".
std::string SynopsisOf(const Command& command) {
  std::string line = "nme ";
  line += command.name;
  if (const std::string words = OperandWords(command); !words.empty()) {
    line += ' ';
    line += words;
  }
  // Bits of the options already printed, so that an option with several rows appears once.
  unsigned shown = 0;
  for (const OptionRow& row : kOptionRows) {
    if ((command.options & row.option) == 0 || (shown & row.option) != 0) continue;
    if ((command.exclusive & row.option) != 0) {
      // The options of which one at most is taken, as one choice.
      std::string choice;
      // The first exclusive option met brings in all the others, so the whole choice stands at
      // that one's place. Only the exclusive mask is tested here, which is why its bits must also
      // be among the command's options.
      for (const OptionRow& other : kOptionRows) {
        if ((command.exclusive & other.option) == 0 || (shown & other.option) != 0) continue;
        choice += choice.empty() ? "" : " | ";
        choice += other.spelling;
        // Marking each one here keeps the outer loop from opening a second choice when it reaches
        // the other options.
        shown |= other.option;
      }
      line += " [" + choice + "]";
      continue;
    }
    std::string spelled(row.spelling);
    // The operator's value is shown after "=", as --help and the manual page spell it; a space also does.
    if (!row.argument.empty()) (spelled += '=') += row.argument;
    std::string values;
    // Gathers the values from all rows of this option. For kBackup the bare row adds nothing and
    // the other two make "force|numbered"; the inner brackets then show that the value may be left
    // out.
    for (const OptionRow& other : kOptionRows)
      if (other.option == row.option && !other.value.empty()) (values += values.empty() ? "" : "|") += other.value;
    if (!values.empty()) spelled += "[=" + values + "]";
    line += " [" + spelled + "]";
    // Without this, the second and third kBackup rows would each print the same text again.
    shown |= row.option;
  }
  return line;
}

}  // namespace tolvex::nme
