#include "nme/write_commands.h"

#include <algorithm>
#include <vector>

#include "channels/channel_record.h"
#include "nme/backup.h"
#include "nme/channel_diff.h"
#include "nme/channel_file.h"
#include "nme/channel_list.h"
#include "nme/conflict_words.h"
#include "nme/failure.h"
#include "nme/listing.h"
#include "nme/record_writer.h"
#include "nme/shown_text.h"
#include "nme/signal_hold.h"
#include "nme/text_file.h"

namespace tolvex::nme {
namespace {

// The change that gives `channel` this record, unless the file holds it already. A channel beyond the end
// of the file counts as unassigned, so leaving it unassigned writes nothing.
void AddChange(std::vector<RecordChange>& changes, const ChannelFile& file, int channel, std::string record) {
  const std::string_view there = file.Record(channel);
  if (channels::HoldsAlready(there, record)) return;
  changes.push_back({channel, std::move(record)});
}

// The note when a record written beyond the end makes the piece of fewer than 11 bytes at the file's end
// part of a record, which then may read as a name.
void NoteEndPiece(Io& io, const ChannelFile& file, const std::vector<RecordChange>& changes) {
  std::vector<std::int32_t> written;
  for (const RecordChange& change : changes) written.push_back(change.channel);
  if (const auto piece = channels::PieceTakenIn(file.Length(), written))
    io.err << "nme: " << file.Shown() << ": " << channels::EndPieceWords(*piece) << "\n";
}

}  // namespace

// A dry run checks what the real run checks (the file opened for writing and locked, the name, the backup's
// name) and fails as it would; it only writes nothing. The real run checks the name where it writes, and
// first too when a backup is to be made, so that none is made of a file the name no longer designates.
WriteEnd WriteChanges(Io& io, const Request& request, ChannelFile& file, const std::vector<RecordChange>& changes,
                      std::optional<std::uint64_t> cutTo) {
  const bool anything = !changes.empty() || cutTo;
  if (anything) {
    if (request.Has(kDryRun) || request.backup != Backup::None) CheckStillTheFile(io, file);
    if (request.backup != Backup::None) CheckBackupName(io, file, request.backup);
  }
  if (request.Has(kDryRun)) {
    PairListing listing(io.out, false);
    for (const RecordChange& change : changes) {
      // A file read whole shows what stands at each record, beyond channel 6144 and in a piece too.
      const std::string_view now = file.Whole() ? file.Piece(change.channel) : file.Record(change.channel);
      listing.Add(change.channel, now, change.record);
    }
    listing.Finish();
    return {};
  }
  if (!anything) return {};
  SignalHold hold(io.signals);
  if (request.backup != Backup::None && !MakeBackup(io, file, request.backup)) {
    const int signal = hold.Release();  // it stopped the backup, before anything was written
    return {signal == 0 ? kTrouble : 128 + signal, false};
  }
  WriteRecords(io, file, changes, cutTo);
  const int signal = hold.Release();
  NoteEndPiece(io, file, changes);
  return {signal == 0 ? kSuccess : 128 + signal, true};
}

int RunSet(Io& io, const Request& request) {
  ChannelFile file(io, request.files[0], FileUse::Write);
  std::vector<RecordChange> changes;
  AddChange(changes, file, request.channels.front(), channels::RecordOf(request.name));
  return WriteChanges(io, request, file, changes).status;
}

int RunClear(Io& io, const Request& request) {
  ChannelFile file(io, request.files[0], FileUse::Write);
  std::vector<RecordChange> changes;
  for (const int channel : request.channels) AddChange(changes, file, channel, channels::RecordOf(""));
  return WriteChanges(io, request, file, changes).status;
}

int RunCopy(Io& io, const Request& request) {
  const ChannelFile from(io, request.files[0], FileUse::Read);
  // An empty source (a failed download, a pipe that gave nothing) would read as every channel unassigned.
  if (from.Highest() < 0) throw Failure{from.Shown() + ": holds no channel record; nothing was written"};
  ChannelFile to(io, request.files[1], FileUse::Write);
  const std::vector<int> channelsToCopy = request.Has(kDiffering) ? DifferingChannels(from, to) : request.channels;
  std::vector<RecordChange> changes;
  for (const int channel : channelsToCopy) AddChange(changes, to, channel, channels::RecordOf(from.Name(channel)));
  // A record written beyond the piece at the end of TO makes the piece begin a record, which may read as a
  // name: a channel the copy takes must then hold FROM's name there too.
  const int piece = to.Highest() + 1;
  const auto becomes = changes.empty() ? std::nullopt : to.PieceNameWrittenBeyond(changes.back().channel);
  const auto at = std::lower_bound(changes.begin(), changes.end(), piece,
                                   [](const RecordChange& c, int channel) { return c.channel < channel; });
  const bool taken =
      request.Has(kDiffering) ? piece > 0 : std::binary_search(channelsToCopy.begin(), channelsToCopy.end(), piece);
  if (becomes && taken && (at == changes.end() || at->channel != piece) && from.Name(piece) != *becomes)
    changes.insert(at, {piece, channels::RecordOf(from.Name(piece))});
  return WriteChanges(io, request, to, changes).status;
}

void TellListConflicts(Io& io, const std::vector<ListConflict>& conflicts, const std::string& where,
                       std::string_view what, const ListConflictWords& words) {
  for (const ListConflict& conflict : conflicts) {
    io.err << "nme: " << where;
    if (conflict.line != 0) io.err << "line " << conflict.line << ": ";
    io.err << "channel " << conflict.channel << (conflict.line == 0 ? ", which the list leaves out: " : ": ") << what
           << ": "
           << ConflictWords({{conflict.file, words.file}, {conflict.listed, words.listed}, {conflict.base, words.base}},
                            false)
           << '\n';
  }
}

int RunApply(Io& io, const Request& request) {
  const std::string shownList = ShownFileName(request.files[1]);
  const std::string where = shownList + ": ";
  const auto read = [&](const std::string& given) {
    const std::string shown = ShownFileName(given);
    auto listed = ReadChannelList(ReadTextFile(io, given, shown), shown + ": ");
    if (auto* refused = std::get_if<Refused>(&listed)) throw Failure{refused->message + "; nothing was written"};
    return std::get<std::vector<ListedChannel>>(std::move(listed));
  };
  const std::vector<ListedChannel> base = request.Has(kBase) ? read(request.base) : std::vector<ListedChannel>();
  const std::vector<ListedChannel> listed = read(request.files[1]);
  ChannelFile file(io, request.files[0], FileUse::Write);
  if (!request.Has(kBase)) {
    auto changes = ChangesForList(file, listed, where);
    if (auto* refused = std::get_if<Refused>(&changes)) throw Failure{refused->message + "; nothing was written"};
    return WriteChanges(io, request, file, std::get<std::vector<RecordChange>>(changes)).status;
  }
  auto merged = MergeList(file, base, listed, where);
  if (auto* refused = std::get_if<Refused>(&merged)) throw Failure{refused->message + "; nothing was written"};
  const ListMerge& merge = std::get<ListMerge>(merged);
  if (merge.conflicts.empty()) return WriteChanges(io, request, file, merge.changes).status;
  TellListConflicts(io, merge.conflicts, where, file.Shown() + " changed it too",
                    {"there", "in the list", "in the base"});
  const std::size_t count = merge.conflicts.size();
  io.err << "nme: " << file.Shown() << ": " << static_cast<std::uint64_t>(count)
         << (count == 1 ? " channel" : " channels") << " changed differently in it and in " << shownList << " since "
         << ShownFileName(request.base) << "; nothing was written\n";
  return kNegative;
}

}  // namespace tolvex::nme
