# Run by cpack once the files are staged and before it packs them
# (CPACK_PRE_BUILD_SCRIPTS), so that the installer is the same bytes
# whoever builds it:
#   - every staged file and folder gets the date of the release's last
#     commit, SOURCE_DATE_EPOCH, instead of the day it was checked out or
#     built: the installer stores each file's date, and unpacks it with it;
#   - the installer's list of files, and its uninstaller's, are written here
#     in sorted order, beside the staged folder, for NSIS.template.in to
#     include: NSIS's own "File /r" would pack them in the order the file
#     system lists them, which differs from one folder or machine to the
#     next.
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "no staged files in '${CPACK_TEMPORARY_DIRECTORY}'")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
    COMMAND_ERROR_IS_FATAL ANY)
endif()

if(NOT CPACK_GENERATOR STREQUAL "NSIS")
  return()
endif()
# GLOB_RECURSE lists in lexicographic order, whatever the file system does.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/*")
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/*")
list(REMOVE_ITEM folders ${files})

set(install "")
set(uninstall "")
set(current "-")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  string(REPLACE "/" "\\" windows_file "${file}")
  string(REPLACE "/" "\\" windows_folder "${folder}")
  if(NOT folder STREQUAL current)
    if(folder STREQUAL "")
      string(APPEND install "SetOutPath \"$INSTDIR\"\n")
    else()
      string(APPEND install "SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
    endif()
    set(current "${folder}")
  endif()
  string(APPEND install "File \"\${INST_DIR}\\${windows_file}\"\n")
  string(APPEND uninstall "Delete \"$INSTDIR\\${windows_file}\"\n")
endforeach()
# The deepest folders first: RMDir removes only an empty one.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(APPEND uninstall "RMDir \"$INSTDIR\\${windows_folder}\"\n")
endforeach()
file(WRITE "${CPACK_TEMPORARY_DIRECTORY}.install.nsh" "${install}")
file(WRITE "${CPACK_TEMPORARY_DIRECTORY}.uninstall.nsh" "${uninstall}")
