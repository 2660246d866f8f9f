# What a user reaches for in a spreadsheet: the clipboard, clearing and selecting all, the
# cell menu, the marks of failed entries; and a round trip through LibreOffice.
calcora_add_test(calcora_essentials_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/essentials_support.h
    ${CMAKE_CURRENT_LIST_DIR}/essentials_clipboard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/essentials_commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/essentials_libreoffice_test.cpp
  LIBS Calcora::calcora
  QT)
