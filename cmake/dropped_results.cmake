# A dropped success word is a compile error in our code: each case of tests/dropped_results/drops.cpp
# drops one and must fail to compile with the unused-result warning, under the warnings our code is
# built with; the same file without a case must compile.
set(_drops ${PROJECT_SOURCE_DIR}/tests/dropped_results/drops.cpp)
set(_flags -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I${PROJECT_SOURCE_DIR})
add_test(NAME dropped_results_kept_compile COMMAND ${CMAKE_CXX_COMPILER} ${_flags} -DDROP=0 ${_drops})
foreach(case 1 2 3 4 5)
  add_test(NAME dropped_results_case_${case}_refused COMMAND ${CMAKE_CXX_COMPILER} ${_flags} -DDROP=${case} ${_drops})
  set_tests_properties(dropped_results_case_${case}_refused PROPERTIES
                       PASS_REGULAR_EXPRESSION "ignoring return value[^\n]*nodiscard|unused-result")
endforeach()
