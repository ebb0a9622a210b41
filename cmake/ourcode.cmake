# Compile settings for the project's own code: warnings are errors, and float
# arithmetic is never fused behind our back (the diagram defines every rounding).
# (-Wrestrict is off: g++ 12 reports overlapping copies inside std::string concatenation at -O3
# that cannot happen; clang, which builds the fuzz targets, has no such warning.)
function(vh_our_code target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
                         -ffp-contract=off)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# The sanitizer build optimises the code its tests run a little (-O1, as the sanitizers' authors
# advise), which nearly halves the time they take; the tests' own sources, most of what it
# compiles, stay unoptimised.
function(vh_runtime_code target)
  vh_our_code(${target})
  if(VH_SANITIZE)
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# One library per folder.
function(vh_library name)
  add_library(${name} STATIC ${ARGN})
  vh_runtime_code(${name})
endfunction()

# A GoogleTest executable registered with CTest.
function(vh_test name)
  add_executable(${name} ${ARGN})
  vh_our_code(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  # The release build tests the code as shipped, optimised in full (but for the header code a test
  # compiles too); a test's own source needs no more than -O1, which compiles in two thirds of the
  # time.
  if(NOT VH_SANITIZE)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  endif()
  # Eight test files compile as one source: most of a test file's compile time goes on the headers
  # and the test framework's templates, which each file would otherwise compile anew. A file's
  # helpers are then seen by the files after it in its batch (batches follow the names' order): two
  # of one name and signature fail to compile, but one a later file means to take from a header
  # would be taken from the earlier file; give a helper a name its folder does not use elsewhere,
  # and include every header a file uses (another file of its batch may not stay before it).
  # (A fixture in the anonymous namespace is no fault in a file included into another, whatever
  # GCC says of one in a header.)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# An application generated from its sheet files by diagramc, as a static library.
#   vh_application(TARGET SOURCE_DIR dir [PENDING file] [SERVICE_FIRST file] [SERVICE_LAST file] [MODULES file]
#                  [UBLOCK_NUMBERS file] [LATCH_LISTS file] [APP_NAME name] [COMPLETE])
# COMPLETE: the controller's whole application, which must have every word the runtime requires.
function(vh_application target)
  cmake_parse_arguments(A "COMPLETE" "SOURCE_DIR;PENDING;SERVICE_FIRST;SERVICE_LAST;MODULES;UBLOCK_NUMBERS;LATCH_LISTS;APP_NAME" "" ${ARGN})
  file(GLOB_RECURSE sheets CONFIGURE_DEPENDS ${A_SOURCE_DIR}/*.sheet ${A_SOURCE_DIR}/*.ublock)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  set(outputs)
  foreach(name store tables service init movers ee groups R10 R20 R40 R80 R160 sideeffects)
    list(APPEND outputs ${out}/app_${name}.cpp)
  endforeach()
  set(args --out ${out})
  # A generator built elsewhere may be named instead (the fuzz build takes the release build's:
  # one built with the fuzz build's instrumentation would only be slower to build and to run).
  if(VH_DIAGRAMC)
    set(generator ${VH_DIAGRAMC})
  else()
    set(generator diagramc)
  endif()
  set(deps ${generator} ${sheets})
  foreach(opt PENDING SERVICE_FIRST SERVICE_LAST MODULES UBLOCK_NUMBERS LATCH_LISTS)
    if(A_${opt})
      string(TOLOWER ${opt} flag)
      string(REPLACE "_" "-" flag ${flag})
      list(APPEND args --${flag} ${A_${opt}})
      list(APPEND deps ${A_${opt}})
    endif()
  endforeach()
  if(A_APP_NAME)
    list(APPEND args --app-name ${A_APP_NAME})
  endif()
  if(A_COMPLETE)
    list(APPEND args --complete)
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${generator} ${args} ${sheets}
    DEPENDS ${deps}
    COMMENT "Generating application ${target} from its sheets"
    VERBATIM)
  # With the hand-written part every application shares: what installs the folders above the
  # executive into its start and stop.
  add_library(${target} STATIC ${outputs} ${PROJECT_SOURCE_DIR}/app/layers.cpp
              ${PROJECT_SOURCE_DIR}/app/supervisor.cpp)
  vh_runtime_code(${target})
  target_link_libraries(${target} PUBLIC blocks data executive drivers canopen modbus service logs redundancy)
endfunction()

# Links a program with a generated application. The runtime reads the application's tables and the
# application calls the runtime, so the static libraries are scanned as one group.
function(vh_link_application target app)
  target_link_libraries(${target} PRIVATE
    "$<LINK_GROUP:RESCAN,${app},redundancy,logs,service,modbus,canopen,drivers,blocks,executive,data,platform,image>")
endfunction()
