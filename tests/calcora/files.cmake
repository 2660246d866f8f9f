# Files: the Calcora sheet, CSV and TSV, XLSX and ODS, and the spreadsheet peer's checks.
calcora_add_test(calcora_files_tests
  SOURCES
    files_support.h
    files_sheet_test.cpp
    files_csv_test.cpp
    files_peer.h
    files_xlsx_test.cpp
    files_packed_test.cpp
  LIBS Calcora::calcora
  QT)
# The documented example is read by the tests: the documentation and the reader agree.
target_compile_definitions(calcora_files_tests PRIVATE CALCORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The XLSX read tests write their sheets with libxlsxwriter, as another program would.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CALCORA_TEST_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_link_libraries(calcora_files_tests PRIVATE PkgConfig::CALCORA_TEST_XLSXWRITER)
