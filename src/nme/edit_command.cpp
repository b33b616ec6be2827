#include "nme/edit_command.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nme/channel_file.h"
#include "nme/channel_list.h"
#include "nme/failure.h"
#include "nme/host_file.h"
#include "nme/listing.h"
#include "nme/operand_rules.h"
#include "nme/shown_text.h"
#include "nme/text_file.h"
#include "nme/write_commands.h"
#include "platform/host/lock_wait.h"
#include "text/pc_text.h"

namespace tolvex::nme {
namespace {

using platform::EditorEnd;
using platform::Reply;

constexpr std::string_view kEditedList = "the edited list";

// The private copy of the list, and the signals watched from before it exists until the operator is done
// with it. It is removed on every way out but one: once the editor has ended well, a run that does not write
// the edit (a conflict with another program's change, the file's lock not given, a write refused, a signal,
// a bad line the operator gave up on) keeps it for the operator, as crontab -e does.
class PrivateList {
 public:
  PrivateList(Io& io, platform::EditorHost& host) : io_(io), host_(host) {
    host_.Watch();
    const int fd = host_.CreatePrivateFile("nme-edit", path_);
    if (fd < 0) {
      host_.Unwatch();
      throw Failure{"the list to edit cannot be made in the temporary directory: " + HostErrorText(-fd) +
                    "; nothing was written"};
    }
    file_ = HostFile(io.files, fd);
  }
  ~PrivateList() {
    Remove();
    host_.Unwatch();
  }
  PrivateList(const PrivateList&) = delete;
  PrivateList& operator=(const PrivateList&) = delete;

  const std::string& Path() const { return path_; }
  HostFile& File() { return file_; }
  // The signals watched again (for another run of the editor, or a question), or acting again: the first
  // that came meanwhile, 0 for none.
  void Watch() { host_.Watch(); }
  int Unwatch() { return host_.Unwatch(); }
  void Remove() {
    if (ended_) return;
    ended_ = true;
    file_.Close();
    io_.files.Remove(path_);
  }
  // Left where it is; its name.
  const std::string& Keep() {
    ended_ = true;
    file_.Close();
    return path_;
  }

 private:
  Io& io_;
  platform::EditorHost& host_;
  std::string path_;
  HostFile file_;
  bool ended_ = false;
};

// How an edit ended: the exit status, and whether the operator's edited list is to be kept.
struct EditEnd {
  int status = kTrouble;
  bool keepList = false;
};

// The list of the file's named channels as list shows them: what the editor gets, and the base that the
// edit is merged from.
std::string ListText(const ChannelFile& file) {
  TextBuffer text;
  ChannelListing listing(text, false);
  for (int channel = 1; channel <= file.Highest(); ++channel) {
    const std::string_view record = file.Record(channel);
    if (record[0] != '\0') listing.Add(channel, record);
  }
  listing.Finish();
  return text.Text();
}

// A word for the shell as it is, or in single quotes.
std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./:=+,-@%";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) return std::string(word);
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command that retries a kept edit by the same merge, with the options that bear on the write as given.
std::string RetryCommand(const Request& request, const std::string& base, const std::string& edited) {
  std::string command = "nme apply --base " + ShellWord(base);
  if (request.Has(kDryRun)) command += " --dry-run";
  if (request.backup == Backup::Keep) command += " --backup";
  if (request.backup == Backup::Replace) command += " --backup=force";
  if (request.backup == Backup::Numbered) command += " --backup=numbered";
  if (request.waitMilliseconds >= 0) command += " --wait=" + platform::SecondsText(request.waitMilliseconds);
  if (request.files[0].rfind('-', 0) == 0) command += " --";
  return command + " " + ShellWord(request.files[0]) + " " + ShellWord(edited);
}

// $VISUAL, else $EDITOR, else vi, as crontab and visudo choose.
std::string EditorCommand(platform::EditorHost& host) {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const std::optional<std::string> value = host.Variable(name);
    if (value && !text::TrimBlanks(*value).empty()) return *value;
  }
  return "vi";
}

// The text into a private file, which is closed: 0, or the host's error (an errno value).
int WriteText(Io& io, HostFile& file, const std::string& text) {
  int error = 0;
  {
    HostOut out(io.files, file.Fd());
    out << text;
    error = out.Flush();
  }
  const int closed = file.Close();
  return error != 0 ? error : -closed;
}

void WriteList(Io& io, PrivateList& list, const std::string& text) {
  if (const int error = WriteText(io, list.File(), text); error != 0)
    throw Failure{"the list to edit cannot be written: " + HostErrorText(error) + "; nothing was written"};
}

// Keeps the list the edit began as beside the edited one, and says how the edit is retried; or, when it
// cannot be kept, where the edit is.
void KeepEdit(Io& io, platform::EditorHost& host, const Request& request, const std::string& baseText,
              const std::string& edited) {
  std::string path;
  const int fd = host.CreatePrivateFile("nme-base", path);
  int error = fd < 0 ? -fd : 0;
  if (fd >= 0) {
    HostFile base(io.files, fd);
    error = WriteText(io, base, baseText);
    if (error != 0) io.files.Remove(path);
  }
  io.err << "nme: your edited list is kept in " << ShownHostText(edited);
  if (error != 0) {
    io.err << " (the list it was made from cannot be kept: " << HostErrorText(error) << ")\n";
    return;
  }
  io.err << ", the list it was made from in " << ShownHostText(path) << "\n"
         << "nme: to try it again: " << ShownHostText(RetryCommand(request, path, edited)) << '\n';
}

// After a bad list: edit it again (true), or quit without writing (false); or the signal that came.
std::variant<bool, int> AskWhatNow(Io& io, platform::EditorHost& host) {
  for (;;) {
    io.err << "nme: edit the list again (e) or quit without writing (q)? [e] ";
    io.err.Flush();
    const Reply reply = host.ReadReply();
    if (reply.kind == Reply::Kind::Interrupted) return reply.signal;
    if (reply.kind == Reply::Kind::End) {
      io.err << '\n';
      return false;
    }
    const std::string_view answer = text::TrimBlanks(reply.line);
    if (answer.empty() || answer == "e" || answer == "E") return true;
    if (answer == "q" || answer == "Q") return false;
  }
}

EditEnd Edit(Io& io, const Request& request, platform::EditorHost& host, PrivateList& list,
             const std::vector<ListedChannel>& base, const std::string& shown) {
  const std::string command = EditorCommand(host);
  const std::string editor = "the editor " + Quoted(command);
  const std::string nothing = "; nothing was written to " + shown;
  const std::string where = std::string(kEditedList) + ": ";
  for (;;) {
    const EditorEnd end = host.RunEditor(command, list.Path());
    switch (end.kind) {
      case EditorEnd::Kind::Interrupted: return {128 + end.number};
      case EditorEnd::Kind::NotStarted:
        throw Failure{editor + " cannot be started: " + HostErrorText(end.number) + nothing};
      case EditorEnd::Kind::Killed:
        // Ended from the terminal: this run ends as the editor did.
        if (end.number == SIGINT || end.number == SIGQUIT || end.number == SIGHUP || end.number == SIGTERM)
          return {128 + end.number};
        throw Failure{editor + " was ended by signal " + std::to_string(end.number) + nothing};
      case EditorEnd::Kind::Exited:
        if (end.number != 0)
          throw Failure{editor + " ended with status " + std::to_string(end.number) +
                        (end.number == 127 ? " (the shell found no such command)" : "") + nothing};
        break;
    }

    const std::string text = ReadTextFile(io, list.Path(), std::string(kEditedList));
    std::optional<Refused> fault;
    auto listed = ReadChannelList(text, where);
    if (auto* refused = std::get_if<Refused>(&listed)) {
      fault = std::move(*refused);
    } else if (std::get<std::vector<ListedChannel>>(listed).empty()) {
      io.err << "nme: " << shown << ": the list is empty; nothing was written\n";
      return {kSuccess};
    } else {
      // The operator is done: a signal from now on stops the run (the write holds them itself), and one that
      // came meanwhile stops it before the file is opened.
      if (const int signal = list.Unwatch(); signal != 0) return {128 + signal, true};
      try {
        // Merged with the file as it is now: another program's changes to other channels stand.
        ChannelFile now(io, request.files[0], FileUse::Write);
        auto merged = MergeList(now, base, std::get<std::vector<ListedChannel>>(listed), where);
        if (auto* refusedName = std::get_if<Refused>(&merged)) {
          fault = std::move(*refusedName);
          list.Watch();
        } else if (const ListMerge& merge = std::get<ListMerge>(merged); !merge.conflicts.empty()) {
          TellListConflicts(io, merge.conflicts, where, "another program changed it while the editor was open",
                            {"there now", "in your list", "before"});
          io.err << "nme: " << shown << ": nothing was written\n";
          return {kNegative, true};
        } else if (merge.changes.empty()) {
          io.err << "nme: " << shown << ": no changes; nothing was written\n";
          return {kSuccess};
        } else {
          const WriteEnd written = WriteChanges(io, request, now, merge.changes);
          return {written.status, !written.done};
        }
      } catch (const Failure& failure) {
        io.err << "nme: " << failure.message << '\n';
        return {kTrouble, true};
      }
    }
    // A bad line, as visudo has it: the operator chooses.
    io.err << "nme: " << fault->message << '\n';
    const auto choice = AskWhatNow(io, host);
    if (const int* signal = std::get_if<int>(&choice)) return {128 + *signal};
    if (!std::get<bool>(choice)) {
      io.err << "nme: " << shown << ": nothing was written\n";
      return {kTrouble, true};
    }
  }
}

}  // namespace

int RunEdit(Io& io, const Request& request) {
  if (io.editors == nullptr) throw Failure{"edit: no editor can be run here; nothing was written"};
  platform::EditorHost& host = *io.editors;
  // Opened as it will be written, so that a file that cannot be is told before the editor opens.
  std::optional<ChannelFile> file;
  file.emplace(io, request.files[0], FileUse::Write);
  const std::string baseText = ListText(*file);
  const std::string shown = file->Shown();
  if (const std::string note = BeyondNote(*file); !note.empty()) io.err << "nme: " << note << '\n';
  io.err.Flush();
  // The list as it is handed over is the base that the edit is merged from, read back by the same rules.
  auto base = ReadChannelList(baseText, std::string(kEditedList) + ": ");
  if (auto* refused = std::get_if<Refused>(&base)) throw Failure{refused->message + "; nothing was written"};
  PrivateList list(io, host);
  WriteList(io, list, baseText);
  file.reset();  // let go while the editor is open

  EditEnd end;
  try {
    end = Edit(io, request, host, list, std::get<std::vector<ListedChannel>>(base), shown);
  } catch (const Failure& failure) {
    io.err << "nme: " << failure.message << '\n';
  }
  if (end.keepList) KeepEdit(io, host, request, baseText, list.Keep());
  else list.Remove();
  const int signal = list.Unwatch();
  return signal != 0 ? 128 + signal : end.status;
}

}  // namespace tolvex::nme
