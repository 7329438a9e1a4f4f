# Writes `path` only when `content` differs from what is there, so that a
# second configure touches no file and rebuilds nothing.
function(ne_write_if_changed path content)
  file(CONFIGURE OUTPUT ${path} CONTENT "${content}" @ONLY)
endfunction()

# ne_add_library(<name> [USES targets...] [LINKS libraries...])
# One static library per source folder, made of every .cpp below it, so that
# adding a file never means editing a list.
#   USES   the module's own targets this folder may include. Each must be
#          defined already, so a folder only uses folders above it in the
#          top-level order; the layering test holds the includes to this list.
#   LINKS  outside libraries (Qt, SQLite, ...).
function(ne_add_library name)
  cmake_parse_arguments(ARG "" "" "USES;LINKS" ${ARGN})
  foreach(dep IN LISTS ARG_USES)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "${name} uses ${dep}, which is not defined above it: "
                          "a folder may only use folders earlier in NE_FOLDERS")
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A subfolder with a CMakeLists.txt of its own is a target of its own.
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file IN LISTS own_lists)
    get_filename_component(subfolder ${list_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${subfolder}/")
  endforeach()
  if(NOT sources)
    # A folder whose code is still to come: keep the target so that its
    # dependants configure.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    ne_write_if_changed(${stub} "// no code in this folder yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_USES} ${ARG_LINKS})
  set_property(GLOBAL APPEND PROPERTY NE_MODULE_LIBRARIES ${name})
  ne_declare_layer(${name} ${CMAKE_CURRENT_SOURCE_DIR} "${ARG_USES}")
endfunction()

# Records for the layering test which folder a target is made of and which
# targets it declared; ne_write_layers writes them out once all are known.
function(ne_declare_layer name folder uses)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${folder})
  string(REPLACE ";" "," uses_text "${uses}")
  set_property(GLOBAL APPEND PROPERTY NE_LAYERS "${name} ${relative} ${uses_text}")
endfunction()

# One line a target: "<target> <folder> <used,targets>".
function(ne_write_layers path)
  get_property(layers GLOBAL PROPERTY NE_LAYERS)
  string(REPLACE ";" "\n" text "${layers}")
  ne_write_if_changed(${path} "${text}\n")
endfunction()

# The real fiscal documents the tests read live beside the checkout; a clone
# elsewhere finds them through NE_SAMPLES_DIR or the workplace's shared folder.
if(DEFINED ENV{NE_SAMPLES_DIR})
  set(NE_SAMPLES_DIR $ENV{NE_SAMPLES_DIR})
elseif(EXISTS ${CMAKE_SOURCE_DIR}/../shared/samples)
  get_filename_component(NE_SAMPLES_DIR ${CMAKE_SOURCE_DIR}/../shared/samples ABSOLUTE)
else()
  set(NE_SAMPLES_DIR /work/shared/samples)
endif()

# ne_add_gtest([PART part] LABELS labels... LIBS targets... [SOURCES files...]
#              [TIMEOUT seconds] [COSTS regex seconds [regex seconds]...])
# A GoogleTest program of one test folder, named after the folder below
# tests/ (tests/platform/data/sql gives ne_test_platform_data_sql), with
# "_<part>" when the folder holds several programs. Every test it holds is
# registered with CTest under the given labels ("db" tests run again on
# PostgreSQL) and fails when it runs longer than the time-out.
# COSTS tells CTest which of its tests take long (names matching the regex,
# about that many seconds under the sanitizers on one core), so that a run
# with no timings of its own yet (a clean clone) starts them first instead of
# leaving them to run alone at the end.
function(ne_add_gtest)
  cmake_parse_arguments(ARG "" "PART;TIMEOUT" "LABELS;LIBS;SOURCES;COSTS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "ne_test_${folder}")
  if(ARG_PART)
    set(name "${name}_${ARG_PART}")
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  ne_needs_moc(needs_moc ${ARG_SOURCES})
  if(NOT needs_moc)
    # No Qt object of its own: no moc step, no empty moc file to compile.
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  ne_links_qt(uses_qt ${ARG_LIBS})
  if(TARGET ne_test_pch_host AND uses_qt)
    target_precompile_headers(${name} REUSE_FROM ne_test_pch_host)
  endif()
  # Where the build batches sources (preset asan) a program's files are
  # batched too, so a file's own helpers need names the program's other files
  # do not use; helpers several files share live in tests/support.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ne_test_paths GTest::gtest GTest::gmock GTest::gtest_main)
  # The samples' folder is the workplace's, the same for every clone; the
  # checkout's own folders come from support/test_paths.h.
  target_compile_definitions(${name} PRIVATE NE_SAMPLES_DIR="${NE_SAMPLES_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  # The discovery script splits list values (a second label, a second
  # variable) into properties of their own, so the labels, environment and
  # time-out are set by a script of ours that runs after it, over the tests
  # it found.
  set(properties_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  # What tests leave in the temporary folder (slips and previews handed to a
  # viewer outlive their run) stays in the build tree, not the machine's /tmp.
  set(test_tmp ${CMAKE_BINARY_DIR}/test-tmp)
  string(CONCAT properties
       "file(MAKE_DIRECTORY \"${test_tmp}\")\n"
       "foreach(test IN LISTS ${name}_TESTS)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${ARG_LABELS}\" TIMEOUT ${ARG_TIMEOUT}\n"
       "                      ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;TMPDIR=${test_tmp}\")\n"
       "endforeach()\n")
  while(ARG_COSTS)
    list(POP_FRONT ARG_COSTS pattern seconds)
    string(CONCAT properties "${properties}"
         "foreach(test IN LISTS ${name}_TESTS)\n"
         "  if(test MATCHES \"${pattern}\")\n"
         "    set_tests_properties(\"\${test}\" PROPERTIES COST ${seconds})\n"
         "  endif()\n"
         "endforeach()\n")
  endwhile()
  ne_write_if_changed(${properties_script} "${properties}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_script})
endfunction()

# ne_needs_moc(<result> <sources>...)
# Whether any of the sources, or the header of the same name beside one
# (the files Qt's automatic moc reads), declares a Qt object.
function(ne_needs_moc result)
  set(found FALSE)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(folder ${path} DIRECTORY)
    get_filename_component(stem ${path} NAME_WLE)
    foreach(candidate ${path} ${folder}/${stem}.h)
      if(NOT found AND EXISTS ${candidate})
        file(STRINGS ${candidate} objects REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"")
        if(objects)
          set(found TRUE)
        endif()
      endif()
    endforeach()
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# ne_add_test_paths()
# The checkout's and the build's folders for the test programs
# (support/test_paths.h), in one generated source: a definition on every
# test's command line would tie each compilation to the clone's folder.
function(ne_add_test_paths)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/ne_test_paths.cpp)
  string(CONCAT content
      "#include \"support/test_paths.h\"\n"
      "namespace ne::testing {\n"
      "const char* SourceDir() { return \"${CMAKE_SOURCE_DIR}\"; }\n"
      "const char* BuildDir() { return \"${CMAKE_BINARY_DIR}\"; }\n"
      "const char* BuildTestOutputDir() { return \"${CMAKE_BINARY_DIR}/test-output\"; }\n"
      "const char* ModulePath() { return \"$<TARGET_FILE:notaentrada>\"; }\n"
      "const char* HostPath() { return \"$<TARGET_FILE:notaentrada-host>\"; }\n"
      "}\n")
  # Written at generation, when the module's and the host's files are known;
  # CMake leaves an unchanged file untouched, so nothing recompiles.
  file(GENERATE OUTPUT ${source} CONTENT "${content}")
  add_library(ne_test_paths STATIC ${source})
  target_include_directories(ne_test_paths PUBLIC ${CMAKE_SOURCE_DIR}/tests)
endfunction()

# ne_add_test_pch_host()
# The one precompiled header of tests/support/test_pch.h that every test
# program reuses. It is made by a program of its own with the flags the test
# programs share, and defines no macro that differs between them (Qt's test
# library is only on its include path: it defines the program's own folders),
# since clang refuses a precompiled header whose macros contradict the
# command line.
function(ne_add_test_pch_host)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/ne_test_pch_host.cpp)
  ne_write_if_changed(${source} "int main() { return 0; }\n")
  add_executable(ne_test_pch_host ${source})
  target_link_libraries(ne_test_pch_host PRIVATE Qt6::Widgets GTest::gtest GTest::gmock)
  target_include_directories(ne_test_pch_host PRIVATE
      $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
  # Named through the include path, so the wrapper CMake writes around it
  # names no folder of the clone.
  target_include_directories(ne_test_pch_host PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_precompile_headers(ne_test_pch_host PRIVATE <support/test_pch.h>)
  # Without the headers' time stamps inside, a rebuilt header is the same
  # file, and the compiler cache keeps what was compiled with it.
  target_compile_options(ne_test_pch_host PRIVATE -Xclang -fno-pch-timestamp)
endfunction()

# ne_add_library_pch_host()
# The one precompiled header of cmake/library_pch.h (Qt's widgets and the
# standard library) that the libraries compiled file by file reuse
# (ne_library_pch): most of a window's or a print layout's compile time
# alone is parsing them. Made by a library of its own with the libraries'
# flags and Qt Widgets' macros only (clang refuses a header whose macros
# contradict the command line).
function(ne_add_library_pch_host)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/ne_library_pch_host.cpp)
  ne_write_if_changed(${source} "// the libraries' shared precompiled header\n")
  add_library(ne_library_pch_host STATIC ${source})
  target_link_libraries(ne_library_pch_host PRIVATE Qt6::Widgets)
  target_include_directories(ne_library_pch_host PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
  target_precompile_headers(ne_library_pch_host PRIVATE <library_pch.h>)
  target_compile_options(ne_library_pch_host PRIVATE -Xclang -fno-pch-timestamp)
endfunction()

# ne_library_pch(<target>)
# The libraries' precompiled header for a library that links Qt Widgets and
# compiles file by file (UNITY_BUILD OFF): a print layout took 6 s alone,
# 3.3 s with it. A batch of the unity build parses the headers once for many
# files and compiles no faster with it, so batched libraries go without.
function(ne_library_pch target)
  if(TARGET ne_library_pch_host)
    target_precompile_headers(${target} REUSE_FROM ne_library_pch_host)
    # Where the header is, should the compiler ever read it instead.
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
  endif()
endfunction()

# ne_links_qt(<result> <targets>... [PATTERN regex])
# Whether any of the targets, or a target they link, is a Qt library (or one
# matching the pattern): the programs that link none (the generated XML
# bindings use Qt's macro names as element names) compile without the
# shared test header.
function(ne_links_qt result)
  cmake_parse_arguments(ARG "" "PATTERN" "" ${ARGN})
  if(NOT ARG_PATTERN)
    set(ARG_PATTERN "^Qt6::")
  endif()
  set(pending ${ARG_UNPARSED_ARGUMENTS})
  set(seen "")
  set(found FALSE)
  while(pending AND NOT found)
    list(POP_FRONT pending item)
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "${ARG_PATTERN}")
      set(found TRUE)
    else()
      get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endif()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# ne_qpdf_sources(<files>... [DIRECTORY dir])
# qpdf's JSON.hh declares a member vector of its own still-incomplete class,
# which clang's C++20 mode (constexpr destructors) refuses; the files that
# include qpdf compile as C++17 there, each on its own.
function(ne_qpdf_sources)
  cmake_parse_arguments(ARG "" "DIRECTORY" "" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set_source_files_properties(${ARG_UNPARSED_ARGUMENTS} DIRECTORY ${ARG_DIRECTORY}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON COMPILE_OPTIONS -std=c++17)
endfunction()
