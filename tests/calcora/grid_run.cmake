# The grid-operation run of fuzz/grid_run.h from a seed, without clang:
# CALCORA_GRIDRUN_STEPS operations (default 70000), seed CALCORA_GRIDRUN_SEED.
calcora_add_test(calcora_grid_run_tests
  SOURCES
    grid_run_test.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/grid_run.h
    ${PROJECT_SOURCE_DIR}/fuzz/grid_run.cpp
  LIBS Calcora::calcora
  QT)
target_include_directories(calcora_grid_run_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
