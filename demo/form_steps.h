// Steps a user takes on the main form, run one after another through the form's own
// controls: the demo's --run and --showcase options use them to bring the form into
// a known state (for a picture, or for a check from outside the program).
#pragma once

#include <string>
#include <string_view>

namespace calcora {

class TForm1;

// Steps, separated by commas:
//   SetFormulas         presses "Set Formulas"
//   cell=C:R            clicks cell (C, R), making it the current cell (a cell out of
//                       view is scrolled to first, as a user would)
//   format=NAME         picks NAME (ffFixed, ...) in the format list
//   precision=N         sets the precision to N
//   align=Left|Right|Center   checks that alignment's radio button
//   type=NAME           picks NAME (cttext, ...) in the cell type list
//   colour=#RRGGBB      the colour dialog the next step opens answers with it
//   font=FACE:POINTS    the font dialog the next step opens answers with it
//   METHOD              picks METHOD (AddRow, MakeButton, ...) in the methods list
//                       and presses "Execute Method"
//   dump=FILE           writes what every cell holds to FILE, one line a cell:
//                       "C,R", its type, shown text, formula, format:decimals,
//                       alignment, "locked" or "-", and its controls as Kind:Caption,
//                       "(hidden)" after one not shown (or "-"), separated by tabs
//   exit                chooses File > Exit; the steps after it are not taken
// A dialog that no colour= or font= step answers is cancelled. Returns a message
// naming the first step that cannot be taken (the steps before it have run), or an
// empty text when every step ran.
std::string RunFormSteps(TForm1& form, std::string_view steps);

// The steps behind the README's picture: numbers and sums, a button, a check box
// and coloured cells.
inline constexpr std::string_view ShowcaseSteps =
    "SetFormulas,"
    "cell=3:2,MakeButton,"
    "cell=3:4,MakeCheckBox,"
    "cell=1:11,colour=#FFE08A,SetCellBrush,"
    "cell=2:11,colour=#FFE08A,SetCellBrush,"
    "cell=3:7,colour=#BFE3FF,SetRowBrush,"
    "cell=4:9";

}  // namespace calcora
