# The Debian package (`cpack -G DEB` in a build folder): what cmake/install.cmake installs, under
# /usr, with its run-time dependencies. dpkg-shlibdeps derives the shared libraries the programs
# need; the rest is named here: the browser the browser host drives, a font with CJK glyphs for
# the pages, libcurl (opened by name on the first request) and xdg-open (the updater's home page).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvick)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "Morvick")
set(CPACK_PACKAGE_CONTACT "Morvick developers <developers@morvick.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client of the Morvick game platform")
set(CPACK_PACKAGE_DESCRIPTION "The lobby program, its updater and game plug-ins. Each player \
runs an installation of their own, copied on the first start under ~/.local/share/morvick.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "chromium, fonts-noto-cjk | fonts-wqy-microhei, libcurl4, xdg-utils")

include(CPack)
