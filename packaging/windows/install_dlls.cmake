# Run by the install step (packaging/windows/CMakeLists.txt sets the
# TALVANE_* variables): copies in every DLL that talvane.exe and its Qt
# plugins import, directly or through another DLL, as objdump reads their
# import tables, from TALVANE_DLL_DIRS; a DLL found in none of those folders
# is Windows' own. The plugins and DLLs
# are stripped: their symbol tables serve no one who runs the program.
# file(GET_RUNTIME_DEPENDENCIES) would do this, but it lower-cases the names
# it reads and then misses Qt6Core.dll on a case-sensitive file system; here
# names are compared without case, as Windows does.
foreach(dir IN LISTS TALVANE_DLL_DIRS)
  file(GLOB candidates LIST_DIRECTORIES false "${dir}/*.dll")
  foreach(candidate IN LISTS candidates)
    get_filename_component(name "${candidate}" NAME)
    string(TOLOWER "${name}" key)
    if(NOT DEFINED "dll_${key}")  # the first folder has it
      set("dll_${key}" "${candidate}")
    endif()
  endforeach()
endforeach()

set(queue "${TALVANE_EXE}" ${TALVANE_PLUGINS})
set(seen)
set(dlls)
set(system_dlls)
while(queue)
  list(POP_FRONT queue module)
  execute_process(COMMAND "${TALVANE_OBJDUMP}" -p "${module}" OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: *" "" name "${import}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" key)
    list(FIND seen "${key}" at)  # not IN_LIST: the install script runs with old policies
    if(at GREATER -1)
      continue()
    endif()
    list(APPEND seen "${key}")
    if(DEFINED "dll_${key}")
      list(APPEND dlls "${dll_${key}}")
      list(APPEND queue "${dll_${key}}")
    else()
      list(APPEND system_dlls "${name}")
    endif()
  endforeach()
endwhile()
list(SORT system_dlls CASE INSENSITIVE)
message(STATUS "Windows' own DLLs, not copied: ${system_dlls}")

# Each plugin goes in the folder of its kind (platforms, styles), as in Qt's
# own plugin folder, where Qt looks for it beside the program.
set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(copies)
foreach(plugin IN LISTS TALVANE_PLUGINS)
  get_filename_component(kind "${plugin}" DIRECTORY)
  get_filename_component(kind "${kind}" NAME)
  get_filename_component(name "${plugin}" NAME)
  list(APPEND copies "${plugin}" "${kind}/${name}")
endforeach()
foreach(dll IN LISTS dlls)
  get_filename_component(name "${dll}" NAME)
  list(APPEND copies "${dll}" "${name}")
endforeach()

while(copies)
  list(POP_FRONT copies from to)
  message(STATUS "Installing: ${destination}/${to}")
  get_filename_component(folder "${destination}/${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${from}" "${destination}/${to}")
  execute_process(COMMAND "${TALVANE_STRIP}" --strip-unneeded "${destination}/${to}"
                  COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}/${to}")
endwhile()
