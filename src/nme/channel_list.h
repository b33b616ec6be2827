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
// and channel 0 is never written.
std::variant<std::vector<RecordChange>, Refused> ChangesForList(const ChannelFile& file,
                                                                const std::vector<ListedChannel>& listed,
                                                                const std::string& where);

// A channel that the list changed since its base, and the file too, differently. The names in code page 437.
struct ListConflict {
  int line = 0;  // the list's line; 0 for a channel that the list leaves out
  int channel = 0;
  std::string base, file, listed;
};

struct ListMerge {
  std::vector<RecordChange> changes;
  std::vector<ListConflict> conflicts;
};

// What a list changed since its base, carried into the file as it is now, channel by channel by the
// three-way rule (channel_record.h): a channel that the list names as the base does is no change; one that
// the file still names as the base does takes the list's name; one that the file names differently again is
// a conflict. Both are whole lists as `nme list` prints them: a channel that one leaves out is unassigned in
// it (as a line taken out of edit's list clears its channel), but for channel 0, which only `list --all`
// shows. The rules for names and for channel 0 are apply's; `where` names the list.
std::variant<ListMerge, Refused> MergeList(const ChannelFile& file, const std::vector<ListedChannel>& base,
                                           const std::vector<ListedChannel>& listed, const std::string& where);

}  // namespace tolvex::nme
