# Grid core: frame and store, drawing, selection and entry, styling and locking.
calcora_add_test(calcora_core_tests
  SOURCES
    core_support.h
    core_store_test.cpp
    core_drawing_test.cpp
    core_palette_test.cpp
    core_entry_test.cpp
    core_styling_test.cpp
    core_scroll_pixels_test.cpp
    core_right_to_left_test.cpp
  LIBS Calcora::calcora
  QT)
