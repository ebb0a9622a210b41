# Compile settings for the project's own code: warnings are errors, and float
# arithmetic is never fused behind our back (the diagram defines every rounding).
function(vh_our_code target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -ffp-contract=off)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# One library per folder.
function(vh_library name)
  add_library(${name} STATIC ${ARGN})
  vh_our_code(${name})
endfunction()

# A GoogleTest executable registered with CTest.
function(vh_test name)
  add_executable(${name} ${ARGN})
  vh_our_code(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
