/*
 * Merges three files' bytes in two passes. The first picks a result for each record by the
 * three-way rule and notes conflicts; the second compares the results with the kept file and lists
 * only the writes needed, plus a cut when the merge is shorter. Nothing is written here.
 */
#include "nme/file_merge.h"

#include <algorithm>

#include "channels/channel_record.h"

namespace tolvex::nme {
namespace {

using channels::kRecordBytes;

std::string_view PieceOf(std::string_view bytes, std::size_t record) {
  const std::size_t at = record * kRecordBytes;
  return at >= bytes.size() ? std::string_view() : bytes.substr(at, kRecordBytes);
}

bool AllZero(std::string_view bytes) { return bytes.find_first_not_of('\0') == std::string_view::npos; }

}  // namespace

MergePlan PlanMerge(std::string_view kept, std::string_view base, std::string_view other, bool takeOther) {
  // Rounded up so that a piece at the end counts as a record: 25 bytes give (25 + 10) / 11 = 3.
  const std::size_t records = (std::max({kept.size(), base.size(), other.size()}) + kRecordBytes - 1) / kRecordBytes;
  MergePlan plan;
  // These are views into the three inputs, which must outlive the second pass.
  std::vector<std::string_view> merged(records);
  for (std::size_t k = 0; k < records; ++k) {
    const std::string_view here = PieceOf(kept, k), was = PieceOf(base, k), there = PieceOf(other, k);
    switch (channels::MergeOf(was, here, there)) {
      case channels::ThreeWay::Stands: merged[k] = here; break;
      case channels::ThreeWay::TakesOther: merged[k] = there; break;
      case channels::ThreeWay::Conflict:
        plan.conflicts.push_back({static_cast<int>(k), std::string(here), std::string(was), std::string(there)});
        merged[k] = takeOther ? there : here;
        break;
    }
  }
  // Records that ended up as none at the tail are dropped, so the merged file ends at its last
  // record that holds bytes.
  std::size_t end = records;
  while (end > 0 && merged[end - 1].empty()) --end;
  // With end 3 and a last piece of 3 bytes, the length is 2 * 11 + 3 = 25.
  const std::uint64_t length = end == 0 ? 0 : (end - 1) * kRecordBytes + merged[end - 1].size();
  for (std::size_t k = 0; k < end; ++k) {
    std::string wanted(merged[k]);
    const bool last = k + 1 == end;
    if (!last) wanted.resize(kRecordBytes, '\0');
    const std::string_view have = PieceOf(kept, k);
    if (have == wanted) continue;
    // Beyond the kept file's end, the write of a later record brings the zero bytes by itself; at the end,
    // the cut takes away what the kept record has more.
    if (have.empty() && !last && AllZero(wanted)) continue;
    if (last && have.size() > wanted.size() && have.substr(0, wanted.size()) == wanted) continue;
    plan.changes.push_back({static_cast<int>(k), std::move(wanted)});
  }
  // Growth needs no entry, since the last record's write reaches the new length.
  if (length < kept.size()) plan.cutTo = length;
  return plan;
}

}  // namespace tolvex::nme
