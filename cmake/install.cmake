# Install rules: one installation folder as the programs expect it (every program and library
# beside the others, found through the $ORIGIN run path, with the files a fresh installation
# reads), the launcher that gives each player a copy of it, its desktop entry and its icon.
#
#   <prefix>/lib/morvick/                           the installation folder
#   <prefix>/bin/morvick                            the launcher (package/launcher.sh)
#   <prefix>/share/applications/morvick.desktop     the desktop entry
#   <prefix>/share/icons/hicolor/scalable/apps/morvick.svg
#
# Test equipment, the game stand-in, the installer's tools and the benchmarks are not installed.
#
# Deployment values, written into the installation's "Client.ini" (scrambled, as an installer
# writes it) and "UpdateTemp.ini" by the installer's tools at build time. The defaults are on
# loopback; a deployment sets its own servers.
set(MORVICK_SITE_URL "http://127.0.0.1:18080/" CACHE STRING
    "The platform's site: \"site\" of Client.ini and the base of its page addresses")
set(MORVICK_DOWNLOAD_URL "http://127.0.0.1:18090/" CACHE STRING
    "The game download server: \"download_url\" of Client.ini")
set(MORVICK_UPDATE_SERVER "127.0.0.1:18089" CACHE STRING
    "The updater's first server (\"Temp1\" of UpdateTemp.ini): [http://]host[:port][/path]")
set(MORVICK_HOME_URL "http://127.0.0.1:18080/" CACHE STRING
    "The home page the updater opens when an installation is too old (\"URL\" of UpdateTemp.ini)")

# Addresses go into XML and INI text as they are: only characters that need no escaping there.
foreach(setting MORVICK_SITE_URL MORVICK_DOWNLOAD_URL MORVICK_HOME_URL)
    if(NOT ${setting} MATCHES "^http://[A-Za-z0-9._-]+(:[0-9]+)?/([A-Za-z0-9._~-]+/)*$")
        message(FATAL_ERROR "${setting} must be an http:// address ending in \"/\" (letters, "
            "digits and \"._~-\" in its path), not '${${setting}}'")
    endif()
endforeach()

set(MORVICK_INSTALL_DIR lib/morvick)
set(_install_files ${CMAKE_BINARY_DIR}/install-files)

# "Client.ini": the sample installation's settings with the deployment's addresses, scrambled
# by the installer's tool whenever a setting or the tool changes.
configure_file(${PROJECT_SOURCE_DIR}/package/Client.ini.in ${_install_files}/Client.plain.ini
    @ONLY)
add_custom_command(OUTPUT ${_install_files}/Client.ini
    COMMAND clientini scramble ${_install_files}/Client.plain.ini ${_install_files}/Client.ini
    DEPENDS clientini ${_install_files}/Client.plain.ini
    COMMENT "Scrambling the installation's Client.ini"
    VERBATIM)
# "UpdateTemp.ini" at the sample installation's update version, written by the installer's tool
# (a server longer than 20 characters goes in the stored form the updater reads).
add_custom_command(OUTPUT ${_install_files}/UpdateTemp.ini
    COMMAND updatetemp ${_install_files}/UpdateTemp.ini 1 ${MORVICK_UPDATE_SERVER}
        ${MORVICK_HOME_URL}
    DEPENDS updatetemp
    COMMENT "Writing the installation's UpdateTemp.ini"
    VERBATIM)
add_custom_target(install_files ALL
    DEPENDS ${_install_files}/Client.ini ${_install_files}/UpdateTemp.ini)

# The deliverables and every library they load, by name or as a needed library. The libraries'
# development links ("libmsgloop.so") are left out; a version link ("libmsgloop.so.1") stays.
install(TARGETS
        MorvickNew Haldor
        PexmorPlug RavoPlug Sondrel npPlug
        cefhx syslite host_windows DownLoadGame Zorbtools
        morvickrt msgloop
        morvickbindings morvicklobbyapp morvicklobbydownload morvicklobbygames
    RUNTIME DESTINATION ${MORVICK_INSTALL_DIR}
    LIBRARY DESTINATION ${MORVICK_INSTALL_DIR} NAMELINK_SKIP)

# The files of a fresh installation: the sample installation's pages, settings and games at its
# update version, with the deployment's "Client.ini" and "UpdateTemp.ini".
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/install/
    DESTINATION ${MORVICK_INSTALL_DIR}
    USE_SOURCE_PERMISSIONS
    PATTERN Client.ini EXCLUDE
    PATTERN UpdateTemp.ini EXCLUDE)
install(FILES ${_install_files}/Client.ini ${_install_files}/UpdateTemp.ini
    DESTINATION ${MORVICK_INSTALL_DIR})

install(PROGRAMS ${PROJECT_SOURCE_DIR}/package/launcher.sh DESTINATION bin RENAME morvick)
install(FILES ${PROJECT_SOURCE_DIR}/package/morvick.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/package/morvick.svg
    DESTINATION share/icons/hicolor/scalable/apps)

if(BUILD_TESTING)
    morvick_test(package_launcher_test SOURCES ${PROJECT_SOURCE_DIR}/package/launcher_test.cpp)
    target_compile_definitions(package_launcher_test PRIVATE
        MORVICK_LAUNCHER="${PROJECT_SOURCE_DIR}/package/launcher.sh")
endif()
