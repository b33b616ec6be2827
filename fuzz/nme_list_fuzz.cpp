// nme's lists, the lines `nme list` prints and `apply` reads back, over a channel file the fuzzer makes:
// - what `list --all` prints of the file applies to it as no change, and writes nothing;
// - a list of the fuzzer's own that apply takes (status 0) leaves the file holding what the list says:
//   every listed channel has the listed name, and no other channel changes but those that a record written
//   beyond the end leaves unassigned; the same apply again writes nothing;
// - a list that apply refuses (status 2) writes nothing.
//
// Input: a length word and the file's bytes, then the list's text.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "channels/channel_record.h"
#include "fuzz_input.h"
#include "memory_host.h"
#include "nme/channel_list.h"
#include "nme_run.h"

namespace {

using tolvex::fuzzing::FuzzInput;
using tolvex::fuzzing::MemoryHost;
using tolvex::fuzzing::Require;
using tolvex::fuzzing::RunNme;
namespace channels = tolvex::channels;
namespace nme = tolvex::nme;

constexpr std::size_t kRecord = channels::kRecordBytes;
constexpr std::size_t kLongestFile = 4000;

// The name of a channel as the file has it: a piece of fewer than 11 bytes at the end is no record.
std::string NameIn(const std::string& file, std::size_t channel) {
  const std::size_t at = channel * kRecord;
  if (at + kRecord > file.size()) return {};
  return channels::RecordName(std::string_view(file).substr(at, kRecord));
}

bool AllZero(std::string_view bytes) { return bytes.find_first_not_of('\0') == std::string_view::npos; }

// Whether `after` differs from `before` only in whole records of the listed channels, in zeros beyond the
// old end, and in the piece at the old end become part of a record.
bool OnlyListedChanged(const std::string& before, const std::string& after, const std::set<int>& listed) {
  if (after.size() < before.size()) return false;
  if (after.size() != before.size() && after.size() % kRecord != 0) return false;
  for (std::size_t at = 0; at < after.size(); at += kRecord) {
    const std::string_view now = std::string_view(after).substr(at, kRecord);
    const std::string_view then = at < before.size() ? std::string_view(before).substr(at, kRecord) : "";
    if (listed.count(static_cast<int>(at / kRecord)) != 0) continue;
    if (now.substr(0, then.size()) != then || !AllZero(now.substr(then.size()))) return false;
  }
  return true;
}

struct Applied {
  int status = -1;
  std::string out;
  int writes = 0;
};

Applied Apply(MemoryHost& host, const std::string& list) {
  host.Put("L.TXT", list);
  const int writesBefore = host.Writes();
  const std::string_view arguments[] = {"apply", "F.NME", "L.TXT"};
  const auto result = RunNme(host, arguments);
  Require(host.OpenCount() == 0, "a file left open");
  return {result.status, result.out, host.Writes() - writesBefore};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::string file = in.Bytes(in.Word() % kLongestFile);
  const std::string list = in.Rest();

  MemoryHost host;
  host.Put("F.NME", file);
  const std::string_view listing[] = {"list", "--all", "F.NME"};
  const auto listed = RunNme(host, listing);
  Require(listed.status == 0, "list --all failed");
  const Applied same = Apply(host, listed.out);
  Require(same.status == 0, "what list --all prints was refused");
  Require(same.writes == 0 && host.Bytes("F.NME") == file, "what list --all prints changed the file");

  const Applied first = Apply(host, list);
  Require(first.status == 0 || first.status == 2, "an exit status other than 0 and 2");
  Require(first.out.empty(), "apply printed on standard output");
  const std::string after = host.Bytes("F.NME");
  if (first.status != 0) {
    Require(first.writes == 0 && after == file, "a refused list changed the file");
    return 0;
  }

  const auto parsed = nme::ReadChannelList(list, "");
  const auto* entries = std::get_if<std::vector<nme::ListedChannel>>(&parsed);
  Require(entries != nullptr, "apply took a list that the list reader refuses");
  std::set<int> channelsListed;
  for (const nme::ListedChannel& entry : *entries) {
    channelsListed.insert(entry.channel);
    Require(NameIn(after, static_cast<std::size_t>(entry.channel)) == entry.name,
            "after apply a channel does not hold what the list says");
  }
  Require(OnlyListedChanged(file, after, channelsListed), "apply changed what the list does not name");

  const Applied second = Apply(host, list);
  Require(second.status == 0, "the same apply again failed");
  Require(second.writes == 0 && host.Bytes("F.NME") == after, "the same apply again wrote");
  return 0;
}
