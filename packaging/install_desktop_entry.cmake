# Included by the install step with TALVANE_APP_ID, TALVANE_DATADIR (the
# GNUInstallDirs DATADIR, relative or absolute) and TALVANE_DESKTOP_IN set.
# Path= has to name the data folder under the prefix in force now, which
# `cmake --install --prefix` may have changed since configuring.
if(IS_ABSOLUTE "${TALVANE_DATADIR}")
  set(talvane_datadir "${TALVANE_DATADIR}")
else()
  get_filename_component(talvane_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  set(talvane_datadir "${talvane_prefix}/${TALVANE_DATADIR}")
endif()

# DESTDIR only stages the files for a package: the entry must name where
# they end up, so DESTDIR goes into the file's location and not into Path=.
set(TALVANE_DATA_DIR "${talvane_datadir}/talvane/data")
set(talvane_entry "$ENV{DESTDIR}${talvane_datadir}/applications/${TALVANE_APP_ID}.desktop")

message(STATUS "Installing: ${talvane_entry}")
configure_file("${TALVANE_DESKTOP_IN}" "${talvane_entry}" @ONLY)
file(CHMOD "${talvane_entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# file(INSTALL) would have listed it in install_manifest.txt; do the same so
# that an uninstall driven by the manifest removes it too.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${talvane_entry}")
