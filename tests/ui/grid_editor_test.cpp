// The in-place editor: opening (printable key, F2, Enter, click on the current
// cell), each change stored through SetEditText, Esc restoring, closing on moves,
// staying open when SelectCell refuses, OnKeyPress, and the 255-character cut.
#include <QClipboard>
#include <QLineEdit>

#include "grid_probe.h"
#include "qt_test_support.h"

namespace calcora::testing {
namespace {

class EditorTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetCells(1, 1, "old");
    grid->SetCells(1, 2, "below");
  }
  QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(grid->InplaceEditor()); }
  QString EditorText() const { return Editor() ? Editor()->text() : QString(); }
  TEditCall LastEdit() const { return grid->Edits.empty() ? TEditCall{-1, -1, ""} : grid->Edits.back(); }
};

TEST_F(EditorTest, APrintableKeyStartsEditingAndEveryKeystrokeIsStored) {
  Type("abc");
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(QApplication::focusWidget(), grid->InplaceEditor());
  EXPECT_EQ(grid->Edits, (std::vector<TEditCall>{{1, 1, "a"}, {1, 1, "ab"}, {1, 1, "abc"}}));
  EXPECT_EQ(grid->Cells(1, 1), "abc");
  Key(Qt::Key_Backspace);
  EXPECT_EQ(LastEdit(), (TEditCall{1, 1, "ab"}));
  EXPECT_EQ(grid->Cells(1, 1), "ab");
  // The editor lies over the current cell.
  const TRect cell = grid->CellRect(1, 1);
  EXPECT_EQ(grid->InplaceEditor()->geometry(), QRect(cell.Left, cell.Top, cell.Width(), cell.Height()));
}

TEST_F(EditorTest, EscRestoresTheTextTheEditorOpenedWith) {
  Type("xy");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), "old");
  EXPECT_EQ(LastEdit(), (TEditCall{1, 1, "old"})) << "restored through SetEditText";
  EXPECT_EQ(QApplication::focusWidget(), grid.get());
  // Esc on an editor whose text is unchanged stores nothing.
  Key(Qt::Key_F2);
  const std::size_t stores = grid->Edits.size();
  Key(Qt::Key_Escape);
  EXPECT_EQ(grid->Edits.size(), stores);
}

TEST_F(EditorTest, F2AndEnterOpenOnTheCellTextAndEnterCloses) {
  for (Qt::Key opener : {Qt::Key_F2, Qt::Key_Return}) {
    Key(opener);
    ASSERT_TRUE(grid->EditorMode()) << opener;
    EXPECT_EQ(EditorText(), "old");
    EXPECT_TRUE(grid->Edits.empty()) << "opening stores nothing";
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(Current(), (TCellCall{1, 1})) << "Enter stays on the cell";
  }
  Key(Qt::Key_F2);
  Key(Qt::Key_Left);  // inside the editor Left moves the caret, not the cell
  Type("!");
  EXPECT_EQ(grid->Cells(1, 1), "ol!d");
  EXPECT_EQ(Current(), (TCellCall{1, 1}));
}

TEST_F(EditorTest, MovingAwayClosesTheEditorWithTheTextStored) {
  Type("5");
  Key(Qt::Key_Down);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(Current(), (TCellCall{1, 2}));
  EXPECT_EQ(grid->Cells(1, 1), "5");
  EXPECT_EQ(grid->Edits, (std::vector<TEditCall>{{1, 1, "5"}})) << "closing stores nothing more";
  EXPECT_EQ(QApplication::focusWidget(), grid.get());
}

TEST_F(EditorTest, ARefusedMoveKeepsTheEditorOpenOnItsCell) {
  grid->Refuse = [](Longint, Longint) { return true; };
  Type("7");
  Key(Qt::Key_Down);
  Click(1, 2);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(Current(), (TCellCall{1, 1}));
  EXPECT_EQ(grid->Selects.size(), 2u);
  Type("8");
  EXPECT_EQ(grid->Cells(1, 1), "78");
}

TEST_F(EditorTest, TextRewrittenDuringARefusedMoveIsShownInTheEditor) {
  // As a worksheet does: leaving the cell computes it and shows the result, then
  // the move is refused (the target is locked).
  grid->DuringSelect = [this](Longint, Longint) { grid->SetCells(1, 1, "42.00"); };
  grid->Refuse = [](Longint, Longint) { return true; };
  Type("=6*7");
  Key(Qt::Key_Down);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(EditorText(), "42.00");
  EXPECT_EQ(grid->Cells(1, 1), "42.00");
  EXPECT_EQ(LastEdit(), (TEditCall{1, 1, "=6*7"})) << "the rewrite is not stored again";
}

TEST_F(EditorTest, OnKeyPressSwallowsOrReplacesTypedCharacters) {
  grid->OnKeyPress = [](char32_t& key) {
    if (key == U'x') key = 0;
    if (key == U'a') key = U'b';
  };
  Type("xa");  // x is swallowed before editing starts; a opens the editor as b
  EXPECT_EQ(grid->Cells(1, 1), "b");
  Type("xa");  // and inside the editor
  EXPECT_EQ(grid->Cells(1, 1), "bb");
  EXPECT_EQ(grid->Edits, (std::vector<TEditCall>{{1, 1, "b"}, {1, 1, "bb"}}));
}

TEST_F(EditorTest, ClickOnTheCurrentCellOpensTheEditor) {
  Click(1, 2);
  EXPECT_FALSE(grid->EditorMode()) << "a click on another cell only moves there";
  Click(1, 2);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(EditorText(), "below");
}

TEST_F(EditorTest, AnAlwaysShownEditorFollowsTheCurrentCell) {
  grid->SetOptions(grid->Options() | goAlwaysShowEditor);
  ASSERT_TRUE(grid->EditorMode()) << "the focused grid shows its editor at once";
  EXPECT_EQ(EditorText(), "old");
  Key(Qt::Key_Down);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(Current(), (TCellCall{1, 2}));
  EXPECT_EQ(EditorText(), "below");
  Type("!");
  Key(Qt::Key_Escape);
  EXPECT_TRUE(grid->EditorMode()) << "Esc restores and stays";
  EXPECT_EQ(grid->Cells(1, 2), "below");
  // At the ends of the text Left and Right move to the next cell.
  Key(Qt::Key_Right);
  EXPECT_EQ(Current(), (TCellCall{2, 2}));
  Editor()->setCursorPosition(0);
  Key(Qt::Key_Left);
  EXPECT_EQ(Current(), (TCellCall{1, 2}));
  grid->SetEditorMode(false);
  EXPECT_EQ(QApplication::focusWidget(), grid.get());
}

TEST_F(EditorTest, NothingOpensWithoutTheEditingOption) {
  grid->SetOptions(grid->Options() & ~goEditing);
  Type("a");
  Key(Qt::Key_F2);
  Key(Qt::Key_Return);
  grid->SetEditorMode(true);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), "old");
}

TEST_F(EditorTest, TextsAreCutAt255Characters) {
  // Two-byte characters: the cut counts characters and never splits one.
  std::string long300;
  for (int i = 0; i < 300; ++i) long300 += "\xC3\xA9";
  grid->SetCells(2, 2, long300);
  EXPECT_EQ(grid->Cells(2, 2), long300.substr(0, 510));

  Key(Qt::Key_F2);
  Editor()->selectAll();
  QTest::keyClicks(Editor(), QString(256, QChar(u'z')));
  EXPECT_EQ(grid->Cells(1, 1), std::string(255, 'z'));
  EXPECT_EQ(EditorText().size(), 255) << "the editor shows what is stored";
}

TEST_F(EditorTest, TheEditorFollowsItsCellWhenTheGridScrolls) {
  grid->SetRowCount(100);
  Key(Qt::Key_F2);
  grid->SetTopRow(50);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_TRUE(grid->InplaceEditor()->geometry().isEmpty()) << "out of view it takes no space";
  Type("q");  // typing brings the cell back into view
  EXPECT_EQ(grid->Cells(1, 1), "oldq");
  const TRect cell = grid->CellRect(1, 1);
  ASSERT_FALSE(cell.IsEmpty());
  EXPECT_EQ(grid->InplaceEditor()->geometry(), QRect(cell.Left, cell.Top, cell.Width(), cell.Height()));
}

// Keys a user may press while editing that the line edit has no use for, or uses
// without changing the text: none may bounce between grid and editor, none may
// change the text or close the editor.
TEST_F(EditorTest, KeysTheEditorLeavesOrKeepsTheTextWith) {
  struct TCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods{};
  };
  std::vector<TCase> cases = {
      {.name = "Shift", .key = Qt::Key_Shift, .mods = Qt::ShiftModifier},
      {.name = "Ctrl", .key = Qt::Key_Control, .mods = Qt::ControlModifier},
      {.name = "Alt", .key = Qt::Key_Alt, .mods = Qt::AltModifier},
      {.name = "Menu", .key = Qt::Key_Menu},
      {.name = "Ctrl+B", .key = Qt::Key_B, .mods = Qt::ControlModifier},
      {.name = "Ctrl+Z", .key = Qt::Key_Z, .mods = Qt::ControlModifier},
      {.name = "Ctrl+A", .key = Qt::Key_A, .mods = Qt::ControlModifier},
      {.name = "Ctrl+C", .key = Qt::Key_C, .mods = Qt::ControlModifier},
      {.name = "Ctrl+V", .key = Qt::Key_V, .mods = Qt::ControlModifier},
      {.name = "Insert", .key = Qt::Key_Insert},
      {.name = "Delete at the end", .key = Qt::Key_Delete},
  };
  for (int f = 0; f < 12; ++f) cases.push_back({.name = "F1..F12", .key = Qt::Key(Qt::Key_F1 + f)});
  QApplication::clipboard()->clear();
  for (const bool gridFocused : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (gridFocused ? ", the grid focused" : ", the editor focused"));
      Key(Qt::Key_F2);
      ASSERT_TRUE(grid->EditorMode());
      if (gridFocused) grid->setFocus();  // as after a click on a grid line
      PressKey(Focused(), c.key, c.mods);
      EXPECT_TRUE(grid->EditorMode());
      EXPECT_EQ(EditorText(), "old");
      EXPECT_EQ(grid->Cells(1, 1), "old");
      Key(Qt::Key_Escape);
    }
  }
}

TEST_F(EditorTest, AKeyTheEditorLeavesReachesTheGridOnce) {
  // The grid's parent sees a key nobody used once, however it arrived.
  struct TCounter : QObject {
    QObject* watched = nullptr;
    int seen = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (o == watched && e->type() == QEvent::KeyPress) ++seen;
      return false;
    }
  } counter;
  counter.watched = grid.get();
  Key(Qt::Key_F2);
  qApp->installEventFilter(&counter);
  Key(Qt::Key_F5);
  EXPECT_EQ(counter.seen, 1) << "from the editor, up through the grid";
  grid->setFocus();
  counter.seen = 0;
  Key(Qt::Key_F5);
  EXPECT_EQ(counter.seen, 1) << "sent to the grid, handed to the editor";
  qApp->removeEventFilter(&counter);
  EXPECT_TRUE(grid->EditorMode());
}

TEST_F(EditorTest, FormulasTypedWithShiftReachTheCell) {
  struct TCase {
    const char* typed;
    bool gridFocused;  // the grid has the focus while its editor is open
  };
  for (const TCase c : {TCase{.typed = "=A1*(2+3)", .gridFocused = false},
                        TCase{.typed = "aB", .gridFocused = false},
                        TCase{.typed = "=@sum(A1..B2)^2%!", .gridFocused = true}}) {
    SCOPED_TRACE(c.typed);
    grid->SetCells(1, 1, "");
    Key(Qt::Key_F2);
    if (c.gridFocused) grid->setFocus();
    TypeText(grid.get(), c.typed);
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(1, 1), c.typed);
    Key(Qt::Key_Return);
  }
  // Typing on the closed grid opens the editor with a capital too.
  TypeText(grid.get(), "Xy");
  EXPECT_EQ(grid->Cells(1, 1), "Xy");
}

}  // namespace
}  // namespace calcora::testing
