# ne_add_library(<name> [DEPS targets...])
# One static library per source folder, made of every .cpp below it, so that
# adding a file never means editing a list.
function(ne_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A folder whose code is still to come: keep the target so that its
    # dependants configure.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no code in this folder yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY NE_MODULE_LIBRARIES ${name})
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

# ne_add_gtest(<name> LABELS labels... LIBS targets... [SOURCES files...])
# A GoogleTest program of one test folder; every test it holds is registered
# with CTest under the given labels ("db" tests run again on PostgreSQL).
function(ne_add_gtest name)
  cmake_parse_arguments(ARG "" "" "LABELS;LIBS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
      NE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      NE_SAMPLES_DIR="${NE_SAMPLES_DIR}"
      NE_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  # The discovery script splits list values (a second label, a second
  # variable) into properties of their own, so the labels and environment are
  # set by a script of ours that runs after it, over the tests it found.
  set(properties_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties_script}
       "foreach(test IN LISTS ${name}_TESTS)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${ARG_LABELS}\"\n"
       "                      ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8\")\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_script})
endfunction()
