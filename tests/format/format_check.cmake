# Fails when clang-format would change any C++ file of Talvane, naming the
# files. Run as cmake -DCLANG_FORMAT=<program name> -DROOT=<source folder> -P.
# Where that program is not installed it says so and stops, which ctest
# reports as skipped (the test's SKIP_REGULAR_EXPRESSION): only then does it
# print that line.
find_program(clang_format_path "${CLANG_FORMAT}")
if(NOT clang_format_path)
  message(NOTICE "format check skipped: ${CLANG_FORMAT} is not installed (scripts/install-deps.sh installs it)")
  return()
endif()
set(CLANG_FORMAT "${clang_format_path}")
# It first makes sure it would notice at all: a function indented by two
# spaces must be refused, or the check proves nothing.
set(wrong "int Twice(int x)\n{\n  return 2 * x;\n}\n")
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/format_wrong.cpp" "${wrong}")
execute_process(
  COMMAND "${CLANG_FORMAT}" --dry-run -Werror "--assume-filename=${ROOT}/format_wrong.cpp"
  INPUT_FILE "${CMAKE_CURRENT_BINARY_DIR}/format_wrong.cpp"
  RESULT_VARIABLE refused OUTPUT_QUIET ERROR_QUIET)
file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/format_wrong.cpp")
if(refused EQUAL 0)
  message(FATAL_ERROR "${CLANG_FORMAT} accepted a file indented in another style; is ${ROOT}/.clang-format read?")
endif()

set(files)
foreach(folder app assets bench common compass fileaccess fuzz map places route tests tools)
  file(GLOB_RECURSE found "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  list(APPEND files ${found})
endforeach()
execute_process(
  COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${files}
  RESULT_VARIABLE status ERROR_VARIABLE complaints)
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted" lines "${complaints}")
  list(TRANSFORM lines REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted" "")
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n  " named)
  message(FATAL_ERROR "Not in the project's style (run ${CLANG_FORMAT} -i on them):\n  ${named}")
endif()
list(LENGTH files count)
message(STATUS "${count} files in the project's style")
