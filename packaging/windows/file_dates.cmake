# Run by cpack once the files are staged and before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): every staged file and folder gets the date of
# the release's last commit, SOURCE_DATE_EPOCH, instead of the day it was
# checked out or built. The installer stores each file's date, and unpacks
# it with that date on the player's machine; the zip stores them too.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "no staged files in '${CPACK_TEMPORARY_DIRECTORY}'")
endif()
execute_process(
  COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
  COMMAND_ERROR_IS_FATAL ANY)
