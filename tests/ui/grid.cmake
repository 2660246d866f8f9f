# The base string grid: row/column geometry, keyboard, mouse, editor, painting.
calcora_add_test(ui_grid_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/grid_probe.h
    ${CMAKE_CURRENT_LIST_DIR}/grid_axis_geometry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grid_editor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grid_events_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grid_geometry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grid_keyboard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grid_mouse_test.cpp
  LIBS Calcora::ui
  QT)
