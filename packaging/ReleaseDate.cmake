# talvane_rfc2822_date(<YYYY-MM-DD> <out var>): the date as a Debian
# changelog's trailer writes it, "Mon, 14 Dec 2026 00:00:00 +0000", so that
# one date serves the metainfo and the changelog. CMake's own TIMESTAMP
# only formats the current time.
function(talvane_rfc2822_date iso out)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "release date '${iso}' is not YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  math(EXPR month "${CMAKE_MATCH_2}")  # drops the leading zero
  math(EXPR day "${CMAKE_MATCH_3}")
  # Sakamoto's weekday: January and February count in the year before.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR m "${month} - 1")
  list(GET offsets ${m} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} dname)
  list(GET months ${m} mname)
  set(${out} "${dname}, ${day} ${mname} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
