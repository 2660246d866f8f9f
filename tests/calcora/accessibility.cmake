# Screen-reader access through Qt's accessibility API: the grid as a table of cells,
# the cells' names, values and descriptions, selection, focus, events.
calcora_add_test(calcora_accessibility_tests
  SOURCES
    accessibility_test.cpp
  LIBS Calcora::calcora
  QT)

# The events, where Qt hands them on: with Qt's bridge to a screen reader's bus active.
add_test(NAME accessibility.events_on_the_bus
  COMMAND ${PROJECT_SOURCE_DIR}/tests/accessibility_bus.sh
          $<TARGET_FILE:calcora_accessibility_tests> --gtest_filter=GridAccessEvents.*)
set_tests_properties(accessibility.events_on_the_bus PROPERTIES
  ENVIRONMENT CALCORA_ACCESSIBILITY_REQUIRED=1 TIMEOUT 120)
