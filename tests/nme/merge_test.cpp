// nme merge FILE BASE OTHER: what changed from BASE to OTHER carried into FILE record by record, every byte
// taking part; a record that both changed differently keeps FILE's and is named, with status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nme_fixture.h"
#include "support/pipe_feed.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

// Records of these names, one after another.
std::string Records(const std::vector<std::string>& names) {
  std::string bytes;
  // Record pads or cuts a name to exactly 11 bytes, so the record of channel k begins at byte k *
  // 11. The offsets and cut lengths in these tests all rest on that.
  for (const std::string& name : names) bytes += Record(name);
  return bytes;
}

// A file of 6,147 records, channels 6145 and 6146 named as given.
std::string Long(const std::string& far) {
  std::string bytes = Records({"ZERO", "GENERAL"});
  // Zero bytes fill up channels 2 to 6144, which makes 6145 records. The two appended next
  // therefore land on channels 6145 and 6146, just beyond the last channel that the editor loads.
  bytes.resize(6145 * 11, '\0');
  return bytes + Record("BEYOND") + Record(far);
}

// Six records, channels 0 to 5, 66 bytes. A cut at 44 bytes leaves channels 0 to 3, one at 33
// leaves 0 to 2, and one at 60 leaves five records and a piece of 5 bytes.
const std::string kBase = Records({"ZERO", "GENERAL", "NEWS", "MUSIC", "SPORTS", "LATE"});

// Takes the bytes by value and returns the changed copy, so calls nest to change several channels
// and kBase itself stays as it is. The replacement must be 11 bytes long, or the records after it
// would shift.
std::string With(std::string bytes, std::size_t record, const std::string& with) {
  // A file too short for the record grows first, with zero bytes as unassigned records between.
  // Channel 7 put into 66 bytes gives 88, with channel 6 empty.
  if (bytes.size() < (record + 1) * 11) bytes.resize((record + 1) * 11, '\0');
  bytes.replace(record * 11, 11, with);
  return bytes;
}

// The three sides come as the finished text, quotes included, because a side may also read "no
// record" or "a piece of 2 bytes", which stand without quotes.
std::string Conflict(int channel, const std::string& here, const std::string& other, const std::string& base) {
  return "nme: channel " + std::to_string(channel) + ": changed on both sides: " + here + " here, " + other +
         " in the other, " + base + " in the base\n";
}
// The count is fixed at one, so a case that uses this line must have exactly one channel in
// conflict.
const std::string kOneConflict =
    "nme: 1 conflict: its channel keeps the record it has here (--ours or --theirs settles them)\n";

TEST_F(NmeTest, MergeCarriesTheOtherSidesChangesRecordByRecord) {
  const std::string jazz = Record("JAZZ"), blues = Record("BLUES");
  // Where the three names look alike, the expected message adds the hexadecimal of the whole
  // record. Names with bytes after their end are built with an explicit length, since a plain
  // literal would stop at the first zero byte.
  const struct {
    const char* what;
    std::string file, base, other;
    // What FILE must hold after the run, to the byte. When OTHER is cut to 33 bytes but FILE
    // changed channel 5, that channel is in conflict and stays, so FILE keeps its 66 bytes.
    // Channels 3 and 4, which only OTHER took away, become zero bytes instead of being cut off.
    std::string merged;
    int status;
    std::string err;
  } cases[] = {
      {"the same in all three", kBase, kBase, kBase, kBase, 0, ""},
      {"changed only here", With(kBase, 3, jazz), kBase, kBase, With(kBase, 3, jazz), 0, ""},
      {"changed only in the other", kBase, kBase, With(kBase, 3, jazz), With(kBase, 3, jazz), 0, ""},
      {"changed in both alike", With(kBase, 3, jazz), kBase, With(kBase, 3, jazz), With(kBase, 3, jazz), 0, ""},
      {"different channels in each", With(kBase, 3, jazz), kBase, With(kBase, 5, blues),
       With(With(kBase, 3, jazz), 5, blues), 0, ""},
      {"changed in both differently", With(With(kBase, 3, jazz), 1, blues), kBase,
       With(With(kBase, 3, blues), 4, Record("")), With(With(With(kBase, 3, jazz), 1, blues), 4, Record("")), 1,
       Conflict(3, "\"JAZZ\"", "\"BLUES\"", "\"MUSIC\"") + kOneConflict},
      {"a record cleared in the other", kBase, kBase, With(kBase, 2, Record("")), With(kBase, 2, Record("")), 0, ""},
      {"channel 0 too", kBase, kBase, With(kBase, 0, Record("NULL")), With(kBase, 0, Record("NULL")), 0, ""},
      {"bytes after the name, which only the hexadecimal tells apart",
       With(kBase, 2, std::string("NEWS\0A", 6) + std::string(5, '\0')), kBase,
       With(kBase, 2, std::string("NEWS\0B", 6) + std::string(5, '\0')),
       With(kBase, 2, std::string("NEWS\0A", 6) + std::string(5, '\0')), 1,
       Conflict(2, "\"NEWS\" (4e45575300410000000000)", "\"NEWS\" (4e45575300420000000000)",
                "\"NEWS\" (4e45575300000000000000)") +
           kOneConflict},
      {"beyond channel 6144", Long("FAR"), Long("FAR"), Long("FARTHER"), Long("FARTHER"), 0, ""},
      {"beyond channel 6144, both ways", Long("HERE"), Long("FAR"), Long("THERE"), Long("HERE"), 1,
       Conflict(6146, "\"HERE\"", "\"THERE\"", "\"FAR\"") + kOneConflict},
      {"a piece at the end changed in the other", kBase + "ABC", kBase + "ABC", kBase + "ABD", kBase + "ABD", 0, ""},
      {"a piece that only the other has", kBase, kBase, kBase + "XY", kBase + "XY", 0, ""},
      {"a piece here, a record there", kBase + "AB", kBase, kBase + jazz, kBase + "AB", 1,
       Conflict(6, "a piece of 2 bytes", "\"JAZZ\"", "no record") + kOneConflict},
      {"the other longer than this file", kBase, kBase, kBase + jazz + blues, kBase + jazz + blues, 0, ""},
      {"this file shorter than its base", kBase.substr(0, 44), kBase, kBase, kBase.substr(0, 44), 0, ""},
      {"this file shorter, the other changed what it cut", kBase.substr(0, 44), kBase, With(kBase, 5, jazz),
       kBase.substr(0, 44), 1, Conflict(5, "no record", "\"JAZZ\"", "\"LATE\"") + kOneConflict},
      {"the other shorter: this file is cut", With(kBase, 1, jazz), kBase, kBase.substr(0, 33),
       With(kBase, 1, jazz).substr(0, 33), 0, ""},
      {"the other shorter, this file changed the end: the records between are unassigned", With(kBase, 5, jazz), kBase,
       kBase.substr(0, 33), With(With(With(kBase, 5, jazz), 3, Record("")), 4, Record("")), 1,
       Conflict(5, "\"JAZZ\"", "no record", "\"LATE\"") + kOneConflict},
      {"the other cut into a piece", kBase, kBase, kBase.substr(0, 60), kBase.substr(0, 60), 0, ""},
      {"added on both sides alike, from no base", kBase, "", kBase, kBase, 0, ""},
      {"added on both sides, from no base", With(kBase, 2, jazz), "", kBase, With(kBase, 2, jazz), 1,
       Conflict(2, "\"JAZZ\"", "\"NEWS\"", "no record") + kOneConflict},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("CHANNELS.NME", c.file);
    Put("BASE.NME", c.base);
    Put("OTHER.NME", c.other);
    // Taken after the three files are put in place, so that the difference below counts the writes
    // of this run alone.
    const int writes = host.Calls(HostCall::Write);
    const NmeRun run = Run({"merge", "CHANNELS.NME", "BASE.NME", "OTHER.NME"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Bytes("CHANNELS.NME"), c.merged);
    // Only the records that change are written, each in one write.
    std::size_t changed = 0;
    // The start is clamped to the old size because substr throws beyond the end. With two records
    // added to 66 bytes, channel 6 starts at 66 and channel 7 would at 77; both compare with an
    // empty string and count as changed. Records cut off are not counted, so a merge that only
    // cuts at a record's boundary is allowed no write.
    for (std::size_t k = 0; k * 11 < c.merged.size(); ++k)
      if (c.merged.substr(k * 11, 11) != c.file.substr(std::min(k * 11, c.file.size()), 11)) ++changed;
    EXPECT_LE(host.Calls(HostCall::Write) - writes, static_cast<int>(changed));
    // The same merge again changes nothing: what is merged stays merged.
    if (c.status == 0) {
      // FILE now holds OTHER's changes, so this run meets them as changes made alike on both
      // sides. Cases with a conflict are left out, because their record still differs from both
      // BASE and OTHER.
      EXPECT_EQ(Run({"merge", "CHANNELS.NME", "BASE.NME", "OTHER.NME"}).status, 0);
      EXPECT_EQ(Bytes("CHANNELS.NME"), c.merged);
    }
  }
}

TEST_F(NmeTest, MergeSettlesConflictsAsAskedAndShowsWhatItWouldWrite) {
  // Against the base, channel 1 is changed only here, channel 5 only in the other, and channel 3
  // on both sides. HERE must thus survive under every option, and only channel 3 depends on which
  // is given.
  const std::string file = With(With(kBase, 3, Record("JAZZ")), 1, Record("HERE"));
  const std::string other = With(With(kBase, 3, Record("BLUES")), 5, Record("THERE"));
  Put("BASE.NME", kBase);
  Put("OTHER.NME", other);
  const struct {
    std::string option;
    int status;
    // The dry run lists channel, present name and new name. Channel 3 is missing from that list
    // because a conflict left unsettled writes nothing there; it shows in err and in the status
    // instead.
    std::string out, err;
    std::string merged;
  } cases[] = {
      {"--dry-run", 1, "5\tLATE\tTHERE\n", Conflict(3, "\"JAZZ\"", "\"BLUES\"", "\"MUSIC\"") + kOneConflict, file},
      {"--ours", 0, "", "", With(file, 5, Record("THERE"))},
      {"--theirs", 0, "", "", With(With(file, 5, Record("THERE")), 3, Record("BLUES"))},
  };
  for (const auto& c : cases) {
    // Put back for each option, since --ours and --theirs write the file.
    Put("CHANNELS.NME", file);
    const NmeRun run = Run({"merge", c.option, "CHANNELS.NME", "BASE.NME", "OTHER.NME"});
    EXPECT_EQ(run.status, c.status) << c.option;
    EXPECT_EQ(run.out, c.out) << c.option;
    EXPECT_EQ(run.err, c.err) << c.option;
    EXPECT_EQ(Bytes("CHANNELS.NME"), c.merged) << c.option;
  }
  EXPECT_EQ(Run({"merge", "--ours", "--theirs", "CHANNELS.NME", "BASE.NME", "OTHER.NME"}).err,
            "nme: merge takes either --ours or --theirs, not both\n");
  // A cut is told in a dry run too.
  Put("CHANNELS.NME", kBase);
  // 22 bytes are channels 0 and 1. FILE equals BASE here, so the cut conflicts with nothing and
  // the status is 0.
  Put("OTHER.NME", kBase.substr(0, 22));
  const NmeRun cut = Run({"merge", "-n", "CHANNELS.NME", "BASE.NME", "OTHER.NME"});
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.err, "nme: CHANNELS.NME: would be cut to 22 bytes\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), kBase);
}

// The write is nme's one write path: the backup first, and nothing over what another program wrote since
// the file was read; and an empty OTHER is no list of records all taken away.
TEST_F(NmeTest, MergeWritesAsEveryWriterDoes) {
  Put("CHANNELS.NME", kBase);
  Put("BASE.NME", kBase);
  Put("OTHER.NME", With(kBase, 2, Record("JAZZ")));
  EXPECT_EQ(Run({"merge", "--backup=numbered", "CHANNELS.NME", "BASE.NME", "OTHER.NME"}).status, 0);
  EXPECT_EQ(Bytes("CHANNELS.NME.BAK.1"), kBase);
  EXPECT_EQ(Bytes("CHANNELS.NME"), With(kBase, 2, Record("JAZZ")));

  // Another program appends to the file after it was read (the base's open comes after the file's read): the
  // end that the merge would cut off is no longer as read, so nothing is written.
  Put("CHANNELS.NME", kBase);
  Put("OTHER.NME", kBase.substr(0, 44));
  int opens = 0;
  // WatchedHost clears afterOpen before it calls it, so a hook runs for one open only. This one
  // sets itself again at the first open, and at the second it changes the file and stays unset. It
  // captures by reference, so the variables must outlive the run.
  std::function<void()> appendOnSecondOpen = [&] {
    if (++opens == 2) {
      std::string grown = kBase + Record("NEWER");
      Put("CHANNELS.NME", grown);
    } else {
      watched.afterOpen = appendOnSecondOpen;
    }
  };
  watched.afterOpen = appendOnSecondOpen;
  const NmeRun changed = Run({"merge", "CHANNELS.NME", "BASE.NME", "OTHER.NME"});
  // Status 2 means that the merge was not done, while 1 means that it was done with conflicts
  // left.
  EXPECT_EQ(changed.status, 2);
  EXPECT_EQ(changed.err,
            "nme: CHANNELS.NME: another program changed it after nme read it: its end, which was to be cut off, is no "
            "longer as it was; nothing was written\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), kBase + Record("NEWER"));

  Put("CHANNELS.NME", kBase);
  // An empty BASE is accepted, as the cases from no base show; only an empty OTHER is refused.
  Put("OTHER.NME", "");
  const NmeRun empty = Run({"merge", "CHANNELS.NME", "BASE.NME", "OTHER.NME"});
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err,
            "nme: OTHER.NME: holds nothing, which would take every record out of CHANNELS.NME; nothing was written\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), kBase);

  // OTHER from standard input, as a pipe gives it.
  PipeFeed feed(With(kBase, 4, Record("PIPED")), 5);
  // Run hands this descriptor to nme as standard input. The feed gives 5 bytes at a time, so the
  // 11-byte records arrive in pieces that have to be joined.
  input = feed.Fd();
  EXPECT_EQ(Run({"merge", "CHANNELS.NME", "BASE.NME", "-"}).status, 0);
  EXPECT_EQ(Bytes("CHANNELS.NME"), With(kBase, 4, Record("PIPED")));
  // FILE is also where the result goes, so standard input cannot take its place.
  EXPECT_EQ(Run({"merge", "-", "BASE.NME", "OTHER.NME"}).status, 2);
}

}  // namespace
}  // namespace tolvex::testing
