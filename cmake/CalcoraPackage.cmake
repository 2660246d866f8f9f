# The libraries as a package: export macros and symbol visibility, position-independent
# code (the Designer plugin links the libraries into a module), and the install rules
# that let another project say find_package(Calcora 0.1 REQUIRED) or ask pkg-config
# for calcora.
include(GenerateExportHeader)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Every header is reached as <calcora/...>, installed and in the source tree alike.
set(CALCORA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
set(CALCORA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Calcora)
# Headers an application never includes: implementation parts of a layer.
set(CALCORA_PRIVATE_HEADERS
  "(/detail/|_detail\\.h$|_p\\.h$|/axis\\.h$|/axis_geometry\\.h$|/inplace_edit\\.h$|/latin_glyphs\\.h$|/cell_key\\.h$|/cell_store\\.h$|/recalc_state\\.h$|/grid_accessible\\.h$)")

# The headers among a target's sources that an application may include, as paths
# relative to the project's source folder.
function(_calcora_public_headers target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(headers "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$" OR source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE path)
    if(NOT "/${path}" MATCHES "${CALCORA_PRIVATE_HEADERS}")
      list(APPEND headers ${path})
    endif()
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# calcora_package_library(<target> <folder> <export name> [PARTS <object libraries>])
# Gives <target> its export header calcora/<folder>/export.h (macro
# CALCORA_<FOLDER>_EXPORT, or CALCORA_EXPORT for the grid itself), hidden symbols by default, and its place in the
# package as Calcora::<export name>. PARTS are object libraries compiled into <target>:
# they export through its macro.
# The header also defines CALCORA_<FOLDER>_AUTOTEST_EXPORT (CALCORA_AUTOTEST_EXPORT for
# the grid), for the internal classes and functions that Calcora's own tests reach: it
# exports only in a build with the tests (CALCORA_BUILD_TESTS defines
# CALCORA_BUILD_INTERNAL), so the libraries an application gets carry no test seams.
function(calcora_package_library target folder exportName)
  cmake_parse_arguments(ARG "" "" "PARTS" ${ARGN})
  if(folder STREQUAL "grid")
    set(base CALCORA)
  else()
    string(TOUPPER "CALCORA_${folder}" base)
  endif()
  set(autotest "
/* Internal parts that Calcora's own tests reach: exported from a build with its tests only. */
#ifdef CALCORA_BUILD_INTERNAL
#  define ${base}_AUTOTEST_EXPORT ${base}_EXPORT
#else
#  define ${base}_AUTOTEST_EXPORT
#endif
")
  generate_export_header(${target} BASE_NAME ${base}
    EXPORT_FILE_NAME ${PROJECT_BINARY_DIR}/include/calcora/${folder}/export.h
    CUSTOM_CONTENT_FROM_VARIABLE autotest)
  get_target_property(type ${target} TYPE)
  foreach(t IN ITEMS ${target} ${ARG_PARTS})
    set_target_properties(${t} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${t} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
      $<INSTALL_INTERFACE:${CALCORA_INSTALL_INCLUDEDIR}>)
    if(CALCORA_BUILD_TESTS)
      target_compile_definitions(${t} PUBLIC $<BUILD_INTERFACE:CALCORA_BUILD_INTERNAL>)
    endif()
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_definitions(${t} PUBLIC ${base}_STATIC_DEFINE)
    elseif(NOT t STREQUAL target)
      # The part's objects end up in the shared library: they export, not import.
      target_compile_definitions(${t} PRIVATE ${target}_EXPORTS)
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${exportName})
  # For calcora.pc: a library goes before the ones it was packaged after, which it uses.
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_property(libs GLOBAL PROPERTY CALCORA_PC_LIBS)
  set_property(GLOBAL PROPERTY CALCORA_PC_LIBS "-l${name} ${libs}")
  if(type STREQUAL "STATIC_LIBRARY")
    set_property(GLOBAL APPEND_STRING PROPERTY CALCORA_PC_CFLAGS " -D${base}_STATIC_DEFINE")
  endif()
  if(type STREQUAL "SHARED_LIBRARY")
    set_target_properties(${target} PROPERTIES
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
    if(NOT APPLE)
      # The libraries find each other beside themselves once installed.
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    endif()
  endif()

  install(TARGETS ${target} EXPORT CalcoraTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(t IN ITEMS ${target} ${ARG_PARTS})
    _calcora_public_headers(${t} headers)
    foreach(header IN LISTS headers)
      cmake_path(GET header PARENT_PATH subdir)
      install(FILES ${PROJECT_SOURCE_DIR}/${header}
        DESTINATION ${CALCORA_INSTALL_INCLUDEDIR}/${subdir})
    endforeach()
  endforeach()
  install(FILES ${PROJECT_BINARY_DIR}/include/calcora/${folder}/export.h
    DESTINATION ${CALCORA_INSTALL_INCLUDEDIR}/calcora/${folder})
endfunction()

# The export set, the package configuration and its version file, and calcora.pc. A 0.x
# series makes no promise across minor versions: 0.1.x satisfies find_package(Calcora
# 0.1) only.
function(calcora_package_files)
  install(EXPORT CalcoraTargets NAMESPACE Calcora::
    FILE CalcoraTargets.cmake DESTINATION ${CALCORA_INSTALL_CMAKEDIR})
  set(CALCORA_QT_VERSION "")
  if(CALCORA_BUILD_GUI)
    set(CALCORA_QT_VERSION ${Qt6_VERSION_MAJOR}.${Qt6_VERSION_MINOR})
  endif()
  # A static grid brings the file libraries it links privately (pkg-config names).
  set(CALCORA_STATIC_FILE_LIBS "")
  if(TARGET calcora_calcora)
    get_target_property(grid_type calcora_calcora TYPE)
    if(grid_type STREQUAL "STATIC_LIBRARY")
      get_property(CALCORA_STATIC_FILE_LIBS GLOBAL PROPERTY CALCORA_FILE_LIBS)
    endif()
  endif()
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/CalcoraConfig.cmake.in
    ${PROJECT_BINARY_DIR}/CalcoraConfig.cmake
    INSTALL_DESTINATION ${CALCORA_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/CalcoraConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/CalcoraConfig.cmake
    ${PROJECT_BINARY_DIR}/CalcoraConfigVersion.cmake
    DESTINATION ${CALCORA_INSTALL_CMAKEDIR})

  set(pcdir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH CALCORA_PC_TO_PREFIX "/${pcdir}" "/")
  string(REGEX REPLACE "/$" "" CALCORA_PC_TO_PREFIX "${CALCORA_PC_TO_PREFIX}")
  set(CALCORA_PC_REQUIRES "")
  if(CALCORA_QT_VERSION)
    set(CALCORA_PC_REQUIRES "Qt6Widgets >= ${CALCORA_QT_VERSION}")
  endif()
  foreach(lib IN LISTS CALCORA_STATIC_FILE_LIBS)
    string(APPEND CALCORA_PC_REQUIRES ", ${lib}")
  endforeach()
  get_property(CALCORA_PC_LIBS GLOBAL PROPERTY CALCORA_PC_LIBS)
  get_property(CALCORA_PC_CFLAGS GLOBAL PROPERTY CALCORA_PC_CFLAGS)
  string(STRIP "${CALCORA_PC_LIBS}" CALCORA_PC_LIBS)
  string(STRIP "${CALCORA_PC_CFLAGS}" CALCORA_PC_CFLAGS)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/calcora.pc.in ${PROJECT_BINARY_DIR}/calcora.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/calcora.pc DESTINATION ${pcdir})
endfunction()
