# One run of the demonstration program itself: it takes a user's steps on its form
# (Set Formulas, then methods picked from the list and run with Execute Method),
# writes what its cells hold and ends through File > Exit. The cells must show
# what those steps do.
#
# cmake -DDEMO=<calcora_demo> -DOUT=<folder> -P end_to_end.cmake
set(cells "${OUT}/end_to_end_cells.txt")
file(REMOVE "${cells}")
set(steps "SetFormulas,AddRow,cell=3:2,MakeButton,cell=1:3,format=ffFixed,precision=3,SetCellFormat,cell=4:9,dump=${cells},exit")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "${DEMO}" --run "${steps}"
  RESULT_VARIABLE exit_code ERROR_VARIABLE errors TIMEOUT 60)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "the demo ended with ${exit_code}: ${errors}")
endif()
file(READ "${cells}" dump)

# Each expectation: a cell's line, from its place to its controls, tab-separated.
set(tab "\t")
set(expected
  # Set Formulas: the numbers right-aligned, their sum, column 2 through formulas.
  "1,1${tab}ctformula${tab}1.00${tab}1${tab}ffNumber:2${tab}taRightJustify${tab}-${tab}-"
  "1,10${tab}ctformula${tab}10.00${tab}10${tab}ffNumber:2${tab}taRightJustify${tab}-${tab}-"
  "1,11${tab}ctformula${tab}55.00${tab}=a1+a2+a3+a4+a5+a6+a7+a8+a9+a10${tab}ffNumber:2${tab}taRightJustify${tab}-${tab}-"
  "2,4${tab}ctformula${tab}4.00${tab}=a4${tab}ffNumber:2${tab}taRightJustify${tab}-${tab}-"
  "2,11${tab}ctformula${tab}55.00${tab}=b1+b2+b3+b4+b5+b6+b7+b8+b9+b10${tab}ffNumber:2${tab}taRightJustify${tab}-${tab}-"
  # AddRow: a row 50 whose header nothing writes.
  "0,50${tab}ctformula${tab}${tab}${tab}ffNumber:2${tab}taLeftJustify${tab}-${tab}-"
  # MakeButton on (3, 2): a button captioned Button; the cell holds an object now.
  "3,2${tab}ctobject${tab}${tab}${tab}ffNumber:2${tab}taLeftJustify${tab}-${tab}Button:Button"
  # SetCellFormat with ffFixed and precision 3 on (1, 3), computed before: the format
  # is set, the shown text waits for the next computation.
  "1,3${tab}ctformula${tab}3.00${tab}3${tab}ffFixed:3${tab}taRightJustify${tab}-${tab}-"
)
foreach(line IN LISTS expected)
  string(FIND "${dump}" "\n${line}\n" at)
  if(at EQUAL -1)
    string(REPLACE "${tab}" "<TAB>" shown "${line}")
    message(SEND_ERROR "missing from the cells: ${shown}")
  endif()
endforeach()
