#include "nme/read_commands.h"

#include "nme/channel_diff.h"
#include "nme/channel_file.h"
#include "nme/failure.h"
#include "nme/listing.h"
#include "nme/name_search.h"
#include "nme/shown_text.h"

namespace tolvex::nme {
namespace {

void Note(Io& io, const ChannelFile& file) {
  if (const std::string note = BeyondNote(file); !note.empty()) io.err << "nme: " << note << '\n';
}

}  // namespace

int RunList(Io& io, const Request& request) {
  const ChannelFile file(io, request.files[0], FileUse::Read);
  ChannelListing listing(request.Has(kJson));
  for (int channel = request.Has(kAll) ? 0 : 1; channel <= file.Highest(); ++channel)
    if (request.Has(kAll) || !file.Name(channel).empty()) listing.Add(file, channel);
  io.out << listing.Finish();
  Note(io, file);
  return kSuccess;
}

int RunDiff(Io& io, const Request& request) {
  const ChannelFile one(io, request.files[0], FileUse::Read);
  const ChannelFile two(io, request.files[1], FileUse::Read);
  const std::vector<int> differing = DifferingChannels(one, two);
  if (!request.Has(kQuiet)) {
    PairListing listing(request.Has(kJson));
    for (const int channel : differing) listing.Add(channel, one.Record(channel), two.Record(channel));
    io.out << listing.Finish();
  }
  Note(io, one);
  Note(io, two);
  return differing.empty() ? kSuccess : kNegative;
}

int RunGet(Io& io, const Request& request) {
  const ChannelFile file(io, request.files[0], FileUse::Read);
  const int channel = request.channels.front();
  if (channel > file.Highest()) {
    throw Failure{file.Shown() + ": has no channel " + std::to_string(channel) +
                  (file.Highest() < 0 ? std::string(": it holds no record")
                                      : ": its last is channel " + std::to_string(file.Highest()))};
  }
  io.out << ShownName(file.Name(channel)) << '\n';
  return kSuccess;
}

int RunFind(Io& io, const Request& request) {
  const ChannelFile file(io, request.files[0], FileUse::Read);
  ChannelListing listing(request.Has(kJson));
  bool found = false;
  for (int channel = 1; channel <= file.Highest(); ++channel) {
    const std::string name = file.Name(channel);
    if (name.empty()) continue;
    if (request.Has(kExact) ? NameIs(name, request.text) : NameHolds(name, request.text)) {
      listing.Add(file, channel);
      found = true;
    }
  }
  // The JSON answer is an array even when it is empty; the lines are simply none.
  if (found || request.Has(kJson)) io.out << listing.Finish();
  Note(io, file);
  return found ? kSuccess : kNegative;
}

}  // namespace tolvex::nme
