# Undo and redo: the keys, the cell menu, the host's groups and bounds, and the seeded
# model run of every kind of step.
calcora_add_test(calcora_undo_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/undo_keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/undo_model_test.cpp
  LIBS Calcora::calcora
  QT)
