// Screen-reader access to the worksheet grid: a table (QAccessibleTableInterface) whose
// children are its cells (QAccessibleTableCellInterface), header cells included, and
// the change notifications the grid sends it. Not part of the API: a program reaches
// it through Qt's accessibility (QAccessible::queryAccessibleInterface), and screen
// readers through the platform's bridge (AT-SPI on Linux).
#pragma once

#include <string>

#include "calcora/runtime/real.h"

namespace calcora {

class TCalcora;

// Registers the grid's interface factory with Qt once; every grid's constructor asks.
void InstallGridAccessibility();

// A cell's shown text changed, or (Col, Row) = (-1, -1): texts moved or counts changed
// anywhere, so every cell interface handed out is stale.
void NotifyAccessibleText(TCalcora& Grid, Longint Col, Longint Row);

// The current cell or the selected range changed; (PrevCol, PrevRow) is the current
// cell before.
void NotifyAccessibleSelection(TCalcora& Grid, Longint PrevCol, Longint PrevRow);

// An entry of (Col, Row) failed: the cell's description, the failed-entry mark's text,
// changed.
void NotifyAccessibleEntryError(TCalcora& Grid, Longint Col, Longint Row);

}  // namespace calcora
