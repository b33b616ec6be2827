// The renderer's bytes, fed through a model of a terminal, reproduce page 0 cell for cell on the terminal
// types the program meets (their real descriptions), with and without UTF-8 and colour, through the views of
// smaller terminals and over many changes; and what a first screen, one Down and one PgDn of the editor
// cost in bytes.
#include "platform/terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>

#include "platform/terminal/terminal_description.h"
#include "platform/terminal/terminal_profile.h"
#include "support/described_terminal.h"
#include "support/terminal_model.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tolvex::platform {
namespace {

using testing::DescribedTerminal;
using testing::TerminalModel;

// A Rig keeps a reference to the profile in here, so a Terminal must outlive the rigs built on it.
struct Terminal {
  TerminalDescription description;
  TerminalProfile profile;
};

// Gives null when the description cannot be loaded. The callers differ in what they do then: skip
// the test, pass over that type, or fail.
std::unique_ptr<Terminal> Described(const std::string& type) {
  auto loaded = TerminalDescription::Load(type);
  if (!std::holds_alternative<TerminalDescription>(loaded)) return nullptr;
  // The profile starts empty and is derived only after the description has been moved to its place
  // on the heap, so ProfileOf sees the object that stays and not the moved-from one in the
  // variant.
  auto terminal = std::unique_ptr<Terminal>(new Terminal{std::move(std::get<TerminalDescription>(loaded)), {}});
  terminal->profile = ProfileOf(terminal->description);
  return terminal;
}

// Asking for colour is not enough, the terminal must have it too: 256 colours give Colour16, 8
// give Colour8, and 0 or a negative count gives Monochrome whatever the caller asked.
DisplayKind DisplayFor(const TerminalProfile& profile, bool colour) {
  if (!colour || profile.colours <= 0) return DisplayKind::Monochrome;
  return profile.colours >= 16 ? DisplayKind::Colour16 : DisplayKind::Colour8;
}

// One terminal, its renderer and the model that takes the renderer's bytes.
class Rig {
 public:
  Rig(const Terminal& terminal, bool utf8, bool colour, TerminalSize size)
      : profile_(terminal.profile),
        display_(DisplayFor(profile_, colour)),
        utf8_(utf8),
        size_(size),
        renderer_(profile_, display_, utf8),
        model_(
            {size.columns, size.rows, utf8, profile_.backColourErase, profile_.autoMargins, profile_.newlineGlitch}) {
    // What the front sends on entering, before the first frame.
    std::string enter = profile_.enterScreen;
    // Needed only without UTF-8, where frame glyphs go out as characters of the terminal's line
    // drawing set. With UTF-8 they are sent as Unicode characters.
    if (!utf8) enter += profile_.enableLineDrawing;
    model_.Feed(enter);
    renderer_.Forget(size);
  }

  // Feeds the model the same bytes it returns, so a caller can measure or compare them while the
  // model keeps in step with the renderer. ViewOf's result is dereferenced unchecked: the size
  // must be one that has a view for this number of rows.
  std::string Render(const TextScreen& screen) {
    std::string out;
    renderer_.Render(screen, *ViewOf(size_, screen.Rows()), out);
    model_.Feed(out);
    return out;
  }

  // Every cell of the view as the terminal shows it, against page 0.
  void ExpectShows(const TextScreen& screen, const std::string& when) const {
    // Faults come first, since a cell mismatch after a sequence the model could not take would
    // hide the real cause. The message's front() is evaluated only when the assertion fails, which
    // is when the list has an entry.
    ASSERT_TRUE(model_.Faults().empty()) << when << ": " << model_.Faults().front();
    const View view = *ViewOf(size_, screen.Rows());
    for (int row = 1; row <= view.rows; ++row) {
      for (int column = 1; column <= view.columns; ++column) {
        const std::uint8_t code = screen.Character(row, column);
        const CellLook look = LookOf(screen.Attribute(row, column), display_);
        const TerminalModel::Cell& cell = model_.At(row, column);
        std::string glyph;
        bool lineDrawing = false;
        if (utf8_) {
          glyph = text::Utf8(text::Cp437ToUnicode(code));
        } else if (const LineGlyph line = LineGlyphOf(code);
                   line != LineGlyph::None && Vt100(line) != 0 && profile_.lineDrawing[Vt100(line)] != 0) {
          // lineDrawing is indexed by the VT100 letter and holds the character this terminal uses
          // for it; 0 there means it has none, and the glyph then takes the ASCII fallback below.
          glyph = std::string(1, profile_.lineDrawing[Vt100(line)]);
          lineDrawing = true;
        } else {
          glyph = std::string(1, text::AsciiFallback(code));
        }
        // A space looks the same in either character set, so the renderer may leave line drawing
        // on across blanks.
        bool same = cell.glyph == glyph && (glyph == " " || cell.lineDrawing == lineDrawing);
        // Foreground is ignored for such blanks, which lets the renderer erase a stretch or keep
        // the current colour. With reverse or underline a blank does show more than its
        // background, so it takes the full comparison.
        if (glyph == " " && !look.reverse && !look.underline) {
          // Only the background of a plain blank shows.
          same = same && cell.look.background == look.background && !cell.look.reverse && !cell.look.underline;
        } else {
          same = same && cell.look == look;
        }
        // FAIL leaves only this function, so one frame reports its first wrong cell and the
        // calling test goes on to its next frame.
        if (!same) {
          FAIL() << when << ", row " << row << ", column " << column << ": shows [" << cell.glyph << "] fg "
                 << cell.look.foreground << " bg " << cell.look.background << (cell.look.reverse ? " reverse" : "")
                 << (cell.lineDrawing ? " line drawing" : "") << ", wanted [" << glyph << "] fg " << look.foreground
                 << " bg " << look.background << (look.reverse ? " reverse" : "")
                 << (lineDrawing ? " line drawing" : "");
        }
      }
    }
    // On a terminal shorter than the page the cursor may stand on a row outside the view; it must
    // then be hidden just as if the page had it off.
    const bool seen = screen.CursorSeen() && screen.CursorRow() <= view.rows;
    if (seen) {
      ASSERT_TRUE(model_.CursorVisible()) << when;
      ASSERT_EQ(model_.CursorRow(), screen.CursorRow()) << when;
      ASSERT_EQ(model_.CursorColumn(), screen.CursorColumn()) << when;
    } else if (!profile_.hideCursor.empty()) {
      // Checked only if the terminal can hide its cursor; without such a string the cursor stays
      // visible and its position is left open.
      ASSERT_FALSE(model_.CursorVisible()) << when;
    }
  }

  // The table is in the order of LineGlyph's enumerators, with 0 for None, so a change to that
  // enum must be made here too. Public and static because ExpectGlyphs uses it without a Rig.
  static std::size_t Vt100(LineGlyph line) {
    static constexpr char kChars[] = {0, 'q', 'x', 'l', 'k', 'm', 'j', 't', 'u', 'w', 'v', 'n', 'a', '0'};
    return static_cast<std::size_t>(kChars[static_cast<std::size_t>(line)]);
  }

 private:
  // Members are initialised in the order they are declared: display_, renderer_ and model_ are all
  // built from profile_, so it has to stay first.
  const TerminalProfile& profile_;
  DisplayKind display_;
  bool utf8_;
  TerminalSize size_;
  ScreenRenderer renderer_;
  TerminalModel model_;
};

// A screen like the editor's: a double frame in 11 on 1, a header in 1 on 7, list rows in 14 on 1 with a
// highlight in 0 on 7 and markers in 4 on 7, glyphs from all over the code page.
void DrawEditorLike(TextScreen& screen, int highlight, int first) {
  // Repaints the whole page on each call, so going from one state to the next leaves it to the
  // renderer to find what really differs.
  screen.SetColours(11, 1);
  screen.SetWindow(1, screen.Rows());
  screen.Clear();
  // Writes straight into page memory, two bytes a cell and 160 a row: row 2, column 16 starts at
  // 160 + 30 = 190. Text is taken as code page 437 bytes and is not clipped, so a string too long
  // for its row would run on into the next.
  const auto at = [&](int row, int column, std::string_view text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i)
      screen.StoreCell(static_cast<std::size_t>((row - 1) * 160 + (column - 1 + static_cast<int>(i)) * 2),
                       static_cast<std::uint8_t>(text[i]), attribute);
  };
  const int last = screen.Rows();
  // The frame is 1 + 77 + 1 = 79 columns wide; column 80 keeps the blank left by Clear.
  at(1, 1, "\xC9" + std::string(77, '\xCD') + "\xBB", 0x1B);
  at(last, 1, "\xC8" + std::string(77, '\xCD') + "\xBC", 0x1B);
  for (int row = 2; row < last; ++row) {
    at(row, 1, "\xBA", 0x1B);
    at(row, 79, "\xBA", 0x1B);
  }
  at(2, 16, "TOLVEX, version 1.00, compiled Debember 19, 1992", 0x1B);
  at(5, 1, "\xCC" + std::string(77, '\xCD') + "\xB9", 0x1B);
  at(6, 2, std::string(11, ' ') + "ASSIGNED         CHANNELS.NME             OTHERBBS.NME" + std::string(12, ' '),
     0x71);
  // Fifteen channels fill rows 8 to 22. With first 1 and highlight 2 the bar is on row 9; with
  // first 16 and highlight 17 it is on row 9 again, so a PgDn changes the texts under a bar that
  // stays put.
  for (int i = 0; i < 15; ++i) {
    const int channel = first + i, row = 8 + i;
    const std::string number = std::to_string(channel);
    // Right-aligns the number in five columns, so it may have at most five digits; 17 gets three
    // spaces before it. The 18 characters end in column 30, which the name written next takes
    // over, so the order decides that cell's colour.
    at(row, 13, std::string(5 - number.size(), ' ') + number + ":" + std::string(12, ' '), 0x1E);
    // Every fourth channel has no name, which puts an all-blank field in the list and, when
    // highlighted, an all-blank bar. Padding to 11 after the leading space keeps the field 12
    // cells wide whatever the name.
    const std::string name = channel % 4 == 0 ? "" : "NEWS" + number;
    at(row, 30, " " + name + std::string(11 - name.size(), ' '), channel == highlight ? 0x70 : 0x1E);
    at(row, 46, channel % 3 == 0 ? "  \xF7  " : "     ", channel % 3 == 0 ? 0x74 : 0x1E);
    at(row, 55, " TECH" + number + std::string(6 - number.size(), ' '), 0x1E);
  }
  at(23, 2, " Scroll with \x18 \x19 [PgUp] [PgDn] [HOME] [END]     [F10] = exit  [ESC] = ABORT  ", 0x71);
  // These 77 characters cover columns 2 to 78. On a page of 24 rows they replace the inside of the
  // bottom frame drawn earlier and leave its corners.
  at(24, 2, "  [TAB] = chg col   \x1B \x1A = Copy Entry   [INS] = Edit    [DEL] = remove entry  ", 0x71);
  // This and the next three go in last, over the list in rows 10 to 13, and bring in odd glyphs,
  // blink, underline and reversed blanks that the list itself does not have.
  at(10, 60, "\x01\x7F\x80\xB0\xB1\xB2\xDB\xDC\xE0\xF9\xFE\xFF\x00", 0x0F);
  at(11, 60, "blink", 0x9E);
  at(12, 60, "under", 0x01);
  at(13, 60, "   ", 0x70);
}

struct Case {
  const char* type;
  bool utf8;
  bool colour;
};
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.type << (c.utf8 ? ", UTF-8" : ", not UTF-8") << (c.colour ? ", colour" : ", monochrome");
}

class Reproduces : public ::testing::TestWithParam<Case> {};

// One rig lives through all the frames of a size, so each frame is drawn over what the earlier
// ones left, and a wrong belief of the renderer about the screen shows up in a later comparison.
TEST_P(Reproduces, EveryCellThroughEveryChangeAndView) {
  const Case& c = GetParam();
  const auto terminal = Described(c.type);
  if (!terminal) GTEST_SKIP() << "no description of " << c.type << " here";
  // A terminal that fits the page exactly, one short in both directions, one short by a row only,
  // and one larger than the page.
  for (const TerminalSize size :
       {TerminalSize{80, 25}, TerminalSize{79, 24}, TerminalSize{80, 24}, TerminalSize{100, 30}}) {
    const std::string label = std::string(c.type) + " " + std::to_string(size.columns) + "x" +
                              std::to_string(size.rows) + (c.utf8 ? " utf8" : " ascii") +
                              (c.colour ? " colour" : " mono");
    Rig rig(*terminal, c.utf8, c.colour, size);
    TextScreen screen(ScreenRowsFor(size));
    DrawEditorLike(screen, 1, 1);
    rig.Render(screen);
    rig.ExpectShows(screen, label + ", first screen");
    DrawEditorLike(screen, 2, 1);
    rig.Render(screen);
    rig.ExpectShows(screen, label + ", Down");
    DrawEditorLike(screen, 17, 16);
    rig.Render(screen);
    rig.ExpectShows(screen, label + ", PgDn");
    // The update question with the cursor showing behind it.
    screen.SetColours(14, 1);
    screen.SetCursor(12, 16);
    screen.Print("Changes were made ... OK to update files? [Y/n]: ");
    // From here ExpectShows also compares the cursor's position, provided its row is inside the
    // view.
    screen.SetCursorOn(true);
    rig.Render(screen);
    rig.ExpectShows(screen, label + ", question");
    screen.SetCursorOn(false);
    screen.SetColours(7, 0);
    screen.Clear();
    rig.Render(screen);
    rig.ExpectShows(screen, label + ", cleared");

    // Random changes of every kind of cell.
    std::mt19937 random(7);
    // The seed is fixed, so a step named in a failure comes up again on the next run.
    for (int step = 0; step < 30; ++step) {
      const int changes = static_cast<int>(random() % 200);
      for (int i = 0; i < changes; ++i) {
        // Picks a cell and doubles it to reach its character byte: 25 rows have 2000 cells, so
        // offsets run from 0 to 3998 and are always even.
        const auto offset = static_cast<std::size_t>(random() % static_cast<unsigned>(screen.Rows() * 80)) * 2;
        // Extra spaces here, and a repeated 0x1E below, make neighbouring cells agree more often
        // than pure chance would, so runs and blanks get tested as well as single cells.
        const auto character = static_cast<std::uint8_t>(random() % 4 == 0 ? ' ' : random() % 256);
        const auto attribute = static_cast<std::uint8_t>(random() % 3 == 0 ? 0x1E : random() % 256);
        screen.StoreCell(offset, character, attribute);
      }
      // Steps 0, 7, 14, 21 and 28 also print up to 119 blanks in one colour, at times more than a
      // row of 80 holds, to give the renderer long blank stretches.
      if (step % 7 == 0) {
        screen.SetColours(static_cast<int>(random() % 32), static_cast<int>(random() % 8));
        screen.SetCursor(static_cast<int>(random() % 10 + 5), 1);
        screen.Print(std::string(static_cast<std::size_t>(random() % 120), ' '));
      }
      rig.Render(screen);
      rig.ExpectShows(screen, label + ", random step " + std::to_string(step));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, Reproduces,
                         ::testing::Values(Case{"xterm-256color", true, true}, Case{"xterm-256color", false, true},
                                           Case{"xterm-256color", true, false}, Case{"tmux-256color", true, true},
                                           Case{"tmux-256color", false, false}, Case{"screen", true, true},
                                           Case{"screen", false, true}, Case{"linux", true, true},
                                           Case{"linux", false, true}, Case{"vt100", false, false},
                                           Case{"vt100", true, false}, Case{"xterm", false, true}),
                         [](const auto& param) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so the dashes are replaced: xterm_256color_utf8_colour. Two equal
                           // cases would give the same name, which it refuses.
                           std::string name = std::string(param.param.type) + (param.param.utf8 ? "_utf8" : "_ascii") +
                                              (param.param.colour ? "_colour" : "_mono");
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

// Terminals without ANSI sequences (or with only their C1 forms): everything sent is text or a string the
// description names, no 7-bit CSI leaves the renderer when the description names none, and the terminal
// shows page 0's glyphs in every cell.
struct DescribedCase {
  const char* type;
  bool utf8;
};
void PrintTo(const DescribedCase& c, std::ostream* out) { *out << c.type << (c.utf8 ? ", UTF-8" : ", not UTF-8"); }

class DescribedOnly : public ::testing::TestWithParam<DescribedCase> {};

// Whether any string of the terminal's profile holds a 7-bit CSI.
bool NamesCsi(const TerminalProfile& p, int rows) {
  // A string added to the profile belongs in this list too. Left out, a CSI in it would go
  // unnoticed here and the test would then blame the renderer for sending it.
  for (const std::string* text : {&p.enterScreen,
                                  &p.leaveScreen,
                                  &p.keypadOn,
                                  &p.keypadOff,
                                  &p.hideCursor,
                                  &p.showCursor,
                                  &p.enableLineDrawing,
                                  &p.clearScreen,
                                  &p.bell,
                                  &p.flash,
                                  &p.reset,
                                  &p.bold,
                                  &p.blink,
                                  &p.reverse,
                                  &p.underline,
                                  &p.lineDrawingOn,
                                  &p.lineDrawingOff,
                                  &p.carriageReturn,
                                  &p.down,
                                  &p.left,
                                  &p.right,
                                  &p.up,
                                  &p.eraseLine,
                                  &p.eraseBelow})
    if (text->find("\033[") != std::string::npos) return true;
  // Placement is a function and not a string, so it is tried out, with rows counted from 0 and in
  // the first column only.
  for (int row = 0; row < rows; ++row)
    if (p.place(row, 0).find("\033[") != std::string::npos) return true;
  return false;
}

void ExpectGlyphs(const DescribedTerminal& terminal, const TerminalProfile& profile, const TextScreen& screen,
                  bool utf8, View view, const std::string& when) {
  // Compares glyphs and character set but no colours or attributes, unlike Rig::ExpectShows.
  ASSERT_TRUE(terminal.Faults().empty()) << when << ": " << terminal.Faults().front();
  for (int row = 1; row <= view.rows; ++row)
    for (int column = 1; column <= view.columns; ++column) {
      const std::uint8_t code = screen.Character(row, column);
      std::string glyph;
      bool lineDrawing = false;
      if (utf8) {
        glyph = text::Utf8(text::Cp437ToUnicode(code));
      } else if (const LineGlyph line = LineGlyphOf(code); line != LineGlyph::None && Rig::Vt100(line) != 0 &&
                                                           !profile.lineDrawingOn.empty() &&
                                                           profile.lineDrawing[Rig::Vt100(line)] != 0) {
        // Here the terminal must also have a string that switches line drawing on; a table entry
        // alone is not enough, and the ASCII fallback is expected instead.
        glyph = std::string(1, profile.lineDrawing[Rig::Vt100(line)]);
        lineDrawing = true;
      } else {
        glyph = std::string(1, text::AsciiFallback(code));
      }
      const bool same =
          terminal.Glyph(row, column) == glyph && (glyph == " " || terminal.LineDrawing(row, column) == lineDrawing);
      ASSERT_TRUE(same) << when << ", row " << row << ", column " << column << ": shows ["
                        << terminal.Glyph(row, column) << "], wanted [" << glyph << "]";
    }
}

TEST_P(DescribedOnly, SendsOnlyWhatTheDescriptionNamesAndShowsEveryGlyph) {
  const DescribedCase& c = GetParam();
  const auto terminal = Described(c.type);
  // A missing description fails here and does not skip, so these terminals cannot drop out of the
  // run unnoticed.
  ASSERT_TRUE(terminal) << "no description of " << c.type << " (ncurses-term has it)";
  const TerminalProfile& profile = terminal->profile;
  const bool csi = NamesCsi(profile, 25);
  for (const TerminalSize size : {TerminalSize{80, 24}, TerminalSize{80, 25}, TerminalSize{100, 30}}) {
    const std::string label = std::string(c.type) + " " + std::to_string(size.columns) + "x" +
                              std::to_string(size.rows) + (c.utf8 ? " utf8" : " ascii");
    ScreenRenderer renderer(profile, DisplayKind::Monochrome, c.utf8);
    DescribedTerminal shown(profile, size.columns, size.rows, c.utf8);
    std::string enter = profile.enterScreen;
    if (!c.utf8) enter += profile.enableLineDrawing;
    shown.Feed(enter);
    renderer.Forget(size);
    TextScreen screen(ScreenRowsFor(size));
    const View view = *ViewOf(size, screen.Rows());
    // Gathers what the renderer itself sends, frames and release, for the search at the end. The
    // entering strings are left out, as they come straight from the profile.
    std::string all;
    const auto render = [&](const std::string& when) {
      std::string out;
      renderer.Render(screen, view, out);
      shown.Feed(out);
      all += out;
      // View is given as rows, then columns, the reverse of TerminalSize; the row count is capped
      // so that no cell beyond the page is read.
      ExpectGlyphs(shown, profile, screen, c.utf8, {std::min(view.rows, screen.Rows()), view.columns},
                   label + ", " + when);
    };
    DrawEditorLike(screen, 1, 1);
    render("first screen");
    DrawEditorLike(screen, 2, 1);
    render("Down");
    DrawEditorLike(screen, 17, 16);
    render("PgDn");
    screen.SetColours(14, 1);
    screen.SetCursor(12, 16);
    screen.Print("Changes were made ... OK to update files? [Y/n]: ");
    screen.SetCursorOn(true);
    render("question");
    screen.SetCursorOn(false);
    std::mt19937 random(5);
    for (int step = 0; step < 12; ++step) {
      for (int i = 0; i < 150; ++i) {
        const auto offset = static_cast<std::size_t>(random() % static_cast<unsigned>(screen.Rows() * 80)) * 2;
        screen.StoreCell(offset, static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 256));
      }
      render("random step " + std::to_string(step));
    }
    std::string released;
    // The release bytes are fed to the model as well, to catch a fault in them; the glyphs are not
    // compared again after this.
    renderer.Release(released);
    shown.Feed(released);
    all += released;
    ASSERT_TRUE(shown.Faults().empty()) << label << ", released: " << shown.Faults().front();
    // If the description names a 7-bit CSI itself, finding one in the output proves nothing, so
    // the search counts only for the others.
    if (!csi) {
      EXPECT_EQ(all.find("\033["), std::string::npos) << label;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, DescribedOnly,
                         ::testing::Values(DescribedCase{"vt52", false}, DescribedCase{"vt52", true},
                                           DescribedCase{"adm3a", false}, DescribedCase{"adm3a", true},
                                           DescribedCase{"vt220-8bit", false}, DescribedCase{"xterm-8bit", true}),
                         [](const auto& param) {
                           std::string name = std::string(param.param.type) + (param.param.utf8 ? "_utf8" : "_ascii");
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

// Bytes, as regression guards where a figure matters.
TEST(RendererBytes, FirstScreenDownAndPageDownStayCheap) {
  for (const char* type : {"xterm-256color", "tmux-256color", "screen", "linux"}) {
    const auto terminal = Described(type);
    // Types not installed are passed over, so the limits guard only the descriptions present on
    // the machine.
    if (!terminal) continue;
    Rig rig(*terminal, true, true, {80, 25});
    TextScreen screen(25);
    DrawEditorLike(screen, 1, 1);
    const std::size_t first = rig.Render(screen).size();
    DrawEditorLike(screen, 2, 1);
    // Only the bar moves: two name fields of 12 cells change their attribute. Rewriting them takes
    // 24 characters, which leaves 36 of the 60 bytes for cursor moves and colours.
    const std::size_t down = rig.Render(screen).size();
    DrawEditorLike(screen, 17, 16);
    const std::size_t pageDown = rig.Render(screen).size();
    // Puts the figure in the test report, so a slow growth can be seen before it reaches the
    // limit.
    RecordProperty(std::string(type) + "_first", static_cast<int>(first));
    EXPECT_LE(down, 60u) << type;
    EXPECT_LE(pageDown, 500u) << type;
    // Without back colour erase, an erased stretch does not take the current background, so
    // coloured blanks have to be sent as spaces and the first screen costs more.
    EXPECT_LE(first, terminal->profile.backColourErase ? 2100u : 3300u) << type;
  }
}

TEST(RendererBytes, NothingChangedSendsNothing) {
  const auto terminal = Described("xterm-256color");
  if (!terminal) GTEST_SKIP();
  Rig rig(*terminal, true, true, {80, 25});
  TextScreen screen(25);
  DrawEditorLike(screen, 1, 1);
  rig.Render(screen);
  // Empty means no stray cursor move or attribute reset either.
  EXPECT_EQ(rig.Render(screen), "");
  // A blank that changes only its foreground changes nothing that shows.
  screen.StoreCell(3 * 160 + 10 * 2, ' ', 0x1F);
  // The cell is row 4, column 11, a blank in 0x1B from the clear; 0x1F keeps background 1 and
  // alters only the foreground.
  EXPECT_EQ(rig.Render(screen), "");
}

TEST(RendererBytes, OneSgrSequenceForAColourPair) {
  const auto terminal = Described("xterm-256color");
  if (!terminal) GTEST_SKIP();
  Rig rig(*terminal, true, true, {80, 25});
  TextScreen screen(25);
  screen.SetColours(7, 0);
  screen.Clear();
  rig.Render(screen);
  screen.StoreCell(2 * 160 + 4 * 2, 'x', 0x1E);
  // Offset 2 * 160 + 4 * 2 is row 3, column 5. Foreground 14 is bright yellow, 93, and background
  // 1 is blue, 44, both in one sequence. The exact match also rules out anything sent after the
  // character.
  EXPECT_EQ(rig.Render(screen), "\033[3;5H\033[93;44mx");
}

TEST(RendererStrings, ATerminalWithoutTheAnsiFormsIsDrivenThroughItsOwnStrings) {
  // A VT52-like terminal: its own cursor placement, attribute strings and no colours.
  TerminalProfile profile;
  // Row and column count from 0 and are sent as single characters from 32 up: row 2, column 4
  // becomes a double quote (34) and a dollar sign (36).
  profile.place = [](int row, int column) {
    return std::string("\033Y") + static_cast<char>(32 + row) + static_cast<char>(32 + column);
  };
  profile.clearScreen = "\033H\033J";
  // The attribute strings are readable marks, not real sequences, so the checks below can find
  // them in the output.
  profile.reset = "<reset>";
  profile.reverse = "<reverse>";
  profile.bold = "<bold>";
  profile.carriageReturn = "\r";
  profile.down = "\n";
  profile.autoMargins = true;
  ScreenRenderer renderer(profile, DisplayKind::Monochrome, false);
  renderer.Forget({80, 25});
  TextScreen screen(25);
  screen.SetColours(7, 0);
  screen.Clear();
  screen.StoreCell(2 * 160 + 4 * 2, 'x', 0x70);  // row 3, column 5, reversed
  screen.StoreCell(9 * 160 + 0 * 2, 'y', 0x0F);  // row 10, column 1, bright
  std::string out;
  renderer.Render(screen, {25, 80}, out);
  EXPECT_EQ(out.find("\033["), std::string::npos) << out;
  // Its own placement for each cell, plain attributes before any move made in reverse (the terminal cannot
  // move safely in standout), and the cursor, which it cannot hide, parked in the last cell.
  EXPECT_EQ(out.rfind("<reset>\033H\033J", 0), 0u) << out;
  EXPECT_NE(out.find("\033Y\"$"), std::string::npos) << out;
  // The closing bracket is 41 = 32 + 9 and the space 32 + 0, so this is row 10, column 1.
  EXPECT_NE(out.find("\033Y) <bold>y"), std::string::npos) << out;
  const std::size_t reversed = out.find("<reverse>x");
  ASSERT_NE(reversed, std::string::npos) << out;
  // The mark and the x make 10 characters, so the reset has to follow the reversed cell at once.
  EXPECT_EQ(out.find("<reset>", reversed), reversed + 10) << out;
  // The 8 is 56 = 32 + 24 and the o is 111 = 32 + 79: row 25, column 80.
  EXPECT_EQ(out.substr(out.size() - 4), "\033Y8o") << out;
}

}  // namespace
}  // namespace tolvex::platform
