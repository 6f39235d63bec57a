# Read after each library's project() (CMAKE_PROJECT_INCLUDE). A library
# dates its build by asking git when its headers and sources last changed,
# and writes that date into cvsdate.h (tparser prints it on its first line).
# A copy kept in another repository has none of that history, and the
# library's CMakeLists.txt stops on an empty answer, so that one question is
# answered here with the date git gives for the copied commit.
set(_husky_files_date_husky "2023-02-24")
set(_husky_files_date_smapi "2022-01-23")
set(_husky_files_date_fidoconf "2023-01-07")

function(execute_process)
  if(NOT ARGV1 STREQUAL "git" OR NOT ARGV2 STREQUAL "log")
    _execute_process(${ARGV})
    return()
  endif()
  list(FIND ARGV OUTPUT_VARIABLE at)
  if(at EQUAL -1 OR NOT DEFINED _husky_files_date_${PROJECT_NAME})
    message(FATAL_ERROR "files_date.cmake: no date for ${PROJECT_NAME}: ${ARGV}")
  endif()
  math(EXPR at "${at} + 1")
  list(GET ARGV ${at} variable)
  set(${variable} "${_husky_files_date_${PROJECT_NAME}}" PARENT_SCOPE)
endfunction()
