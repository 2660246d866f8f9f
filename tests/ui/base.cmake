# Graphics, canvas, components, controls and the application object.
calcora_add_test(ui_base_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/base_application_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/base_canvas_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/base_component_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/base_controls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/base_form.ui
    ${CMAKE_CURRENT_LIST_DIR}/base_graphics_test.cpp
  LIBS calcora_ui_base
  QT)
