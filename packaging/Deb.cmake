# The Debian package, made by `cpack -G DEB` (scripts/package-deb.sh) from
# the install rules above and in app/, so that it holds exactly what
# `cmake --install` puts in place.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TALVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "route calculator for the Kormund flight simulator")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps those to /usr/games, and Talvane is a tool
# beside a game rather than one.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Without DESTDIR, CPack would install with the staging folder as prefix,
# and the menu entry's Path= would name that folder instead of /usr. With
# it, the prefix is CPACK_INSTALL_PREFIX, whatever the build was configured
# with.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Depends comes from dpkg-shlibdeps on the installed binary. Qt's xcb
# platform plugin, loaded at run time and so invisible to it, ships in
# libqt6gui6, which the binary links to anyway.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform plugin, for windows of the compositor's own rather
# than through XWayland: text drawn at the screen's pixels at scale 2 where
# XWayland's is enlarged and blurred. Without it Talvane still runs, on X.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Talvane sits beside the Kormund flight simulator and works out a route
between two places: airfields, bridges and towns from its lists, or any
point picked on its map. It shows the compass heading to fly, the distance
in kilometres and in miles, and the flight time at 250 mph.
.
It reads the simulator's place lists and map picture from the folder it is
started in; a sample set of places between the Meuse and the Rhine comes
with it, and the menu entry starts it there.")

include(CPack)
