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
#include "text/pc_text.h"

namespace tolvex::nme {
namespace {

using platform::EditorEnd;
using platform::Reply;

constexpr std::string_view kEditedList = "the edited list";

// What a file held when its list was made, to tell whether another program changed it meanwhile.
struct FileImage {
  std::string records;
  std::uint64_t length = 0;
  std::optional<std::int64_t> namedBeyond;

  static FileImage Of(const ChannelFile& file) {
    FileImage image{{}, file.Length(), file.NamedBeyond()};
    for (int channel = 0; channel <= file.Highest(); ++channel) image.records += file.Record(channel);
    return image;
  }
  bool operator==(const FileImage&) const = default;
};

// The private copy of the list, and the signals watched from before it exists until the operator is done
// with it. It is removed on every way out but one: once the editor has ended well with a good list, a run
// that does not write the edit (the file changed meanwhile, its lock not given, a write refused, a signal)
// keeps it for the operator, as crontab -e does.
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

// $VISUAL, else $EDITOR, else vi, as crontab and visudo choose.
std::string EditorCommand(platform::EditorHost& host) {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const std::optional<std::string> value = host.Variable(name);
    if (value && !text::TrimBlanks(*value).empty()) return *value;
  }
  return "vi";
}

void WriteList(Io& io, PrivateList& list, const ChannelFile& file) {
  {
    HostOut out(io.files, list.File().Fd());
    ChannelListing listing(out, false);
    for (int channel = 1; channel <= file.Highest(); ++channel) {
      const std::string_view record = file.Record(channel);
      if (record[0] != '\0') listing.Add(channel, record);
    }
    listing.Finish();
    if (const int error = out.Flush(); error != 0)
      throw Failure{"the list to edit cannot be written: " + HostErrorText(error) + "; nothing was written"};
  }
  if (const int closed = list.File().Close(); closed < 0)
    throw Failure{"the list to edit cannot be written: " + HostErrorText(-closed) + "; nothing was written"};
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

EditEnd Edit(Io& io, const Request& request, platform::EditorHost& host, PrivateList& list, const FileImage& before,
             const std::string& shown) {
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
        ChannelFile now(io, request.files[0], FileUse::Write);
        if (FileImage::Of(now) != before)
          throw Failure{shown + ": was changed by another program while the editor was open; nothing was written"};
        auto changes = ChangesForList(now, std::get<std::vector<ListedChannel>>(listed), true, where);
        if (auto* refusedName = std::get_if<Refused>(&changes)) {
          fault = std::move(*refusedName);
          list.Watch();
        } else if (std::get<std::vector<RecordChange>>(changes).empty()) {
          io.err << "nme: " << shown << ": no changes; nothing was written\n";
          return {kSuccess};
        } else {
          const WriteEnd written = WriteChanges(io, request, now, std::get<std::vector<RecordChange>>(changes));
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
      return {kTrouble};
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
  const FileImage before = FileImage::Of(*file);
  const std::string shown = file->Shown();
  if (const std::string note = BeyondNote(*file); !note.empty()) io.err << "nme: " << note << '\n';
  io.err.Flush();
  PrivateList list(io, host);
  WriteList(io, list, *file);
  file.reset();  // let go while the editor is open

  EditEnd end;
  try {
    end = Edit(io, request, host, list, before, shown);
  } catch (const Failure& failure) {
    io.err << "nme: " << failure.message << '\n';
  }
  if (end.keepList) io.err << "nme: your edited list is kept in " << ShownHostText(list.Keep()) << '\n';
  else list.Remove();
  const int signal = list.Unwatch();
  return signal != 0 ? 128 + signal : end.status;
}

}  // namespace tolvex::nme
