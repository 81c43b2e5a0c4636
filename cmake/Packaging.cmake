# Installing, and the Debian package (cpack in the build directory writes it there).
include(GNUInstallDirs)

# Whoever builds the package to hand on names themselves here:
#   cmake -S . -B build-release -DREELBOX_MAINTAINER="Ann Smith <ann@example.net>"
set(REELBOX_MAINTAINER "REELBOX developers <reelbox-developers@example.org>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
set(REELBOX_DEB_RELEASE 1)
set(REELBOX_DEB_VERSION "${PROJECT_VERSION}-${REELBOX_DEB_RELEASE}")

# The manual pages and the changelog are installed gzipped, as Debian wants them.
set(packaging_dir "${PROJECT_BINARY_DIR}/packaging")
configure_file(packaging/changelog.in "${packaging_dir}/changelog.Debian" @ONLY)
set(gzipped_docs)
foreach(source IN ITEMS man/reelbox.1 man/reelbox-data.1 "${packaging_dir}/changelog.Debian")
  get_filename_component(name "${source}" NAME)
  get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
  add_custom_command(OUTPUT "${packaging_dir}/${name}.gz"
                     COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${packaging_dir}/${name}.gz
                             -P "${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake"
                     DEPENDS "${source}" "${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake"
                     COMMENT "Compressing ${name}" VERBATIM)
  list(APPEND gzipped_docs "${packaging_dir}/${name}.gz")
endforeach()
add_custom_target(reelbox_gzipped_docs ALL DEPENDS ${gzipped_docs})

install(TARGETS reelbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET reelbox-data)
  install(TARGETS reelbox-data RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES "${packaging_dir}/reelbox.1.gz" "${packaging_dir}/reelbox-data.1.gz"
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright "${packaging_dir}/changelog.Debian.gz"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME reelbox)
set(CPACK_PACKAGE_VENDOR "REELBOX developers")
set(CPACK_PACKAGE_CONTACT "${REELBOX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen catalogue of a private video collection")
# Lines under 80 columns, as the package's description shows them.
set(CPACK_PACKAGE_DESCRIPTION
    "REELBOX keeps a private video collection in a data file of fixed-size\n"
    "records and works on it from a full-screen, character-mode menu in any\n"
    "terminal of 80 x 25 or more: add, search, browse, edit and print records.\n"
    "reelbox-data exports, imports, checks and prints the same files from the\n"
    "command line.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${REELBOX_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${REELBOX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libpugixml1v5, libzip4, libsqlite3-0,
                                    libssl3")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
# Two runs of cpack on one commit give the same bytes: every file in the package carries the
# time of the last commit (SOURCE_DATE_EPOCH, unless the environment sets it), read when
# cpack runs.
file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" REELBOX_TREE_TIME "%s" UTC)
set(CPACK_PROJECT_CONFIG_FILE "${packaging_dir}/CPackProjectConfig.cmake")
configure_file(packaging/CPackProjectConfig.cmake.in "${CPACK_PROJECT_CONFIG_FILE}" @ONLY)
include(CPack)
