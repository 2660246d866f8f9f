// Calcora: the worksheet grid widget for Qt 6 Widgets. The one header an application
// includes first: the grid TCalcora with its cell record, the controls a form around it
// uses, and the application object that shows the errors of event handlers.
#pragma once

#include "calcora/grid/grid.h"
#include "calcora/ui/application.h"
#include "calcora/ui/controls.h"
