# The Debian package (scripts/package builds it with CPack) and the files a Debian program
# carries besides its binaries: manual pages, AppStream metainfo, copyright and changelog.

set(DIRWEIGHT_MAINTAINER "Dirweight developers <dirweight@example.org>" CACHE STRING
    "Maintainer named in the Debian package and its changelog")
set(DIRWEIGHT_APPSTREAM_ID "org.example.dirweight" CACHE STRING
    "Reverse-DNS id of the AppStream entry, from the maker's domain")
set(DIRWEIGHT_SCREENSHOT_URL "https://www.example.org/dirweight/screenshot.png" CACHE STRING
    "Where software centres fetch docs/screenshot.png from")

# One release date for the changelog, the manual pages and the metainfo; SOURCE_DATE_EPOCH
# (scripts/package sets it to the last commit's time) keeps builds reproducible.
string(TIMESTAMP DIRWEIGHT_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP DIRWEIGHT_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)

# Debian wants documentation compressed with gzip -9 and no time stamp inside.
function(dirweight_gzip source compressed)
  execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${compressed}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()

# dirweight_install_manual_page(PAGE): PAGE.in in the calling folder, with the version and date
# filled in, installed compressed.
function(dirweight_install_manual_page page)
  configure_file("${page}.in" "${page}" @ONLY)
  dirweight_gzip("${CMAKE_CURRENT_BINARY_DIR}/${page}" "${CMAKE_CURRENT_BINARY_DIR}/${page}.gz")
  string(REGEX MATCH "[0-9]+$" section "${page}")
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${page}.gz" DESTINATION "share/man/man${section}")
endfunction()

set(docdir "share/doc/dirweight")
configure_file(packaging/changelog.in changelog @ONLY)
dirweight_gzip("${CMAKE_CURRENT_BINARY_DIR}/changelog" "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz")
install(FILES packaging/copyright "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz" DESTINATION "${docdir}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dirweight)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${DIRWEIGHT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disk usage viewer for folders")
set(CPACK_PACKAGE_DESCRIPTION
    "Dirweight shows where the disk space in a folder goes. Its window draws
one bar for each immediate subfolder, largest first, and lets you look
inside a folder with a click. Filters count only the files whose names
match wildcard patterns.

dirweight-report prints the same measurement in a terminal, as text or
JSON.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DIRWEIGHT_WEBSITE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
