#include "nme/merge_command.h"

#include "nme/channel_file.h"
#include "nme/conflict_words.h"
#include "nme/failure.h"
#include "nme/file_merge.h"
#include "nme/write_commands.h"

namespace tolvex::nme {

int RunMerge(Io& io, const Request& request) {
  // FILE first: it is locked before it is read, so that what is merged into it is what it holds.
  ChannelFile file(io, request.files[0], FileUse::Write, Reach::Whole);
  const ChannelFile base(io, request.files[1], FileUse::Read, Reach::Whole);
  const ChannelFile other(io, request.files[2], FileUse::Read, Reach::Whole);
  // An empty OTHER (a failed download, a pipe that gave nothing) would read as every record taken away.
  if (other.Bytes().empty() && !base.Bytes().empty())
    throw Failure{other.Shown() + ": holds nothing, which would take every record out of " + file.Shown() +
                  "; nothing was written"};
  const MergePlan plan = PlanMerge(file.Bytes(), base.Bytes(), other.Bytes(), request.Has(kTheirs));
  const bool settled = request.Has(kOurs) || request.Has(kTheirs);
  if (!settled) {
    for (const MergeConflict& conflict : plan.conflicts)
      io.err << "nme: channel " << conflict.record << ": changed on both sides: "
             << ConflictWords(
                    {{conflict.kept, "here"}, {conflict.other, "in the other"}, {conflict.base, "in the base"}}, true)
             << '\n';
  }
  if (request.Has(kDryRun) && plan.cutTo)
    io.err << "nme: " << file.Shown() << ": would be cut to " << *plan.cutTo << " bytes\n";
  const WriteEnd end = WriteChanges(io, request, file, plan.changes, plan.cutTo);
  if (end.status != kSuccess || settled || plan.conflicts.empty()) return end.status;
  const std::size_t count = plan.conflicts.size();
  io.err << "nme: " << static_cast<std::uint64_t>(count)
         << (count == 1 ? " conflict: its channel keeps" : " conflicts: each channel keeps")
         << " the record it has here (--ours or --theirs settles them)\n";
  return kNegative;
}

}  // namespace tolvex::nme
