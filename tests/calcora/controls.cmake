# Cell controls and bitmaps: making and naming, placement, events through the real
# widgets, pictures in cells.
calcora_add_test(calcora_controls_tests
  SOURCES
    controls_fixture.h
    controls_making_test.cpp
    controls_layout_test.cpp
    controls_events_test.cpp
    controls_focus_test.cpp
    controls_bitmaps_test.cpp
    controls_scroll_pixels_test.cpp
    controls_containers_test.cpp
  LIBS Calcora::calcora
  QT)
