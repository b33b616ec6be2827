// Faults injected through the host's file calls, in whole runs: for each kind of call (open, read, write,
// seek, fsync, close; room reservation and the lock with faults of their own) and every n that a clean run
// reaches, the n-th call fails with EIO, ENOSPC or EACCES (once, or from then on), is interrupted (EINTR)
// or moves fewer bytes than asked. In single-file
// and comparison mode, for a run that edits and saves and one that edits and aborts:
// - an interrupted call is retried and a short count completed: the run ends exactly as the clean one;
// - an error ends the run on the ECode error line with the code the PC reports for it, status 0;
// - the files hold the records that the update wrote before the failure and nothing else: a failure
//   while loading leaves them byte-identical, a failed write leaves exactly the records written before it.
// One test per fault, named by scenario, call, n and fault. The n of each kind are those that a clean run
// of the scenario reaches and the records it writes are those of its edits: both are kept in a table,
// which a test checks against clean runs.
#include "runs/fault_matrix.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "control/fatal_screens.h"

#include "support/pc_keys.h"

namespace tolvex::testing::faults {
namespace {

using platform::KeystrokeForCharacter;

constexpr std::size_t kRecord = 11;

// File 1: 40 records and 4 bytes that are no record; file 2: 30 records and 3 such bytes, shorter than
// file 1, so that a copy into channel 35 makes it grow.
constexpr int kRecordsOne = 40, kRecordsTwo = 30;
std::string FileOne() {
  std::vector<std::string> names(kRecordsOne);
  for (const auto& [channel, name] : std::map<int, std::string>{
           {1, "GENERAL"}, {2, "SYSOPS"}, {3, "NEWS"}, {4, "ECHOS"}, {35, "FILE1CH35"}, {39, "OLD39"}})
    names[static_cast<std::size_t>(channel)] = name;
  return ChannelFile(kRecordsOne, names) + "\x01\x02\x03\x04";
}
std::string FileTwo() { return ChannelFile(kRecordsTwo, {"", "GENERAL", "TALK", "NEWS2"}) + "\xFA\xFB\xFC"; }

const char* KindName(HostCall kind) {
  switch (kind) {
    case HostCall::Open: return "open";
    case HostCall::Read: return "read";
    case HostCall::Write: return "write";
    case HostCall::Seek: return "seek";
    case HostCall::Sync: return "fsync";
    case HostCall::Close: return "close";
    case HostCall::Reserve: return "reserve";
    case HostCall::Truncate: return "truncate";
    case HostCall::Lock: return "lock";
    case HostCall::Rename: return "rename";
  }
  return "?";
}

// The ECode that the PC reports for a host error: a refusal for access and space, a device error (the
// critical-error handler's number) for an I/O failure.
std::int16_t CodeFor(HostCall kind, int error) {
  if (error == EWOULDBLOCK) return 256 + 33;  // another program kept the lock
  if (error == EACCES) return 256 + 5;
  if (error == ENOSPC) return 256 + 39;
  switch (kind) {
    case HostCall::Read: return 11;
    case HostCall::Write:
    case HostCall::Sync:
    case HostCall::Close: return 10;
    default: return 12;
  }
}

constexpr HostCall kKinds[] = {HostCall::Open, HostCall::Seek,  HostCall::Read,    HostCall::Write,
                               HostCall::Sync, HostCall::Close, HostCall::Reserve, HostCall::Lock};

// One record the update writes, in the order it writes them.
struct RecordWrite {
  int file;
  int channel;
  std::string bytes;
  bool operator==(const RecordWrite&) const = default;
};

void PrintTo(const RecordWrite& w, std::ostream* out) {
  *out << "file " << w.file << " channel " << w.channel << " [" << w.bytes.c_str() << "]";
}

// A name with zero bytes after it, as a record holds it.
std::string Record(const std::string& name) { return name + std::string(kRecord - name.size(), '\0'); }

struct Scenario {
  const char* name;  // also the start of the names of its cases
  bool compare;
  bool save;                                 // F10 and Y; otherwise ESC
  std::array<int, std::size(kKinds)> calls;  // of each kind in a clean run, in the order of kKinds
  std::vector<RecordWrite> writes;           // of the clean run's update
  // A file system that reserves room before a write (fallocate); without it (ext2, some network file
  // systems) a full disk can stop a write half-way.
  bool reservesRoom = true;
};

// Calls: open, seek, read, write, fsync, close, reserve, lock. A file that was not written is not flushed.
const Scenario kScenarios[kScenarioCount] = {
    {"single_save",
     false,
     true,
     {1, 1, 2, 3, 1, 1, 3, 1},
     {{1, 2, Record("")}, {1, 4, Record("FRESH")}, {1, 39, Record("LAST")}}},
    {"single_abort", false, false, {1, 1, 1, 0, 0, 1, 0, 0}, {}},
    {"compare_save",
     true,
     true,
     {2, 2, 5, 4, 2, 2, 4, 2},
     {{2, 2, Record("SYSOPS")}, {1, 3, Record("")}, {2, 3, Record("")}, {2, 35, Record("FILE1CH35")}}},
    {"compare_abort", true, false, {2, 2, 2, 0, 0, 2, 0, 0}, {}},
    {"single_save_unreserved",
     false,
     true,
     {1, 1, 2, 3, 1, 1, 3, 1},
     {{1, 2, Record("")}, {1, 4, Record("FRESH")}, {1, 39, Record("LAST")}},
     false},
    {"compare_save_unreserved",
     true,
     true,
     {2, 2, 5, 4, 2, 2, 4, 2},
     {{2, 2, Record("SYSOPS")}, {1, 3, Record("")}, {2, 3, Record("")}, {2, 35, Record("FILE1CH35")}},
     false},
};

int CleanCalls(const Scenario& scenario, HostCall kind) {
  for (std::size_t k = 0; k < std::size(kKinds); ++k)
    if (kKinds[k] == kind) return scenario.calls[k];
  return 0;
}

// The calls of the load: those of the aborting run in the same mode, whose load is the same.
int LoadCalls(const Scenario& scenario, HostCall kind) {
  for (const Scenario& other : kScenarios)
    if (other.compare == scenario.compare && !other.save) return CleanCalls(other, kind);
  return 0;
}

// The host of a scenario, without faults yet.
void Prepare(const Scenario& scenario, FaultyFileSystem& host) {
  if (!scenario.reservesRoom) host.WithoutRoomReservation();
}

// The files the update writes, in order, with the channels it writes to each, ascending.
std::vector<std::pair<int, std::vector<int>>> ChannelsByFile(const Scenario& scenario) {
  std::vector<std::pair<int, std::vector<int>>> files;
  for (const int file : {1, 2}) {
    std::vector<int> channels;
    for (const RecordWrite& w : scenario.writes)
      if (w.file == file) channels.push_back(w.channel);
    std::sort(channels.begin(), channels.end());
    if (!channels.empty()) files.emplace_back(file, channels);
  }
  return files;
}

// The update locks each file it writes, then reads back, before any write, what it is about to write, one
// read for each stretch of nearby records: every scenario's channels lie within 16 KB of each other, so one
// read for each file, file 1's first, and one more where the stretch reaches the file's end, which finds the
// end. The reads after the load's are those, and what a write replaces is known from them. A failure of a
// lock or a read back names the first channel to be written to that file.
std::vector<int> FirstChannelOfEachFile(const Scenario& scenario) {
  std::vector<int> firsts;
  for (const auto& [file, channels] : ChannelsByFile(scenario)) firsts.push_back(channels.front());
  return firsts;
}
std::vector<int> ReadBackChannels(const Scenario& scenario) {
  std::vector<int> reads;
  for (const auto& [file, channels] : ChannelsByFile(scenario)) {
    const int records = file == 1 ? kRecordsOne : kRecordsTwo;
    reads.push_back(channels.front());
    if (channels.back() >= records) reads.push_back(channels.front());
  }
  return reads;
}

// The same channels in the order the files are locked, which is the order of the files themselves (device,
// then inode): which of the two comes first is up to the file system, not to the order they were made in.
std::vector<int> FirstChannelOfEachFileLocked(const Scenario& scenario, const TempDir& dir) {
  std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, int>> files;
  platform::PosixFileSystem host;
  for (const auto& [file, channels] : ChannelsByFile(scenario)) {
    platform::HostStat st;
    EXPECT_EQ(host.PathStat((dir.Path() / (file == 1 ? "ONE.NME" : "TWO.NME")).string(), st), 0);
    files.push_back({{st.device, st.inode}, channels.front()});
  }
  std::sort(files.begin(), files.end());
  std::vector<int> firsts;
  for (const auto& [identity, channel] : files) firsts.push_back(channel);
  return firsts;
}

struct Outcome {
  int status = -1;
  bool scriptUsedUp = false;  // the run waited for a key the script did not have
  std::string screen, one, two;
  std::string ecodeRow, closingRow;  // rows 22 and 14 before the final scroll
  std::vector<std::int16_t> flags;
  std::map<HostCall, int> calls;
  std::size_t openAfter = 0;
};

// Edits that change every record they touch; in comparison mode channel 3 changes in both files and
// channel 35 lies beyond the end of file 2.
void Script(platform::VirtualFront& front, const Scenario& scenario) {
  front.Press(keys::Down, 1.5);
  if (scenario.compare) {
    front.Press(keys::Right);  // channel 2: file 1's name into file 2
    front.Press(keys::Down);
    front.Press(keys::Delete);  // channel 3, file 1
    front.Press(keys::Tab);
    front.Press(keys::Delete);  // channel 3, file 2
    front.Press(keys::End);
    for (int i = 0; i < 4; ++i) front.Press(keys::Up);
    front.Press(keys::Right);  // channel 35 into file 2, which has 30 records
  } else {
    front.Press(keys::Delete);  // channel 2
    front.Press(keys::Down);
    front.Press(keys::Down);
    front.Press(keys::Insert);
    front.Type("FRESH");
    front.Press(keys::Enter);  // channel 4
    front.Press(keys::End);
    front.Press(keys::Insert);
    front.Type("LAST");
    front.Press(keys::Enter);  // channel 39
  }
  if (scenario.save) {
    front.Press(keys::F10);
    front.Press(KeystrokeForCharacter('Y'));
  } else {
    front.Press(keys::Escape);
  }
}

// A whole run of the scenario on fresh copies of the two files in `dir`.
Outcome RunScenario(const Scenario& scenario, FaultyFileSystem& host, const TempDir& dir,
                    std::filesystem::file_time_type stamp) {
  const std::string one = dir.Write("ONE.NME", FileOne());
  const std::string two = dir.Write("TWO.NME", FileTwo());
  // One time stamp for every run, so that the screens of two runs compare.
  std::filesystem::last_write_time(one, stamp);
  std::filesystem::last_write_time(two, stamp);
  VirtualRun run({.host = &host});
  Script(run.Front(), scenario);
  Outcome out;
  try {
    out.status = run.Run(scenario.compare ? one + " " + two : one);
  } catch (const platform::ScriptExhausted&) {
    out.scriptUsedUp = true;
  }
  out.screen = run.Text();
  out.ecodeRow = run.Row(21);
  out.closingRow = run.Row(13);
  out.one = dir.Read("ONE.NME");
  out.two = dir.Read("TWO.NME");
  const run::ChangeFlagTable& flags = run.State().run.ChangeFlags;
  out.flags.assign(flags.begin(), flags.end());
  for (const HostCall kind : kKinds) out.calls[kind] = host.Calls(kind);
  out.openAfter = host.OpenDescriptors();
  return out;
}

std::string Label(const FaultCase& fault) {
  const char* error = fault.error == EIO           ? "EIO"
                      : fault.error == ENOSPC      ? (fault.shortFirst ? "short_then_ENOSPC" : "ENOSPC")
                      : fault.error == EACCES      ? "EACCES"
                      : fault.error == EINTR       ? "EINTR"
                      : fault.error == EWOULDBLOCK ? "EWOULDBLOCK"
                      : fault.error == ENOLCK      ? "ENOLCK"
                                                   : "short";
  return std::string(kScenarios[fault.scenario].name) + "_" + KindName(fault.kind) + std::to_string(fault.nth) + "_" +
         error + (fault.persistent ? "_onward" : "");
}

// The files with the first `k` writes of the update applied; a record beyond the end extends the file.
std::pair<std::string, std::string> Applied(const std::vector<RecordWrite>& writes, std::size_t k) {
  std::pair<std::string, std::string> files{FileOne(), FileTwo()};
  for (std::size_t i = 0; i < k; ++i) {
    std::string& bytes = writes[i].file == 1 ? files.first : files.second;
    const std::size_t at = static_cast<std::size_t>(writes[i].channel) * kRecord;
    if (bytes.size() < at + kRecord) bytes.resize(at + kRecord, '\0');
    bytes.replace(at, kRecord, writes[i].bytes);
  }
  return files;
}

// How many of the update's writes the files show, when they show a prefix of them and nothing else.
std::optional<std::size_t> WrittenPrefix(const std::vector<RecordWrite>& writes, const Outcome& out) {
  for (std::size_t k = 0; k <= writes.size(); ++k)
    if (Applied(writes, k) == std::pair{out.one, out.two}) return k;
  return std::nullopt;
}

// A clean run of the scenario, which must end as scripted.
void RunClean(const Scenario& scenario, const TempDir& dir, std::filesystem::file_time_type stamp, Outcome& clean) {
  FaultyFileSystem host;
  Prepare(scenario, host);
  clean = RunScenario(scenario, host, dir, stamp);
  ASSERT_FALSE(clean.scriptUsedUp) << "the clean run waited for a key the script did not have";
  ASSERT_EQ(clean.status, 0);
}

}  // namespace

std::string ScenarioName(int scenario) { return kScenarios[scenario].name; }

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.label; }

std::vector<FaultCase> FaultCases(int s) {
  std::vector<FaultCase> cases;
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    const HostCall kind = kKinds[k];
    for (int nth = 1; nth <= kScenarios[s].calls[k]; ++nth) {
      // Asking for room only fails for want of it; any other answer lets the write go ahead. A file
      // system that reserves nothing answers every time that it cannot.
      if (kind == HostCall::Reserve && !kScenarios[s].reservesRoom) continue;
      // Without room reservation only the writes meet a disk that is different; the other calls are tried
      // in the scenarios that reserve.
      if (!kScenarios[s].reservesRoom && kind != HostCall::Write) continue;
      if (kind == HostCall::Reserve) {
        for (const auto& [error, persistent] :
             {std::pair{ENOSPC, false}, std::pair{ENOSPC, true}, std::pair{EIO, false}, std::pair{EINTR, false}})
          cases.push_back({s, kind, nth, error, persistent, ""});
        continue;
      }
      // Another program holds the lock and lets go while the update waits, or keeps it; the lock fails; the
      // file system has no locks (which leaves the update as it was without them).
      if (kind == HostCall::Lock) {
        cases.push_back({s, kind, nth, EWOULDBLOCK, true, ""});
        for (const int error : {EWOULDBLOCK, EIO, ENOLCK, EINTR}) cases.push_back({s, kind, nth, error, false, ""});
        continue;
      }
      for (const int error : {EIO, ENOSPC, EACCES}) {
        cases.push_back({s, kind, nth, error, false, ""});
        cases.push_back({s, kind, nth, error, true, ""});
      }
      cases.push_back({s, kind, nth, EINTR, false, ""});
      if (kind == HostCall::Read || kind == HostCall::Write) cases.push_back({s, kind, nth, 0, false, ""});
      // A full disk that takes part of a record and then refuses the rest.
      if (kind == HostCall::Write && nth > LoadCalls(kScenarios[s], HostCall::Write))
        cases.push_back({s, kind, nth, ENOSPC, false, "", true});
    }
  }
  for (FaultCase& fault : cases) fault.label = Label(fault);
  return cases;
}

// The table of a scenario is what its clean run does: the calls it makes, and the changed halves that
// its update writes, each changing its record, and nothing else.
TEST_P(CleanRunTest, IsAsTheTableSays) {
  const Scenario& scenario = kScenarios[GetParam()];
  Outcome clean;
  ASSERT_NO_FATAL_FAILURE(RunClean(scenario, dir_, std::filesystem::file_time_type::clock::now(), clean));
  for (std::size_t k = 0; k < std::size(kKinds); ++k)
    EXPECT_EQ(clean.calls.at(kKinds[k]), scenario.calls[k])
        << KindName(kKinds[k]) << " calls: the faults tried are those of the table in kScenarios";
  std::vector<RecordWrite> changed;
  for (int channel = 1; scenario.save && channel < static_cast<int>(clean.flags.size()); ++channel) {
    for (const int file : {1, 2}) {
      if ((clean.flags[static_cast<std::size_t>(channel)] & file) == 0) continue;
      const std::string& bytes = file == 1 ? clean.one : clean.two;
      changed.push_back({file, channel, bytes.substr(static_cast<std::size_t>(channel) * kRecord, kRecord)});
    }
  }
  EXPECT_EQ(changed, scenario.writes);
  ASSERT_EQ(WrittenPrefix(scenario.writes, clean), scenario.writes.size());
  for (const RecordWrite& w : scenario.writes) {
    const std::string& original = w.file == 1 ? FileOne() : FileTwo();
    const std::size_t at = std::min(original.size(), static_cast<std::size_t>(w.channel) * kRecord);
    ASSERT_NE(original.substr(at, kRecord), w.bytes)
        << "every edit changes its record, so that old and new can be told apart";
  }
  ASSERT_EQ(clean.calls.at(HostCall::Write), static_cast<int>(scenario.writes.size()));
  ASSERT_EQ(clean.calls.at(HostCall::Read),
            LoadCalls(scenario, HostCall::Read) + static_cast<int>(ReadBackChannels(scenario).size()));
  ASSERT_EQ(clean.calls.at(HostCall::Lock), static_cast<int>(FirstChannelOfEachFile(scenario).size()));
}

// One fault in one run: it ends as the rules say and loses nothing.
static void CheckFault(const FaultCase& fault, const TempDir& dir) {
  const Scenario& scenario = kScenarios[fault.scenario];
  const HostCall kind = fault.kind;
  const int nth = fault.nth;
  const std::vector<RecordWrite>& writes = scenario.writes;
  const auto stamp = std::filesystem::file_time_type::clock::now();

  FaultyFileSystem host;
  Prepare(scenario, host);
  if (fault.shortFirst) {
    host.Short(kind, nth, 5);
    host.Fail(kind, nth + 1, fault.error);
  } else if (fault.error == 0) {
    host.Short(kind, nth, 5);
  } else {
    host.Fail(kind, nth, fault.error, fault.persistent);
  }
  const Outcome out = RunScenario(scenario, host, dir, stamp);
  EXPECT_FALSE(out.scriptUsedUp) << "the run waited for a key the script did not have";
  ASSERT_GE(out.calls.at(kind), nth) << "the fault was never reached";

  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.openAfter, 0u) << "a file stayed open";
  const auto prefix = WrittenPrefix(writes, out);
  ASSERT_TRUE(prefix) << "the files hold more than the records written before the failure";

  const bool harmless = fault.error == EINTR || fault.error == 0 ||
                        (kind == HostCall::Reserve && fault.error != ENOSPC) ||
                        (kind == HostCall::Lock && fault.error == ENOLCK) ||
                        (kind == HostCall::Lock && fault.error == EWOULDBLOCK && !fault.persistent);
  if (harmless) {
    Outcome clean;
    ASSERT_NO_FATAL_FAILURE(RunClean(scenario, dir, stamp, clean));
    EXPECT_TRUE(out.screen == clean.screen) << "the run did not end as the clean one:\n" << out.screen;
    EXPECT_EQ(*prefix, writes.size());
    return;
  }
  std::string line = "ECode error:" + control::NumberText(CodeFor(kind, fault.error)) + ", Element:";
  const int loadReads = LoadCalls(scenario, HostCall::Read);
  const bool readingBack = kind == HostCall::Read && nth > loadReads;
  const bool writing = kind == HostCall::Write || kind == HostCall::Reserve;
  const auto failing = static_cast<std::size_t>(nth - 1);
  if (writing)  // the channel being written
    line += control::NumberText(writes[failing].channel);
  if (readingBack)  // the first channel to be written to the file read back
    line += control::NumberText(ReadBackChannels(scenario)[static_cast<std::size_t>(nth - loadReads - 1)]);
  if (kind == HostCall::Lock)  // the first channel to be written to the file
    line += control::NumberText(FirstChannelOfEachFileLocked(scenario, dir)[failing]);
  EXPECT_NE(out.ecodeRow.find(line), std::string::npos) << "row 22 holds: " << out.ecodeRow << "\nnot: " << line;
  EXPECT_EQ(out.closingRow.find("Files have been updated."), std::string::npos);

  const bool whileLoading = kind == HostCall::Open || (kind == HostCall::Read && !readingBack) ||
                            (kind == HostCall::Seek && nth <= LoadCalls(scenario, HostCall::Seek));
  std::optional<std::size_t> written;
  if (whileLoading || readingBack || kind == HostCall::Lock) written = 0;
  if (writing) written = failing;
  if (kind == HostCall::Sync || kind == HostCall::Close) written = writes.size();
  if (written) {
    EXPECT_EQ(*prefix, *written) << "records written, of " << writes.size();
  }
}

TEST_P(FaultInjectionTest, EveryFaultOfTheCallEndsAsTheRulesSayAndLosesNothing) {
  const auto [scenario, kind] = GetParam();
  int tried = 0;
  for (const FaultCase& fault : FaultCases(scenario)) {
    if (fault.kind != kind) continue;
    SCOPED_TRACE(fault.label);
    CheckFault(fault, dir_);
    ++tried;
  }
  EXPECT_GT(tried, 0) << "no fault of this call is tried";
}

std::vector<std::pair<int, HostCall>> CallsOfScenario(int scenario) {
  std::vector<std::pair<int, HostCall>> calls;
  for (const FaultCase& fault : FaultCases(scenario))
    if (calls.empty() || calls.back().second != fault.kind) calls.emplace_back(scenario, fault.kind);
  return calls;
}

std::string CallName(const std::pair<int, HostCall>& call) {
  return ScenarioName(call.first) + "_" + KindName(call.second);
}

}  // namespace tolvex::testing::faults
