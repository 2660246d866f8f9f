// The in-place editor: opening (printable key, F2, Enter, click on the current
// cell), each change stored through SetEditText, Esc restoring, closing on moves,
// staying open when SelectCell refuses, OnKeyPress, and the 255-character cut.
#include <QLineEdit>

#include "grid_probe.h"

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

}  // namespace
}  // namespace calcora::testing
