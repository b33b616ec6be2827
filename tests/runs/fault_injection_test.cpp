// Faults injected through the host's file calls, in whole runs: for each kind of call (open, read, write,
// seek, fsync, close) and every n that a clean run reaches, the n-th call fails with EIO, ENOSPC or
// EACCES (once, or from then on), is interrupted (EINTR) or moves fewer bytes than asked. In single-file
// and comparison mode, for a run that edits and saves and one that edits and aborts:
// - an interrupted call is retried and a short count completed: the run ends exactly as the clean one;
// - an error ends the run on the ECode error line with the code the PC reports for it, status 0;
// - the files hold the records that the update wrote before the failure and nothing else: a failure
//   while loading leaves them byte-identical, a failed write leaves exactly the records written before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "control/fatal_screens.h"
#include "support/faulty_file_system.h"
#include "support/run_fixture.h"

namespace tolvex::testing {
namespace {

namespace keys = platform::keys;
using platform::KeystrokeForCharacter;

constexpr std::size_t kRecord = 11;

// File 1: 40 records and 4 bytes that are no record; file 2: 30 records and 3 such bytes, shorter than
// file 1, so that a copy into channel 35 makes it grow.
std::string FileOne() {
  std::vector<std::string> names(40);
  for (const auto& [channel, name] : std::map<int, std::string>{
           {1, "GENERAL"}, {2, "SYSOPS"}, {3, "NEWS"}, {4, "ECHOS"}, {35, "FILE1CH35"}, {39, "OLD39"}})
    names[static_cast<std::size_t>(channel)] = name;
  return ChannelFile(40, names) + "\x01\x02\x03\x04";
}
std::string FileTwo() {
  return ChannelFile(30, {"", "GENERAL", "TALK", "NEWS2"}) + "\xFA\xFB\xFC";
}

struct Scenario {
  const char* name;
  bool compare;
  bool save;  // F10 and Y; otherwise ESC
};

struct Fault {
  HostCall kind;
  int nth;
  int error;  // 0: a short count
  bool persistent;
};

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
  }
  return "?";
}

std::string Describe(const Scenario& scenario, const Fault& fault) {
  const char* error = fault.error == EIO      ? "EIO"
                      : fault.error == ENOSPC ? "ENOSPC"
                      : fault.error == EACCES ? "EACCES"
                      : fault.error == EINTR  ? "EINTR"
                                              : "short count";
  return std::string(scenario.name) + ": " + KindName(fault.kind) + " #" + std::to_string(fault.nth) + " " +
         error + (fault.persistent ? " from then on" : "");
}

// The ECode that the PC reports for a host error: a refusal for access and space, a device error (the
// critical-error handler's number) for an I/O failure.
std::int16_t CodeFor(HostCall kind, int error) {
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

constexpr HostCall kKinds[] = {HostCall::Open, HostCall::Seek, HostCall::Read,
                               HostCall::Write, HostCall::Sync, HostCall::Close, HostCall::Reserve};

struct Outcome {
  int status = -1;
  std::string screen, one, two;
  std::string ecodeRow, closingRow;  // rows 22 and 14 before the final scroll
  std::vector<std::int16_t> flags;
  std::map<HostCall, int> calls;
  std::size_t openAfter = 0;
};

// One record the update writes, in the order it writes them.
struct RecordWrite {
  int file;
  int channel;
  std::string bytes;  // as the clean run wrote them
};

class FaultInjectionTest : public RunFixture {
 protected:
  Outcome RunWith(const Scenario& scenario, FaultyFileSystem& host) {
    const std::string one = dir_.Write("ONE.NME", FileOne());
    const std::string two = dir_.Write("TWO.NME", FileTwo());
    // One time stamp for every case, so that the screens of two runs compare.
    std::filesystem::last_write_time(one, stamp_);
    std::filesystem::last_write_time(two, stamp_);
    VirtualRun run({.host = &host});
    Script(run.Front(), scenario);
    Outcome out;
    try {
      out.status = run.Run(scenario.compare ? one + " " + two : one);
    } catch (const platform::ScriptExhausted&) {
      ADD_FAILURE() << "the run waited for a key the script did not have";
    }
    out.screen = run.Text();
    out.ecodeRow = run.Row(21);
    out.closingRow = run.Row(13);
    out.one = dir_.Read("ONE.NME");
    out.two = dir_.Read("TWO.NME");
    out.flags = run.Program().State().ChangeFlags;
    for (const HostCall kind : kKinds) out.calls[kind] = host.Calls(kind);
    out.openAfter = run.Pc().Files().OpenCount();
    return out;
  }

  // Edits that change every record they touch; in comparison mode channel 3 changes in both files and
  // channel 35 lies beyond the end of file 2.
  static void Script(platform::VirtualFront& front, const Scenario& scenario) {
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

  // The files with the first `k` writes of the update applied; a record beyond the end extends the file.
  static std::pair<std::string, std::string> Applied(const std::vector<RecordWrite>& writes, std::size_t k) {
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
  static std::optional<std::size_t> WrittenPrefix(const std::vector<RecordWrite>& writes, const Outcome& out) {
    for (std::size_t k = 0; k <= writes.size(); ++k)
      if (Applied(writes, k) == std::pair{out.one, out.two}) return k;
    return std::nullopt;
  }

  const std::filesystem::file_time_type stamp_ = std::filesystem::file_time_type::clock::now();
};

TEST_F(FaultInjectionTest, EveryFaultEndsAsTheRulesSayAndLosesNothing) {
  static constexpr Scenario kScenarios[] = {
      {"single-file, save", false, true},
      {"single-file, abort", false, false},
      {"comparison, save", true, true},
      {"comparison, abort", true, false},
  };
  int injected = 0;
  for (const Scenario& scenario : kScenarios) {
    FaultyFileSystem cleanHost;
    const Outcome clean = RunWith(scenario, cleanHost);
    ASSERT_EQ(clean.status, 0) << scenario.name;
    // The seeks and reads of the load: those of the aborting run, whose load is the same.
    FaultyFileSystem abortHost;
    const Outcome aborting = RunWith({scenario.name, scenario.compare, false}, abortHost);
    const int loadSeeks = aborting.calls.at(HostCall::Seek), loadReads = aborting.calls.at(HostCall::Read);

    std::vector<RecordWrite> writes;
    for (int channel = 1; scenario.save && channel < static_cast<int>(clean.flags.size()); ++channel) {
      for (const int file : {1, 2}) {
        if ((clean.flags[static_cast<std::size_t>(channel)] & file) == 0) continue;
        const std::string& bytes = file == 1 ? clean.one : clean.two;
        writes.push_back({file, channel, bytes.substr(static_cast<std::size_t>(channel) * kRecord, kRecord)});
      }
    }
    ASSERT_EQ(writes.size(), scenario.save ? (scenario.compare ? 4u : 3u) : 0u) << scenario.name;
    ASSERT_EQ(WrittenPrefix(writes, clean), writes.size()) << scenario.name << ": the clean run";
    for (const RecordWrite& w : writes) {
      const std::string& original = w.file == 1 ? FileOne() : FileTwo();
      const std::size_t at = std::min(original.size(), static_cast<std::size_t>(w.channel) * kRecord);
      ASSERT_NE(original.substr(at, kRecord), w.bytes)
          << "every edit changes its record, so that old and new can be told apart";
    }
    ASSERT_EQ(clean.calls.at(HostCall::Write), static_cast<int>(writes.size()));
    // Before a record replaces one in place, the update reads the old one, to put it back should the write
    // fail: the reads after the load's belong to those writes, in order.
    std::vector<std::size_t> readBefore;
    for (std::size_t i = 0; i < writes.size(); ++i) {
      const std::string& original = writes[i].file == 1 ? FileOne() : FileTwo();
      if (static_cast<std::size_t>(writes[i].channel) * kRecord < original.size()) readBefore.push_back(i);
    }
    ASSERT_EQ(clean.calls.at(HostCall::Read), loadReads + static_cast<int>(readBefore.size()));

    for (const HostCall kind : kKinds) {
      for (int nth = 1; nth <= clean.calls.at(kind); ++nth) {
        std::vector<Fault> faults;
        for (const int error : {EIO, ENOSPC, EACCES}) {
          faults.push_back({kind, nth, error, false});
          faults.push_back({kind, nth, error, true});
        }
        faults.push_back({kind, nth, EINTR, false});
        if (kind == HostCall::Read || kind == HostCall::Write) faults.push_back({kind, nth, 0, false});
        // Asking for room only fails for want of it; any other answer lets the write go ahead.
        if (kind == HostCall::Reserve) faults = {{kind, nth, ENOSPC, false}, {kind, nth, ENOSPC, true},
                                                 {kind, nth, EIO, false}, {kind, nth, EINTR, false}};

        for (const Fault& fault : faults) {
          SCOPED_TRACE(Describe(scenario, fault));
          FaultyFileSystem host;
          if (fault.error == 0)
            host.Short(kind, nth, 5);
          else
            host.Fail(kind, nth, fault.error, fault.persistent);
          const Outcome out = RunWith(scenario, host);
          ASSERT_GE(out.calls.at(kind), nth) << "the fault was never reached";
          ++injected;

          EXPECT_EQ(out.status, 0);
          EXPECT_EQ(out.openAfter, 0u) << "a file stayed open";
          const auto prefix = WrittenPrefix(writes, out);
          ASSERT_TRUE(prefix) << "the files hold more than the records written before the failure";

          const bool harmless = fault.error == EINTR || fault.error == 0 ||
                                (kind == HostCall::Reserve && fault.error != ENOSPC);
          if (harmless) {
            EXPECT_TRUE(out.screen == clean.screen) << "the run did not end as the clean one:\n" << out.screen;
            EXPECT_EQ(*prefix, writes.size());
            continue;
          }
          std::string line = "ECode error:" + control::NumberText(CodeFor(kind, fault.error)) + ", Element:";
          const bool readingOld = kind == HostCall::Read && nth > loadReads;
          const bool writing = kind == HostCall::Write || kind == HostCall::Reserve || readingOld;
          const std::size_t failing =
              readingOld ? readBefore[static_cast<std::size_t>(nth - loadReads - 1)] : static_cast<std::size_t>(nth - 1);
          if (writing)  // the channel being written
            line += control::NumberText(writes[failing].channel);
          EXPECT_NE(out.ecodeRow.find(line), std::string::npos) << "row 22 holds: " << out.ecodeRow;
          EXPECT_EQ(out.closingRow.find("Files have been updated."), std::string::npos);

          const bool whileLoading = kind == HostCall::Open || (kind == HostCall::Read && !readingOld) ||
                                    (kind == HostCall::Seek && nth <= loadSeeks);
          std::optional<std::size_t> written;
          if (whileLoading) written = 0;
          if (writing) written = failing;
          if (kind == HostCall::Sync || kind == HostCall::Close) written = writes.size();
          if (written) {
            EXPECT_EQ(*prefix, *written) << "records written, of " << writes.size();
          }
        }
      }
    }
  }
  std::printf("faults injected: %d\n", injected);
}

}  // namespace
}  // namespace tolvex::testing
