# Formula calculation: cell names, CalculateCell, sheet functions, recalculation.
calcora_add_test(calcora_formula_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/formulas_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/formulas_addressing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formulas_calculate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formulas_sheet_functions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formulas_recalc_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formulas_skipping_sweep_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formulas_entry_texts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formulas_locales_test.cpp
  LIBS Calcora::calcora
  QT)
