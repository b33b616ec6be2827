// The loader: arbitrary bytes as file 1 and file 2, loaded through a whole run that the operator ends
// with ESC. While the editor waits, every entry of the table must hold what the records say and
// HighestChannel the last record of the longer file; a named record beyond channel 6144 must end the
// load on the error report instead. No file may change, none may stay open.
//
// Input: a flags byte (bit 0 comparison mode, bit 1 zero records before file 1's bytes), the number of
// those records, where the rest splits into file 1 and file 2, then the bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "channels/channel_table.h"
#include "fuzz_input.h"
#include "memory_host.h"
#include "platform/pc/keystroke.h"
#include "support/pc_keys.h"
#include "support/virtual_run.h"

namespace {

using tolvex::fuzzing::FuzzInput;
using tolvex::fuzzing::MemoryHost;
using tolvex::fuzzing::Require;

constexpr std::size_t kRecord = tolvex::channels::kRecordBytes;
constexpr std::size_t kCapacity = 6144;

// A record's half of an entry as loading makes it: the name, padded with zero characters.
std::string HalfOf(const std::string& file, std::size_t record) {
  const std::string name = tolvex::channels::RecordName(std::string_view(file).substr(record * kRecord, kRecord));
  return name + std::string(kRecord - name.size(), '\0');
}

std::size_t Records(const std::string& file) { return file.size() / kRecord; }

bool NamedBeyondTable(const std::string& file) {
  for (std::size_t r = kCapacity + 1; r < Records(file); ++r)
    if (file[r * kRecord] != '\0') return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t flags = in.Byte();
  const bool compare = (flags & 1) != 0;
  const std::size_t padRecords = (flags & 2) != 0 ? in.Word() % 6300u : 0;
  const std::size_t split = in.Word();
  const std::string rest = in.Rest();
  const std::size_t cut = std::min(split, rest.size());
  const std::string one = std::string(padRecords * kRecord, '\0') + rest.substr(0, cut);
  const std::string two = compare ? rest.substr(cut) : std::string();

  MemoryHost host;
  host.Put("ONE.NME", one);
  if (compare) host.Put("TWO.NME", two);
  tolvex::testing::VirtualRun run({.host = &host});
  run.Front().Press(tolvex::testing::keys::Escape, 3.0);

  const bool failsToLoad = NamedBeyondTable(one) || (compare && NamedBeyondTable(two));
  bool inEditor = false;
  run.Front().beforeWait = [&](std::optional<double> until) {
    if (until || inEditor) return;  // pauses, and the editor's later waits
    inEditor = true;
    Require(!failsToLoad, "a named record beyond channel 6144 loaded");
    const auto& table = run.State().table;
    const std::size_t longest = std::max(Records(one), compare ? Records(two) : 0);
    Require(table.HighestChannel == static_cast<std::int16_t>(longest == 0 ? 0 : longest - 1), "HighestChannel");
    // Every channel a record reaches, then a sample of the empty ones beyond, the last included.
    for (std::size_t k = 0; k <= kCapacity; k += k <= longest ? 1 : 61) {
      const auto channel = static_cast<std::int16_t>(k);
      std::string half1 = k < Records(one) ? HalfOf(one, k) : std::string(kRecord, '\0');
      std::string half2 = compare && k < Records(two) ? HalfOf(two, k) : std::string(kRecord, '\0');
      if (channel == 0) {  // never filled: a half no record named reads as blanks
        if (half1[0] == '\0') half1.assign(kRecord, ' ');
        if (half2[0] == '\0') half2.assign(kRecord, ' ');
      }
      Require(run.EntryOf(channel) == half1 + half2, "an entry differs from its records");
    }
    Require(run.EntryOf(static_cast<std::int16_t>(kCapacity)) == std::string(2 * kRecord, '\0') || longest > kCapacity,
            "channel 6144");
  };

  int status = -1;
  try {
    status = run.Run(compare ? "one.nme two.nme" : "one.nme");
  } catch (const tolvex::platform::ScriptExhausted&) {
    Require(false, "the run waited for a key after ESC");
  }
  Require(status == 0, "exit status");
  Require(inEditor != failsToLoad, "the editor ran although the load failed, or the reverse");
  const std::string closing = failsToLoad ? ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"
                                          : "TOLVEX operation cancelled at your request - exiting.";
  Require(run.Row(failsToLoad ? 21 : 13).find(closing) != std::string::npos, "the closing line");
  Require(host.Bytes("ONE.NME") == one, "file 1 changed");
  if (compare) Require(host.Bytes("TWO.NME") == two, "file 2 changed");
  Require(host.OpenCount() == 0, "a file stayed open");
  return 0;
}
