/*
 * Answers list, diff, get and find: each opens its files for reading, walks channels and passes
 * records to a listing that writes to io.out, while remarks go to io.err. diff and find also
 * answer through the status, with kNegative for files that differ or a search that found nothing.
 * Where a listing has a Finish, it is called before the notes are written.
 */
#include "nme/read_commands.h"

#include "nme/channel_diff.h"
#include "nme/channel_file.h"
#include "nme/failure.h"
#include "nme/listing.h"
#include "nme/name_search.h"
#include "nme/shown_text.h"

namespace tolvex::nme {
namespace {

// Goes to err, so that JSON on out stays whole; an empty note prints nothing.
void Note(Io& io, const ChannelFile& file) {
  if (const std::string note = BeyondNote(file); !note.empty()) io.err << "nme: " << note << '\n';
}

}  // namespace

int RunList(Io& io, const Request& request) {
  const ChannelFile file(io, request.files[0], FileUse::Read);
  ChannelListing listing(io.out, request.Has(kJson));
  const bool all = request.Has(kAll);
  // Channel 0 is listed only with kAll, as are records whose first byte is zero. Highest is below
  // 0 for a file without records, so the loop then does not run at all.
  for (int channel = all ? 0 : 1; channel <= file.Highest(); ++channel) {
    const std::string_view record = file.Record(channel);
    if (all || record[0] != '\0') listing.Add(channel, record);
  }
  listing.Finish();
  Note(io, file);
  return kSuccess;
}

int RunDiff(Io& io, const Request& request) {
  // The status tells whether the bytes are the same, also where no line shows them: beyond the table, the
  // files are compared where they lie, never held whole.
  const ChannelFile one(io, request.files[0], FileUse::Read, Reach::Compared);
  const ChannelFile two(io, request.files[1], FileUse::Read, Reach::Compared);
  const std::vector<int> differing = DifferingChannels(one, two);
  const bool sameBeyond = SameBeyondTheTable(io, one, two);
  // substr stops at the end of a shorter file, so files of different lengths within the table
  // count as different even if the shorter one matches as far as it goes.
  const bool same = sameBeyond && one.Bytes().substr(0, kTableBytes) == two.Bytes().substr(0, kTableBytes);
  // kQuiet drops the lines and the remark on hidden differences; the notes and the status stay.
  if (!request.Has(kQuiet)) {
    PairListing listing(io.out, request.Has(kJson));
    for (const int channel : differing) listing.Add(channel, one.Record(channel), two.Record(channel));
    listing.Finish();
    if (const std::string hidden = same ? std::string() : HiddenDifferences(one, two, !sameBeyond); !hidden.empty())
      io.err << "nme: " << one.Shown() << " and " << two.Shown() << " also differ where no line shows it: " << hidden
             << '\n';
  }
  Note(io, one);
  Note(io, two);
  return same ? kSuccess : kNegative;
}

int RunGet(Io& io, const Request& request) {
  const ChannelFile file(io, request.files[0], FileUse::Read);
  // The last channel asked for is the highest: all of them are there, or nothing is printed.
  const int channel = request.channels.back();
  // Asked for channels 3 and 9 of a file that ends at 5, get fails on 9 before the name of 3 is
  // added.
  if (channel > file.Highest()) {
    throw Failure{file.Shown() + ": has no channel " + std::to_string(channel) +
                  (file.Highest() < 0 ? std::string(": it holds no record")
                                      : ": its last is channel " + std::to_string(file.Highest()))};
  }
  // NameLines has no Finish: its buffer sends what is left when `lines` is destroyed at the
  // return, before Main flushes out.
  NameLines lines(io.out);
  for (const int each : request.channels) lines.Add(file.Record(each));
  return kSuccess;
}

int RunFind(Io& io, const Request& request) {
  const ChannelFile file(io, request.files[0], FileUse::Read);
  ChannelListing listing(io.out, request.Has(kJson));
  const NameSearch search(request.text, request.Has(kExact));
  bool found = false;
  // Channel 0 is never searched, so a match there neither shows nor counts as found.
  for (int channel = 1; channel <= file.Highest(); ++channel) {
    const std::string_view record = file.Record(channel);
    const std::string_view name = NameIn(record);
    if (name.empty()) continue;
    if (search.Answers(name)) {
      listing.Add(channel, record);
      found = true;
    }
  }
  listing.Finish();
  Note(io, file);
  // Finding nothing is an answer, not trouble: the JSON array is still closed and no Failure is
  // thrown.
  return found ? kSuccess : kNegative;
}

}  // namespace tolvex::nme
