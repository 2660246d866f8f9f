# Files: the Calcora sheet, CSV and TSV, XLSX and ODS, and the spreadsheet peer's checks.
calcora_add_test(calcora_files_tests
  SOURCES
    files_support.h
    files_sheet_test.cpp
    files_csv_test.cpp
  LIBS Calcora::calcora
  QT)
