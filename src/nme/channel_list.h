#pragma once
// A list of channels in the form `nme list` prints (N<TAB>NAME a line, the name in code page 437 glyphs;
// N<TAB> alone for an unassigned channel), read back for apply and edit, and the records it asks of a file.
// The whole list is checked before anything is written: a bad line is refused by its number.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nme/channel_file.h"
#include "nme/operand_rules.h"
#include "nme/record_writer.h"

namespace tolvex::nme {

struct ListedChannel {
  int line = 0;
  int channel = 0;
  std::string name;   // code page 437 bytes; empty: unassigned
  std::string typed;  // as the line has it, for the messages
};

// The channels of a list, in the order of its lines; empty lines are passed over, a line may end in CR LF.
// `where` begins every message ("list.txt: ").
std::variant<std::vector<ListedChannel>, Refused> ReadChannelList(std::string_view text, const std::string& where);

// The records that make the file hold the listed names, in ascending order: only those whose name changes.
// A name that stays as the file has it is taken whatever it holds; a new one must keep the rule for names,
// and channel 0 is never written. With `clearUnlisted`, a named channel that the list leaves out becomes
// unassigned (the list is the whole file, as edit has it).
std::variant<std::vector<RecordChange>, Refused> ChangesForList(const ChannelFile& file,
                                                                const std::vector<ListedChannel>& listed,
                                                                bool clearUnlisted, const std::string& where);

}  // namespace tolvex::nme
