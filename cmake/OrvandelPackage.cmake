# The Debian package of the installed tree (scripts/package builds it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvandel)
set(CPACK_PACKAGE_VENDOR Pellwick)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client and IDE for MySQL and MariaDB servers")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvandel keeps server connections, browses databases in a tree, edits SQL\n\
with highlighting and completion, runs it and edits the results in a paged\n\
grid, designs tables, views, routines, users and roles in form editors, and\n\
moves data in and out through export, import and transfer.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANDEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvandel.org/")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies come from the libraries the binaries link; the private ones are ours.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
# The tunnel tools a profile may name are started only when asked for.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openssh-client, sshpass")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adwaita-icon-theme")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
