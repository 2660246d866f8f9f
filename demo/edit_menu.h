// The demo's Edit menu: Undo, Redo, Cut, Copy, Paste, Delete and Select All on the
// grid, beside the File menu.
#pragma once

class QMenu;
class QMenuBar;

namespace calcora {

class TCalcora;

// Adds the menu ("Edit1") to the menu bar; each command acts on the grid and gives
// it the keyboard back. Undo (Ctrl+Z) and Redo (Ctrl+Y, Ctrl+Shift+Z) are the grid's
// undo stack's actions. Cut's shortcut is Shift+Delete: Ctrl+X is File > Exit's outside the grid,
// and the grid takes Ctrl+X itself while it has the focus.
QMenu* AddEditMenu(QMenuBar& Bar, TCalcora& Grid);

}  // namespace calcora
