#pragma once
// Three channel files merged record by record: what changed from the base to the other file, carried into
// the file that is kept. Every record takes part, channel 0 and those beyond 6144 too, and so does the
// piece of fewer than 11 bytes at a file's end: each by the three-way rule of the record module on its bytes
// (a record beyond a file's end is none there). The merged file ends where its last record ends; a record
// that is none in the middle of it is 11 zero bytes (an unassigned channel), and so is the rest of a piece
// in the middle.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nme/record_writer.h"

namespace tolvex::nme {

// A record that both sides changed, differently: what each holds (empty for none).
struct MergeConflict {
  int record = 0;
  std::string kept, base, other;
};

struct MergePlan {
  std::vector<RecordChange> changes;     // what the kept file is to be written, in ascending order
  std::optional<std::uint64_t> cutTo;    // the merged file's length, when it is shorter than the kept one
  std::vector<MergeConflict> conflicts;  // each keeps the kept file's record, or with `takeOther` the other's
};

// The writes that make `kept` the merge of the three files' bytes; only the records that change.
MergePlan PlanMerge(std::string_view kept, std::string_view base, std::string_view other, bool takeOther);

}  // namespace tolvex::nme
