# The Debian packages "sscplan" (the player's side) and "ssc-server" (the server as a
# system service), made by CPack from the install components; scripts/package builds them.
set(SSCPLAN_MAINTAINER "sscplan maintainers <maintainers@users.noreply.c-seed-0d446679.example>")
set(SSCPLAN_PACKAGE_REVISION 1)

# What Debian keeps beside every package: the copyright file and the changelog.
if(SSCPLAN_PACKAGE_BUILD)
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  foreach(component sscplan server)
    set(package sscplan)
    if(component STREQUAL "server")
      set(package ssc-server)
    endif()
    set(doc ${CMAKE_CURRENT_BINARY_DIR}/doc/${package})
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog.in ${doc}/changelog.Debian @ONLY)
    add_custom_command(OUTPUT ${doc}/changelog.Debian.gz
      COMMAND ${GZIP} -9nf ${doc}/changelog.Debian
      DEPENDS ${doc}/changelog.Debian
      COMMENT "Debian changelog of ${package}")
    add_custom_target(changelog_${package} ALL DEPENDS ${doc}/changelog.Debian.gz)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/debian/copyright ${doc}/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sscplan)
set(CPACK_PACKAGE_VENDOR "sscplan")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SSCPLAN_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL sscplan server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SSCPLAN_PACKAGE_REVISION})
# CPack would choose the programs for dpkg-shlibdeps through file(1) in the C locale, which
# escapes the desktop program's Chinese name past recognition; so dpkg-shlibdeps runs from
# shlibs.cmake over the built programs instead.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(shlibs_sscplan $<TARGET_FILE:sscplan>)
if(SSCPLAN_DESKTOP)
  list(APPEND shlibs_sscplan $<TARGET_FILE:sscplan_desktop>)
endif()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/cpack_shlibs.cmake CONTENT "\
set(SHLIBS_WORK \"${CMAKE_CURRENT_BINARY_DIR}/shlibs\")
set(SHLIBS_SSCPLAN \"${shlibs_sscplan}\")
set(SHLIBS_SERVER \"$<TARGET_FILE:ssc-server>\")
# What dpkg-shlibdeps cannot see: Qt's own Chinese texts and a font with Chinese
# characters; adduser for the maintainer scripts.
set(SHLIBS_SSCPLAN_EXTRA \"qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk\")
set(SHLIBS_SERVER_EXTRA \"adduser\")
include(\"${CMAKE_CURRENT_SOURCE_DIR}/debian/shlibs.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_shlibs.cmake)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_SSCPLAN_PACKAGE_NAME sscplan)
set(CPACK_DEBIAN_SSCPLAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_SSCPLAN_DESCRIPTION
"assistant for the five-digit time lottery draw
The desktop program shows the live draw (current period, the five digits,
a countdown, the recent history) and keeps betting plans: a seeded
pseudo-random engine writes predictions, checks each against the digits
drawn and shows the plan text with a statistics line. The command line tool
sscplan prints predictions, verifications and plan text in a terminal.
.
The predictions are pseudo-random; when plans are rebuilt from the history
the engine picks among candidates knowing their outcome, so the statistics
line is no evidence that anything can be predicted.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME ssc-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
"application server of the sscplan desktop assistant
ssc-server answers the desktop assistant's enciphered cloud-function
protocol and keeps its own draw store. The package runs it as a system
service under its own user, its store in /var/lib/ssc-server, sandboxed by
systemd; ssc-server@.service runs further instances, each with its own
configuration file in /etc/ssc-server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/ssc-server/conffiles
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/ssc-server/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/ssc-server/prerm
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/ssc-server/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
