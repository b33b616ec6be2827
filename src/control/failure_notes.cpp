/*
 * Builds the notes that say, once the screen is gone, why a run failed and what that did to the
 * files. FileFailureNote and StoreFailureNote take the code from run.ECode and the stage, file and
 * channel from table.Operation(), so both must still describe the failure when they are called.
 * The stage picks the wording, NoteName gives the file's name, and the consequence follows from
 * the table's counts of written records or from the run's change flags. Nothing here alters the
 * run or the table.
 */
#include "control/failure_notes.h"

#include <algorithm>
#include <cstddef>

#include "channels/channel_record.h"
#include "channels/file_services.h"
#include "control/code_words.h"
#include "platform/host/lock_wait.h"

namespace tolvex::control {
namespace {

using Stage = channels::TableOperation::Stage;

// Used where the failure came before the first write, and by WritingConsequence when no record had
// gone out yet.
constexpr const char* kNothingChanged = "no file was changed";

std::string Number(std::int32_t number) { return std::to_string(number); }

// Flags are indexed by channel from 1, so element 0 is skipped. An empty array has no element to
// step over, and begin() + 1 would lie past its end.
bool AnyChange(const run::RunState& run) {
  return std::any_of(run.ChangeFlags.begin() + (run.ChangeFlags.empty() ? 0 : 1), run.ChangeFlags.end(),
                     [](std::int16_t flags) { return flags != 0; });
}

// The update writes channel by channel in ascending order, file 1's record before file 2's, and a record
// that fails is left as it was: everything before the failing record is written, nothing after it.
std::string WritingConsequence(const run::RunState& run, const channels::ChannelTable& table, int file,
                               std::int32_t channel) {
  // When file 2's record fails, the same channel may already be changed in file 1, and the note
  // has to say so.
  const bool fileOneDone = file == 2 && table.Writes(1, channel);
  // Counts the records written for earlier channels. With 3 written to file 1 and 2 to file 2, a
  // failure in file 2 on a channel already written to file 1 gives 3 + 2 - 1 = 4; with 1 and 0 it
  // gives 0, which picks the "only" sentence.
  const int before = table.RecordsWritten(1) + table.RecordsWritten(2) - (fileOneDone ? 1 : 0);
  const std::string c = Number(channel);
  if (fileOneDone) {
    const std::string one = NoteName(run, 1) + "'s channel " + c;
    const std::string two = NoteName(run, 2) + "'s channel " + c;
    if (before <= 0) return "only " + one + " was written; " + two + " and the changes after it were not";
    return "the changes before channel " + c + " and " + one + " were written; " + two +
           " and the changes after it were not";
  }
  if (before <= 0) return kNothingChanged;
  return "the changes before channel " + c + " were written; channel " + c + " and the changes after it were not";
}

// Looks at this file's own count, since a comparison run may have written to the other file alone.
// Written records get a guarded wording because a failed flush leaves open whether they are on the
// disk.
std::string ClosingConsequence(const channels::ChannelTable& table, int file) {
  if (table.RecordsWritten(file) == 0) return "no change was written to it";
  return "its changes were written, but the system could not confirm that they reached the disk";
}

// Editing comes before the update, so changes exist only in memory and go with the run; with no
// flag set there is nothing to lose.
std::string EditingConsequence(const run::RunState& run) {
  return AnyChange(run) ? "nothing was written, so the changes made in the editor are lost" : kNothingChanged;
}

// A failed read with code 11 gives "CHAN.NME cannot be read: the disk failed to read (an
// input/output error) (code 11, read fault); no file was changed".
std::string Sentence(const std::string& what, const std::string& words, const std::string& label,
                     const std::string& consequence) {
  return what + ": " + words + " (" + label + "); " + consequence;
}

// The channels another program changed in one file, a few of them by name.
std::string ChangesIn(const channels::ChannelTable& table, int file) {
  // ChangedByAnotherNote takes an empty result to mean that this file was not changed, so the
  // other file's changes must be left out here.
  channels::ChangedRecordWords words;
  for (const channels::ChangedByAnother& change : table.ChangesByAnother())
    if (change.file == file) words.Add(change.channel, change.now.value_or(""));
  return words.Words();
}

std::string ChangedByAnotherNote(const run::RunState& run, const channels::ChannelTable& table,
                                 const std::string& label) {
  const std::string one = ChangesIn(table, 1), two = ChangesIn(table, 2);
  const std::string nothing = run.CompareMode ? "nothing was written to either file" : "nothing was written";
  std::string what;
  if (!one.empty() && !two.empty()) {
    what = NoteName(run, 1) + " and " + NoteName(run, 2) +
           " were changed by another program while they were open: " + NoteName(run, 1) + "'s " + one + "; " +
           NoteName(run, 2) + "'s " + two;
  } else {
    // The caller comes here only with at least one change listed, so when file 1 has none the
    // changes are file 2's.
    const int file = one.empty() ? 2 : 1;
    what = NoteName(run, file) + " was changed by another program while it was open: " + (one.empty() ? two : one);
  }
  return what + " (" + label + "); " + nothing;
}

// After the last write, a name that leads elsewhere: the records went to the file it named before.
std::string RecheckNote(const run::RunState& run, const channels::ChannelTable& table, int file,
                        const std::string& label) {
  // Records have been written by this stage, so the note must not end with the claim that no file
  // was changed.
  std::string note = NoteName(run, file) + " " + std::string(channels::kReplacedWhileWrittenWords) + " (" + label + ")";
  const int other = file == 1 ? 2 : 1;
  if (run.CompareMode && table.RecordsWritten(other) > 0)
    note += "; the changes to " + NoteName(run, other) + " were written";
  return note;
}

}  // namespace

std::string NoteName(const run::RunState& run, int file) {
  // A number other than 1 is taken as file 2.
  const std::string& display = file == 1 ? run.DisplayName1 : run.DisplayName2;
  const std::string& other = file == 1 ? run.DisplayName2 : run.DisplayName1;
  const std::string& given = file == 1 ? run.FileName1 : run.FileName2;
  const std::string& typed = file == 1 ? run.typedName1 : run.typedName2;
  // Two files shown under one name are told apart by their whole names, when those differ; and by the
  // names as typed where only their case does (chan.nme and CHAN.NME).
  if (display.empty()) return given;
  // A\CHAN.NME and B\CHAN.NME both show as CHAN.NME, so each gets its whole name. This test must
  // come before the next one: past it, files with equal display names also have equal upper-cased
  // names, so typed names that differ can do so only in case.
  if (run.CompareMode && display == other && run.FileName1 != run.FileName2) return given;
  if (run.CompareMode && display == other && run.typedName1 != run.typedName2) return typed;
  return display;
}

std::string FileFailureNote(const run::RunState& run, const channels::ChannelTable& table) {
  const channels::TableOperation& op = table.Operation();
  const std::string name = NoteName(run, op.file);
  const std::string words = WordsOf(CodeSource::FileServices, run.ECode);
  const std::string label = CodeLabel(CodeSource::FileServices, run.ECode);
  switch (op.stage) {
    case Stage::Opening:
      return Sentence(name + " cannot be opened for reading and writing", words, label, kNothingChanged);
    case Stage::Reading: return Sentence(name + " cannot be read", words, label, kNothingChanged);
    case Stage::Locking:
      // Not free in time says all that is known: several programs may have held it in turn.
      if (run.ECode == channels::DosErrorCode(platform::dos_error::LockViolation)) {
        // With no wait there is no length of time to give, so the note names the variable that
        // turned waiting off.
        const std::string when =
            table.LockWait() > 0 ? " within " + platform::SecondsWords(table.LockWait())
                                 : ", and " + std::string(platform::kLockWaitVariable) + "=0 says not to wait for it";
        return name + "'s lock was not free" + when + " (" + label + "); " + kNothingChanged;
      }
      return Sentence(name + " cannot be locked for the update", words, label, kNothingChanged);
    // The sentence tells the cause itself, so the code's general words are left out and only its
    // label is kept.
    case Stage::Checking:
      return name + " was replaced or deleted by another program while it was open, so the changes to it were " +
             "not written (" + label + "); " + kNothingChanged;
    case Stage::Comparing:
      // Listed changes mean the records were read back and found different. With an empty list the
      // reading back itself failed, and the code's words explain it.
      if (!table.ChangesByAnother().empty()) return ChangedByAnotherNote(run, table, label);
      return Sentence(name + " cannot be read back before the update", words, label, kNothingChanged);
    case Stage::Rechecking: return RecheckNote(run, table, op.file, label);
    case Stage::Writing:
      return Sentence(name + " cannot be written at channel " + Number(op.channel), words, label,
                      WritingConsequence(run, table, op.file, op.channel));
    case Stage::Closing:
      return Sentence(name + " cannot be flushed to the disk and closed", words, label,
                      ClosingConsequence(table, op.file));
    default: return Sentence(name, words, label, kNothingChanged);
  }
}

// The code must be looked up as the record store's: 8 is "no such element" there but "sector not
// found" among the file services.
std::string StoreFailureNote(const run::RunState& run, const channels::ChannelTable& table) {
  const channels::TableOperation& op = table.Operation();
  const std::string words = WordsOf(CodeSource::RecordStore, run.ECode);
  std::string label = CodeLabel(CodeSource::RecordStore, run.ECode);
  switch (op.stage) {
    case Stage::Reading:
      // While loading, the channel is the table's current element, not op.channel. Element 7000
      // makes the label "at channel 7000, store code 8, no such element".
      if (run.ECode == 8) label = "at channel " + Number(table.CurrentElement()) + ", " + label;
      return Sentence(NoteName(run, op.file) + " cannot be loaded", words, label, kNothingChanged);
    case Stage::Editing:
      // Code 8 is about a channel the file holds, so the note names the file; with other codes it
      // names the table.
      if (run.ECode == 8)
        return Sentence(NoteName(run, op.file) + " cannot be shown at channel " + Number(op.channel), words, label,
                        EditingConsequence(run));
      return Sentence("the channel table failed at channel " + Number(op.channel), words, label,
                      EditingConsequence(run));
    case Stage::Writing:
      return Sentence(NoteName(run, op.file) + " cannot be written at channel " + Number(op.channel), words, label,
                      WritingConsequence(run, table, op.file, op.channel));
    // The comparison comes before the first write, so the consequence is fixed and needs no
    // counts.
    case Stage::Comparing:
      return Sentence(NoteName(run, op.file) + " cannot be written at channel " + Number(op.channel), words, label,
                      kNothingChanged);
    default: return Sentence("the channel table cannot be set up", words, label, kNothingChanged);
  }
}

std::string SetmemNote() {
  // This failure has no code, so the text shown on the screen stands where the label would.
  return Sentence("the channel table cannot be set up", std::string(kSetmemWords), std::string(kSetmemText),
                  kNothingChanged);
}

std::string PieceTakenInNote(const run::RunState& run, const channels::ChannelTable& table, int file) {
  const std::optional<channels::EndPiece> piece = table.PieceTakenIn(file);
  return piece ? NoteName(run, file) + ": " + channels::EndPieceWords(*piece) : std::string();
}

std::string SameFileNote(const run::RunState& run) {
  const std::string one = NoteName(run, 1), two = NoteName(run, 2);
  // The names come out equal when the same name was typed twice; it is then said once.
  const std::string names =
      one == two ? "file 1 and file 2 are both " + one : one + " and " + two + " are the same file";
  // For each channel file 2's record is written after file 1's, so in a shared file the later one
  // stays.
  return names + ": the changes of both columns were written to it, and a channel changed in both " +
         "columns holds the name from file 2's column";
}

}  // namespace tolvex::control
