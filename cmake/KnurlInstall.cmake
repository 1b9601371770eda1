# Installation (cmake --install BUILD [--prefix P]) and the Debian package (cpack -G DEB in BUILD):
#   P/lib/vst3/KNURL.vst3, P/lib/lv2/KNURL.lv2       the plug-ins, where VST3 and LV2 hosts look
#   P/bin/KNURL, P/bin/knurl-render, P/bin/knurl-shot
#   P/share/applications/knurl.desktop, P/share/icons/hicolor/scalable/apps/knurl.svg
#   P/share/man/man1/knurl-render.1.gz, P/share/doc/knurl/copyright
include(GNUInstallDirs)

# The plug-in folders are literal lib/vst3 and lib/lv2 on every distribution: hosts do not
# search multiarch library folders. The bundles are JUCE's artefacts, copied whole.
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:KNURL_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:KNURL_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(TARGETS KNURL_Standalone knurl-render knurl-shot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES packaging/knurl.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/knurl.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Debian keeps it under the package name.
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/knurl)

# Manual pages are installed compressed, as man-db and Debian expect; -n keeps the file
# the same from build to build.
# The page names the project's version.
configure_file(packaging/knurl-render.1.in ${CMAKE_CURRENT_BINARY_DIR}/knurl-render.1 @ONLY)
set(KNURL_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/knurl-render.1.gz)
add_custom_command(OUTPUT ${KNURL_MAN_PAGE}
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/knurl-render.1 > ${KNURL_MAN_PAGE}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/knurl-render.1
    VERBATIM)
add_custom_target(knurl_man_page ALL DEPENDS ${KNURL_MAN_PAGE})
install(FILES ${KNURL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: knurl_<version>_amd64.deb, installed below /usr. Depends comes from the
# libraries the binaries link (dpkg-shlibdeps). The Inter typeface is compiled into every
# binary (Source/editor/CMakeLists.txt), so the package needs no font package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME knurl)
set(CPACK_PACKAGE_VENDOR "Holmvane")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens the X11 libraries at run time (dlopen), where dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(KNURL_PACKAGE_MAINTAINER "Holmvane <support@holmvane.com>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KNURL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "drum transient shaper (VST3, LV2 and desktop app)
KNURL reshapes the attack and the sustain of kick, snare and drum-bus tracks
while they play. It comes as a VST3 and an LV2 plug-in, a desktop application
(KNURL) and an offline renderer (knurl-render), with a hundred factory presets
and forty built-in drum clips to audition them on.")
include(CPack)
