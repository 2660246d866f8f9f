# The grid's Qt signals: change paths, order against the events, slots that change
# the sheet.
calcora_add_test(calcora_signals_tests
  SOURCES
    signals_test.cpp
  LIBS Calcora::calcora
  QT)
