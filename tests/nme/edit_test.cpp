// nme edit with a real editor: shell scripts that edit the list with sed, run through the real shell the
// way crontab -e and visudo run theirs; the operator's answers scripted. What changed is written, and on
// every other way out nothing is, and the private copy is gone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "nme_fixture.h"
#include "platform/host/editor_host.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

// The real host for the editor, but the environment and the operator's answers are the test's.
class ScriptedEditors final : public platform::PosixEditorHost {
 public:
  std::map<std::string, std::string> variables;
  std::vector<std::string> replies;  // answered in turn; the end of input after them
  std::size_t asked = 0;

  std::optional<std::string> Variable(const std::string& name) override {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  }
  platform::Reply ReadReply() override {
    if (asked >= replies.size()) {
      ++asked;
      return {};
    }
    return {platform::Reply::Kind::Line, replies[asked++], 0};
  }
};

class EditTest : public NmeTest {
 protected:
  EditTest() {
    editors = &scripted;
    scripted.variables["TMPDIR"] = (dir.Path() / "tmp").string();
    fs::create_directories(dir.Path() / "tmp");
  }
  // An editor: a shell script of these lines, run with the list's name as $1, in the test's directory.
  std::string Editor(const std::string& name, const std::string& lines) {
    const std::string path = Put(name, "#!/bin/sh\ncd '" + dir.Path().string() + "' || exit 99\n" + lines + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  void UseEditor(const std::string& path) { scripted.variables["VISUAL"] = path; }
  // What the temporary directory holds once a run is over.
  std::vector<std::string> LeftBehind() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path() / "tmp")) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());  // the base first, then the edit
    return names;
  }
  // The edit that a run kept, with the list it was made from: the words that name them, which are taken
  // away afterwards. Empty when the run did not keep them both.
  struct Kept {
    std::string edited, base, words;
  };
  Kept TakeKept(const std::string& options = "") {
    const std::vector<std::string> kept = LeftBehind();
    if (kept.size() != 2 || fs::path(kept[0]).filename().string().rfind("nme-base.", 0) != 0) return {};
    Kept taken{Bytes(kept[1]), Bytes(kept[0]),
               "nme: your edited list is kept in " + kept[1] + ", the list it was made from in " + kept[0] +
                   "\nnme: to try it again: nme apply --base " + kept[0] + options + " CHANNELS.NME " + kept[1] + "\n"};
    for (const std::string& path : kept) fs::remove(path);
    return taken;
  }

  ScriptedEditors scripted;
};

const std::string kFile = ChannelFile(40, {"ZERO", "GENERAL", "", "NEWS", "", "", "", "", "", "", "", "", "MUSIC"});

TEST_F(EditTest, WhatChangedInTheEditorIsWritten) {
  Put("CHANNELS.NME", kFile);
  UseEditor(Editor("ED.SH",
                   "stat -c %a \"$1\" > MODE\n"
                   "cp \"$1\" BEFORE\n"
                   "sed -i -e 's/^3\tNEWS$/3\tJAZZ/' -e '/^12\t/d' \"$1\"\n"
                   "printf '20\\t\\342\\231\\253NEW\\n' >> \"$1\""));
  const NmeRun run = Run({"edit", "CHANNELS.NME"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(Bytes("BEFORE"), "1\tGENERAL\n3\tNEWS\n12\tMUSIC\n");  // the list as list shows it
  EXPECT_EQ(Bytes("MODE"), "600\n");
  std::string expected = kFile;
  expected.replace(3 * 11, 11, Record("JAZZ"));
  expected.replace(12 * 11, 11, Record(""));  // a line taken out clears its channel
  expected.replace(20 * 11, 11, Record("\x0ENEW"));
  EXPECT_EQ(Bytes("CHANNELS.NME"), expected);
  EXPECT_EQ(host.Calls(HostCall::Write) - 1, 3);  // after the list's one write, one a changed record
  EXPECT_TRUE(LeftBehind().empty());
}

// The file's last record holds a name: its line is in the list like any other, and taking it out clears
// the last channel, while an editor that changes nothing changes nothing there either.
TEST_F(EditTest, TheLastChannelOfTheFileIsListedAndCleared) {
  const std::string file = ChannelFile(13, {"", "GENERAL", "", "NEWS", "", "", "", "", "", "", "", "", "MUSIC"});
  const struct {
    const char* script;
    std::string err;
    std::string last;  // channel 12's record afterwards
  } cases[] = {
      {"sed -i '/^12\t/d' \"$1\"", "", Record("")},
      {"true", "nme: CHANNELS.NME: no changes; nothing was written\n", Record("MUSIC")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Put("CHANNELS.NME", file);
    UseEditor(Editor("ED.SH", std::string("cp \"$1\" BEFORE\n") + c.script));
    const NmeRun run = Run({"edit", "CHANNELS.NME"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Bytes("BEFORE"), "1\tGENERAL\n3\tNEWS\n12\tMUSIC\n") << "the list to edit";
    EXPECT_EQ(run.err, c.err);
    const std::string after = Bytes("CHANNELS.NME");
    ASSERT_EQ(after.size(), file.size());
    EXPECT_EQ(after.substr(12 * 11), c.last) << "channel 12, the file's last";
    EXPECT_EQ(after.substr(0, 12 * 11), file.substr(0, 12 * 11)) << "the channels before it";
  }
}

// The list is the whole file: a channel added beyond a piece of fewer than 11 bytes at the end, which
// then becomes the start of the channel before, leaves that channel unassigned, as the list has it.
TEST_F(EditTest, AChannelAddedBeyondAShortLastPieceLeavesThePieceUnassigned) {
  const std::string records = ChannelFile(3, {"ZERO", "ONE"});
  Put("PIECE.NME", records + "xyz");
  UseEditor(Editor("ED.SH", "printf '5\\tFIVE\\n' >> \"$1\""));
  const NmeRun run = Run({"edit", "PIECE.NME"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(Bytes("PIECE.NME"), records + Record("") + Record("") + Record("FIVE"));
}

TEST_F(EditTest, EveryOtherEndWritesNothingAndLeavesNothingBehind) {
  const struct {
    std::string script;
    int status;
    std::string err;  // after "nme: "
  } cases[] = {
      {"true", 0, "CHANNELS.NME: no changes; nothing was written"},
      {"sort -r -o \"$1\" \"$1\"", 0, "CHANNELS.NME: no changes; nothing was written"},  // the same lines
      {": > \"$1\"", 0, "CHANNELS.NME: the list is empty; nothing was written"},
      {"printf '\\n\\n' > \"$1\"", 0, "CHANNELS.NME: the list is empty; nothing was written"},
      {"sed -i 's/NEWS/JAZZ/' \"$1\"; exit 3", 2,
       "the editor \"EDITOR\" ended with status 3; nothing was written to CHANNELS.NME"},
      {"sed -i 's/NEWS/JAZZ/' \"$1\"; kill -KILL $$", 2,
       "the editor \"EDITOR\" was ended by signal 9; nothing was written to CHANNELS.NME"},
      {"sed -i 's/NEWS/JAZZ/' \"$1\"; kill -INT $$", 128 + SIGINT, ""},  // ended from the terminal: so is nme
      {"rm \"$1\"", 2, "the edited list: does not exist"},
  };
  for (const auto& c : cases) {
    Put("CHANNELS.NME", kFile);
    const std::string editor = Editor("ED.SH", c.script);
    UseEditor(editor);
    const NmeRun run = Run({"edit", "CHANNELS.NME"});
    EXPECT_EQ(run.status, c.status) << c.script;
    std::string err = c.err;
    if (const auto at = err.find("EDITOR"); at != std::string::npos) err.replace(at, 6, editor);
    EXPECT_EQ(run.err, err.empty() ? "" : "nme: " + err + "\n") << c.script;
    EXPECT_EQ(Bytes("CHANNELS.NME"), kFile) << c.script;
    EXPECT_TRUE(LeftBehind().empty()) << c.script;
  }
  EXPECT_EQ(scripted.asked, 0u);
}

// A signal that comes after the editor ended well, while nme reads the list back, stops the run before the
// channel file is opened again: nothing is written, and the run ends by it.
TEST_F(EditTest, ASignalAfterTheEditorStopsTheRunBeforeTheFileIsOpened) {
  Put("CHANNELS.NME", kFile);
  UseEditor(Editor("ED.SH", "sed -i 's/NEWS/JAZZ/' \"$1\""));
  // The first open is the channel file's, before the editor; the next is the edited list's.
  watched.afterOpen = [this] { watched.afterOpen = [] { std::raise(SIGINT); }; };
  const int opened = host.Calls(HostCall::Open);
  const NmeRun run = Run({"edit", "CHANNELS.NME"});
  EXPECT_EQ(run.status, 128 + SIGINT);
  EXPECT_EQ(Bytes("CHANNELS.NME"), kFile);
  EXPECT_EQ(host.Calls(HostCall::Open) - opened, 2);
  EXPECT_EQ(scripted.Told(), SIGINT);
  // The edit is kept: the operator may still want it.
  const Kept kept = TakeKept();
  EXPECT_EQ(run.err, kept.words);
  EXPECT_EQ(kept.edited, "1\tGENERAL\n3\tJAZZ\n12\tMUSIC\n");
}

TEST_F(EditTest, TheEditorIsVisualElseEditor) {
  Put("CHANNELS.NME", kFile);
  const std::string visual = Editor("VISUAL.SH", "sed -i 's/NEWS/VISUAL/' \"$1\"");
  const std::string editor = Editor("EDITOR.SH", "sed -i 's/NEWS/EDITOR/' \"$1\"");
  scripted.variables["EDITOR"] = editor;
  scripted.variables["VISUAL"] = " ";  // blank: not set
  EXPECT_EQ(Run({"edit", "CHANNELS.NME"}).status, 0);
  EXPECT_EQ(Run({"get", "CHANNELS.NME", "3"}).out, "EDITOR\n");
  scripted.variables["VISUAL"] = "sh " + visual;  // a command of words, which the shell takes apart
  Put("CHANNELS.NME", kFile);
  EXPECT_EQ(Run({"edit", "CHANNELS.NME"}).status, 0);
  EXPECT_EQ(Run({"get", "CHANNELS.NME", "3"}).out, "VISUAL\n");
}

TEST_F(EditTest, ABadListAsksWhetherToEditAgainOrQuit) {
  // The first run of the editor adds a bad line; a second one mends it.
  const std::string editor = Editor("ED.SH",
                                    "if [ -e RUN ]; then sed -i 's/^x\tBAD$/5\tGOOD/' \"$1\"\n"
                                    "else touch RUN; sed -i 's/NEWS/JAZZ/' \"$1\"; printf 'x\\tBAD\\n' >> \"$1\"; fi");
  const std::string bad = "nme: the edited list: line 4: \"x\" is not a channel number: channels are 1 to 6,144\n";
  const std::string question = "nme: edit the list again (e) or quit without writing (q)? [e] ";
  const struct {
    std::vector<std::string> replies;
    int status;
    std::string err;
    bool written;
  } cases[] = {
      {{"e"}, 0, bad + question, true},
      {{""}, 0, bad + question, true},  // edit again is the default
      {{"what", " E "}, 0, bad + question + question, true},
      {{"q"}, 2, bad + question + "nme: CHANNELS.NME: nothing was written\n", false},
      {{}, 2, bad + question + "\nnme: CHANNELS.NME: nothing was written\n", false},  // no one to answer
  };
  for (const auto& c : cases) {
    Put("CHANNELS.NME", kFile);
    fs::remove(dir.Path() / "RUN");
    UseEditor(editor);
    scripted.replies = c.replies;
    scripted.asked = 0;
    const NmeRun run = Run({"edit", "CHANNELS.NME"});
    EXPECT_EQ(run.status, c.status);
    // Quitting keeps what was typed, as crontab -e does, with the command that applies it once mended.
    const Kept kept = c.written ? Kept() : TakeKept();
    EXPECT_EQ(run.err, c.err + kept.words);
    if (!c.written) {
      EXPECT_EQ(kept.edited, "1\tGENERAL\n3\tJAZZ\n12\tMUSIC\nx\tBAD\n");
      EXPECT_EQ(kept.base, "1\tGENERAL\n3\tNEWS\n12\tMUSIC\n");
    }
    std::string expected = kFile;
    if (c.written) expected.replace(3 * 11, 11, Record("JAZZ")), expected.replace(5 * 11, 11, Record("GOOD"));
    EXPECT_EQ(Bytes("CHANNELS.NME"), expected);
    EXPECT_TRUE(LeftBehind().empty());
  }
  // A new name that the rules refuse is a bad list too; one the file holds already is not.
  Put("CHANNELS.NME", ChannelFile(3, {"", "MY NEWS"}));
  UseEditor(Editor("ED.SH", "printf '1\\tMY NEWS\\n2\\tNE WS\\n' > \"$1\""));
  scripted.replies = {"q"};
  scripted.asked = 0;
  const NmeRun run = Run({"edit", "CHANNELS.NME"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
            "nme: the edited list: line 2: channel 2: the name \"NE WS\" has a blank; channel names have none");
}

// Once the editor has ended well, a run that cannot write the edit keeps the operator's list and the list
// it was made from, and names the command that tries it again, as crontab -e keeps an edit: a conflict with
// another program's change, the file's lock not given, a record or the backup refused.
TEST_F(EditTest, AnEditThatIsNotWrittenIsKeptForTheOperator) {
  std::string theirs = kFile;
  theirs.replace(3 * 11, 5, "OTHER");
  const struct {
    const char* what;
    std::string script;  // after the edit of channel 3
    std::vector<std::string> options;
    std::function<void()> arrange;
    int status;
    std::string err;  // before the lines that name the lists
    std::string after;
  } cases[] = {
      {"another program names channel 3 otherwise meanwhile",
       "printf 'OTHER' | dd of=CHANNELS.NME bs=1 seek=33 conv=notrunc 2>/dev/null",
       {},
       [] {},
       1,
       "nme: the edited list: line 2: channel 3: another program changed it while the editor was open: \"OTHER\" "
       "there now, \"JAZZ\" in your list, \"NEWS\" before\nnme: CHANNELS.NME: nothing was written\n",
       theirs},
      {"a dry run that meets another program's change: the command it names is a dry run too",
       "printf 'OTHER' | dd of=CHANNELS.NME bs=1 seek=33 conv=notrunc 2>/dev/null",
       {"--dry-run"},
       [] {},
       1,
       "nme: the edited list: line 2: channel 3: another program changed it while the editor was open: \"OTHER\" "
       "there now, \"JAZZ\" in your list, \"NEWS\" before\nnme: CHANNELS.NME: nothing was written\n",
       theirs},
      {"the lock is not given",
       "",
       {"--wait=0"},
       [this] { host.Fail(HostCall::Lock, host.Calls(HostCall::Lock) + 2, EWOULDBLOCK); },
       2,
       "nme: CHANNELS.NME: its lock was not free; nothing was written\n",
       kFile},
      {"the record is refused",
       "",
       {},
       [this] { host.Fail(HostCall::Write, host.Calls(HostCall::Write) + 2, EIO); },
       2,
       "nme: CHANNELS.NME: channel 3 cannot be written: the disk reported a fault; nothing of it was written\n",
       kFile},
      {"the backup's name is taken",
       "",
       {"--backup"},
       [this] { Put("CHANNELS.NME.BAK", ""); },
       2,
       "nme: CHANNELS.NME.BAK: already exists (--backup=force replaces it); nothing was written to CHANNELS.NME\n",
       kFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("CHANNELS.NME", kFile);
    UseEditor(Editor("ED.SH", "sed -i 's/NEWS/JAZZ/' \"$1\"\n" + c.script));
    c.arrange();
    std::vector<std::string> arguments{"edit", "CHANNELS.NME"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const NmeRun run = Run(arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(Bytes("CHANNELS.NME"), c.after);
    const Kept kept = TakeKept(c.options.empty() ? "" : " " + c.options[0]);
    EXPECT_EQ(run.err, c.err + kept.words);
    EXPECT_EQ(kept.edited, "1\tGENERAL\n3\tJAZZ\n12\tMUSIC\n");
    EXPECT_EQ(kept.base, "1\tGENERAL\n3\tNEWS\n12\tMUSIC\n");
    fs::remove(dir.Path() / "CHANNELS.NME.BAK");
  }
}

// Another program that writes the file while the editor is open keeps its changes: the operator's are
// merged with them channel by channel, and only a channel that both changed differently writes nothing.
TEST_F(EditTest, AnEditIsMergedWithWhatAnotherProgramWroteMeanwhile) {
  // Meanwhile: channel 1 renamed, channel 12 renamed as the operator renames it too, channel 20 named, a
  // byte after channel 3's name, and a record beyond channel 6144.
  const std::string other =
      "printf 'OTHER' | dd of=CHANNELS.NME bs=1 seek=11 conv=notrunc 2>/dev/null\n"
      "printf 'SAME\\000' | dd of=CHANNELS.NME bs=1 seek=132 conv=notrunc 2>/dev/null\n"
      "printf 'TWENTY' | dd of=CHANNELS.NME bs=1 seek=220 conv=notrunc 2>/dev/null\n"
      "printf 'X' | dd of=CHANNELS.NME bs=1 seek=42 conv=notrunc 2>/dev/null\n"
      "printf 'FAR' | dd of=CHANNELS.NME bs=1 seek=67661 conv=notrunc 2>/dev/null";
  UseEditor(Editor("ED.SH",
                   "sed -i -e 's/^3\tNEWS$/3\tJAZZ/' -e 's/^12\tMUSIC$/12\tSAME/' \"$1\"\n"
                   "printf '30\\tADDED\\n' >> \"$1\"\n" +
                       other));
  Put("CHANNELS.NME", kFile);
  const NmeRun run = Run({"edit", "CHANNELS.NME"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string expected = kFile;
  expected.replace(11, 5, "OTHER");
  expected.replace(3 * 11, 11, Record("JAZZ"));  // the whole record: the byte after the name goes with it
  expected.replace(12 * 11, 11, Record("SAME"));
  expected.replace(20 * 11, 11, Record("TWENTY"));
  expected.replace(30 * 11, 11, Record("ADDED"));
  expected.resize(67661, '\0');
  expected += "FAR";
  EXPECT_EQ(Bytes("CHANNELS.NME"), expected);
  EXPECT_TRUE(LeftBehind().empty());

  // A clash writes nothing, not even the channels that merge cleanly; the command it names tries the same
  // merge again, and once the clash is settled in the base (the operator's name stands) it writes the edit
  // and keeps the other program's changes.
  Put("CHANNELS.NME", kFile);
  UseEditor(Editor("ED.SH",
                   "sed -i -e 's/^3\tNEWS$/3\tJAZZ/' -e '/^12\t/d' \"$1\"\n"
                   "printf 'OTHER' | dd of=CHANNELS.NME bs=1 seek=11 conv=notrunc 2>/dev/null\n"
                   "printf 'BLUES' | dd of=CHANNELS.NME bs=1 seek=33 conv=notrunc 2>/dev/null"));
  const NmeRun clash = Run({"edit", "CHANNELS.NME"});
  EXPECT_EQ(clash.status, 1);
  std::string theirs = kFile;
  theirs.replace(11, 5, "OTHER");
  theirs.replace(33, 5, "BLUES");
  EXPECT_EQ(Bytes("CHANNELS.NME"), theirs);
  const std::vector<std::string> kept = LeftBehind();
  ASSERT_EQ(kept.size(), 2u);
  const std::vector<std::string> retry{"apply", "--base", kept[0], "CHANNELS.NME", kept[1]};
  EXPECT_NE(clash.err.find("nme: to try it again: nme apply --base " + kept[0] + " CHANNELS.NME " + kept[1] + "\n"),
            std::string::npos)
      << clash.err;
  const NmeRun again = Run(retry);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err,
            "nme: " + kept[1] +
                ": line 2: channel 3: CHANNELS.NME changed it too: \"BLUES\" there, \"JAZZ\" in the "
                "list, \"NEWS\" in the base\nnme: CHANNELS.NME: 1 channel changed differently in it and in " +
                kept[1] + " since " + kept[0] + "; nothing was written\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), theirs);
  Put(kept[0], "1\tGENERAL\n3\tBLUES\n12\tMUSIC\n");
  EXPECT_EQ(Run(retry).status, 0);
  std::string settled = theirs;
  settled.replace(3 * 11, 11, Record("JAZZ"));
  settled.replace(12 * 11, 11, Record(""));
  EXPECT_EQ(Bytes("CHANNELS.NME"), settled);
}

TEST_F(EditTest, TheListsNameReachesTheEditorWholeAndNeverTheShell) {
  const fs::path odd = dir.Path() / "a b'c\"$(touch PWNED);`touch PWNED2`";
  fs::create_directories(odd);
  scripted.variables["TMPDIR"] = odd.string();
  Put("CHANNELS.NME", kFile);
  UseEditor(Editor("ED.SH", "printf '%s' \"$1\" > NAME"));
  EXPECT_EQ(Run({"edit", "CHANNELS.NME"}).status, 0);
  const std::string name = Bytes("NAME");
  EXPECT_EQ(fs::path(name).parent_path(), odd);
  EXPECT_EQ(fs::path(name).filename().string().rfind("nme-edit.", 0), 0u);
  EXPECT_FALSE(fs::exists(dir.Path() / "PWNED"));
  EXPECT_FALSE(fs::exists(dir.Path() / "PWNED2"));
  EXPECT_TRUE(fs::is_empty(odd));
}

TEST_F(EditTest, AFileThatCannotBeWrittenIsToldBeforeTheEditorOpens) {
  const std::string path = Put("CHANNELS.NME", kFile);
  fs::permissions(path, fs::perms::owner_read);
  UseEditor(Editor("ED.SH", "touch OPENED"));
  const NmeRun run = Run({"edit", "CHANNELS.NME"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "nme: CHANNELS.NME: cannot be written: it is read-only\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "OPENED"));
  // A dry run checks what the real run checks, and fails as it would.
  UseEditor(Editor("ED.SH", "sed -i 's/NEWS/JAZZ/' \"$1\""));
  const NmeRun refused = Run({"edit", "--dry-run", "CHANNELS.NME"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, run.err);
  // On a file it may write, it shows what the edit would write, and writes nothing.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  const NmeRun dry = Run({"edit", "--dry-run", "CHANNELS.NME"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out, "3\tNEWS\tJAZZ\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), kFile);
  // No temporary directory to make the copy in: nothing to edit, said so.
  scripted.variables["TMPDIR"] = (dir.Path() / "MISSING").string();
  EXPECT_EQ(Run({"edit", "--dry-run", "CHANNELS.NME"}).err,
            "nme: the list to edit cannot be made in the temporary directory: it does not exist; nothing was "
            "written\n");
}

}  // namespace
}  // namespace tolvex::testing
