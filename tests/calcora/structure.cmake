# Sheet structure: the cell store, adding, inserting, deleting and moving rows and
# columns, new sheet, and a seeded random run against a shadow model of the sheet
# (CALCORA_MODEL_STEPS sets its length; CALCORA_MODEL_SEED its seed), and seeded runs of
# records on demand against the eager records (CALCORA_RECORDS_STEPS, _SEEDS, _SEED).
calcora_add_test(calcora_structure_tests
  SOURCES
    structure_support.h
    structure_store_test.cpp
    structure_rows_test.cpp
    structure_drag_test.cpp
    structure_controls_test.cpp
    structure_model_test.cpp
    structure_drawn_rows_test.cpp
    structure_handlers_test.cpp
    structure_records_test.cpp
  LIBS Calcora::calcora
  QT)
