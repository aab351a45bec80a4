# The packages of an installation: a Debian package and a .tar.gz of the same files for other
# Linux systems, made from the build by CPack (`cmake --build build --target package`, or
# `cpack` in the build folder). The Debian package installs under /usr; the .tar.gz unpacks to
# a folder whose bin/ runs where it stands, since the programs find their modules and the effects
# program relative to themselves.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellumor)

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME vellumor)
set(CPACK_PACKAGE_VENDOR "the Vellumor team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-adventure engine in the manner of a 1990s DOS program")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the Vellumor team")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# (below the summary, which CPack puts first)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vellumor plays adventures written as one enciphered game text file, with places described by
small scripts, a command line editor with history and function keys, saved games and an
integrity check, in a terminal, a window, reader mode for screen readers, or the browser. It
comes with a demo game, The Comet over Hvezdov, its web page, vellumor-tool for authors (seal,
check, test) and the effects program of the title and the finale. License: MIT.")
# The dependencies from what the programs and the modules link (dpkg-shlibdeps, of dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Reader mode opens libedit only when it starts at a terminal (dlopen), which dpkg-shlibdeps does
# not see; without it the lines are read plainly.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libedit2)
include(CPack)
