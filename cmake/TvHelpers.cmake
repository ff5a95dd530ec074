# Shared build helpers. Tests discover themselves through gtest_discover_tests.

# Tests find the shared corpus, the install layout and the sources through
# TV_SHARED_DIR, TV_BIN_DIR and TV_SOURCE_ROOT, set inside each test program.
function(tv_test_paths name)
  target_sources(${name} PRIVATE ${TV_SOURCE_ROOT}/cmake/test_env.cpp)
  target_compile_definitions(${name} PRIVATE
    TV_TEST_SHARED_DIR="${TV_SHARED_DIR}" TV_TEST_BIN_DIR="${TV_BIN_DIR}" TV_TEST_SOURCE_ROOT="${TV_SOURCE_ROOT}")
endfunction()

# tv_unit_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# Every test program links the shared test kit (tests/support).
function(tv_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tvtestkit GTest::gtest GTest::gtest_main Threads::Threads)
  tv_test_paths(${name})
  gtest_discover_tests(${name}
    PROPERTIES LABELS unit
    DISCOVERY_TIMEOUT 60)
endfunction()

# tv_integration_test(NAME SOURCES ... LIBS ... [DEPENDS targets...] [SANITIZED])
# Integration tests need the whole install layout; in the sanitizer
# configuration the target still exists (so that callers may set its
# properties) but is neither built nor registered. SANITIZED marks a corpus
# test that needs no more than the libraries it links: the sanitizer build
# builds and runs it too.
function(tv_integration_test name)
  cmake_parse_arguments(T "SANITIZED" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(TV_UNIT_ONLY AND NOT T_SANITIZED)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} tvtestkit GTest::gtest GTest::gtest_main Threads::Threads)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tvtestkit GTest::gtest GTest::gtest_main Threads::Threads)
  tv_test_paths(${name})
  if(T_DEPENDS AND NOT TV_UNIT_ONLY)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS integration TIMEOUT 1200
    DISCOVERY_TIMEOUT 60)
endfunction()

# tv_plugin_module(NAME SOURCES ... LIBS ... OUTPUT_DIRECTORY dir [INCLUDES dirs...])
# A module as the engine loads writer plug-ins: NAME.so in `dir`, its symbols
# hidden but for what the sources export, and no undefined symbols.
function(tv_plugin_module name)
  cmake_parse_arguments(M "" "OUTPUT_DIRECTORY" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIRECTORY}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE ${M_INCLUDES})
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# tv_header_check(NAME HEADERS globs... LIBS ... [INCLUDES dirs...])
# Every header the globs match compiles on its own: an object library with one
# source per header that includes nothing else.
function(tv_header_check name)
  cmake_parse_arguments(H "" "" "HEADERS;LIBS;INCLUDES" ${ARGN})
  file(GLOB headers CONFIGURE_DEPENDS ${H_HEADERS})
  set(units)
  foreach(header IN LISTS headers)
    get_filename_component(stem ${header} NAME_WE)
    get_filename_component(folder ${header} DIRECTORY)
    get_filename_component(folder ${folder} NAME)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/${name}/${folder}_${stem}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n")
    list(APPEND units ${unit})
  endforeach()
  add_library(${name} OBJECT ${units})
  target_include_directories(${name} PRIVATE ${H_INCLUDES})
  target_link_libraries(${name} PRIVATE ${H_LIBS})
endfunction()

# tv_writer_plugin(NAME [FROM writer-library] [SOURCES ...] LIBS ...
#                  DISPLAY "Writer name" TYPE "WXBN" CREATOR "MSWD" EXT "docx"
#                  KIND document|image|reader [RESOURCES dir] [FILTERID XXXX]
#                  [HIDE static-libs...])
# Builds Filters/NAME.so exporting only plugin_main, its descriptor NAME.desc
# and, when a resources folder is given, its resource file NAME.rsrc. The
# symbols of the static libraries HIDE names (tvoffice...) stay inside.
# FROM names the writer's library (tv_writer_library): the plug-in takes its
# objects (an OBJECT library) or links it, and adds the calling folder's
# plugin/*.cpp (its c_cofifdata::write_filter).
function(tv_writer_plugin name)
  cmake_parse_arguments(P "" "FROM;DISPLAY;TYPE;CREATOR;EXT;KIND;RESOURCES;FILTERID" "SOURCES;LIBS;HIDE" ${ARGN})
  if(P_FROM)
    file(GLOB entry CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/plugin/*.cpp)
    get_target_property(from_type ${P_FROM} TYPE)
    if(from_type STREQUAL "OBJECT_LIBRARY")
      list(PREPEND P_SOURCES $<TARGET_OBJECTS:${P_FROM}>)
    endif()
    list(APPEND P_SOURCES ${entry})
    list(PREPEND P_LIBS ${P_FROM})
  endif()
  tv_plugin_module(${name} SOURCES ${P_SOURCES} LIBS ${P_LIBS} OUTPUT_DIRECTORY ${TV_FILTERS_DIR})
  if(P_HIDE)
    list(TRANSFORM P_HIDE PREPEND lib)
    list(TRANSFORM P_HIDE APPEND .a)
    list(JOIN P_HIDE ":" hidden)
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,${hidden})
  endif()
  set(desc "name=${P_DISPLAY}\ntype=${P_TYPE}\ncreator=${P_CREATOR}\nextension=${P_EXT}\nkind=${P_KIND}\nlibrary=${name}.so\n")
  if(P_FILTERID)
    string(APPEND desc "filterid=${P_FILTERID}\n")
  endif()
  file(WRITE ${TV_FILTERS_DIR}/${name}.desc "${desc}")
  if(P_RESOURCES)
    tv_compile_resources(${name} ${P_RESOURCES} ${TV_FILTERS_DIR}/${name}.rsrc)
  endif()
endfunction()

# tv_writer_library(NAME OBJECT|STATIC LIBS ... [HOST_RECORDS])
# A writer's code: every src/*.cpp of the calling folder, position
# independent with hidden symbols, its include/ public and src/ private.
# HOST_RECORDS adds the engine's headers of the host's selector records.
function(tv_writer_library name kind)
  cmake_parse_arguments(W "HOST_RECORDS" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${name} ${kind} ${sources})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${W_LIBS})
  if(W_HOST_RECORDS)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/platform/engine/include)
  endif()
endfunction()

# tv_writer_unit_tests(NAME LIBS ... [SOURCES extra...] [RESOURCES_DEFINE MACRO]
#                      [SOURCE_DIR_DEFINE MACRO] [EXCLUDE regex])
# A writer's unit tests: every tests/*.cpp of the calling folder but those
# EXCLUDE matches, which see tests/ and src/. With RESOURCES_DEFINE the writer's resources are compiled
# into a resource file of the tests' own (so they run where the plug-in is not
# built), whose path MACRO names. SOURCE_DIR_DEFINE names a macro holding the
# calling folder. No test sources: no target.
function(tv_writer_unit_tests name)
  cmake_parse_arguments(U "" "RESOURCES_DEFINE;SOURCE_DIR_DEFINE;EXCLUDE" "LIBS;SOURCES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(U_EXCLUDE)
    list(FILTER tests EXCLUDE REGEX "${U_EXCLUDE}")
  endif()
  if(NOT tests)
    return()
  endif()
  tv_unit_test(${name} SOURCES ${tests} ${U_SOURCES} LIBS ${U_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/src)
  if(U_RESOURCES_DEFINE)
    set(rsrc ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.rsrc)
    tv_compile_resources(${name} ${CMAKE_CURRENT_SOURCE_DIR}/resources ${rsrc})
    target_compile_definitions(${name} PRIVATE ${U_RESOURCES_DEFINE}="${rsrc}")
  endif()
  if(U_SOURCE_DIR_DEFINE)
    target_compile_definitions(${name} PRIVATE ${U_SOURCE_DIR_DEFINE}="${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
endfunction()

# tv_writer_corpus_tests(NAME PLUGINS filters...)
# A writer's integration tests (tests/integration/*.cpp of the calling
# folder): the corpus through the command-line driver with the given
# plug-ins. No test sources: no target.
function(tv_writer_corpus_tests name)
  cmake_parse_arguments(C "" "" "PLUGINS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/integration/*.cpp)
  if(NOT tests)
    return()
  endif()
  tv_integration_test(${name} SOURCES ${tests} LIBS tvmac DEPENDS ${C_PLUGINS} tessivarox-cli nuvik)
endfunction()
