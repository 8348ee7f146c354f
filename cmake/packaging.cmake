# The installed layout of the programs (Debian's), the release they print, their manual pages and
# the Debian package that CPack makes of them (scripts/package.sh).
#
#   /usr/bin/                             virno-host, virno-sql, virno-pos-sim
#   /usr/lib/<multiarch>/virno/           the plug-in and the project's own shared libraries
#   /usr/share/man/man1/                  a manual page a program, made from its --help
#   /usr/share/applications/, icons/      the menu entry and its icon
#   /usr/share/doc/virno-pdv/             copyright, changelog.gz
#
# The demo database's schema, data and pictures are compiled into the libraries, so nothing else
# is read at run time.
include(GNUInstallDirs)

set(VIRNO_PACKAGE virno-pdv)
set(VIRNO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(VIRNO_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/virno)
set(VIRNO_INSTALLED_SIMULATOR virno-pos-sim)
set(VIRNO_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VIRNO_PACKAGE})
file(RELATIVE_PATH VIRNO_PRIVATE_LIBDIR_FROM_BIN
  /usr/${CMAKE_INSTALL_BINDIR} /usr/${VIRNO_PRIVATE_LIBDIR})

# The release and the installed layout, handed to the programs.
configure_file(${VIRNO_PACKAGING_DIR}/version.h.in
  ${PROJECT_BINARY_DIR}/generated/virno/version.h @ONLY)
add_library(virno_version INTERFACE)
target_include_directories(virno_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(virno_host_core PUBLIC virno_version)
target_link_libraries(virno-sql PRIVATE virno_version)
target_link_libraries(pos-sim PRIVATE virno_version)

# Installed, the programs find the private libraries relative to themselves, and the plug-in and
# the libraries find each other beside themselves: no system folder, no environment variable.
# RUNPATH rather than RPATH, so that LD_LIBRARY_PATH still wins for someone who debugs.
set(programs_with_private_libraries virno-host virno-sql)
set(private_libraries virno_db virno_toolkit virno_formapagamento)
set_target_properties(${programs_with_private_libraries} PROPERTIES
  INSTALL_RPATH "$ORIGIN/${VIRNO_PRIVATE_LIBDIR_FROM_BIN}")
set_target_properties(virno_toolkit virno_formapagamento PROPERTIES INSTALL_RPATH "$ORIGIN")
foreach(target ${programs_with_private_libraries} ${private_libraries} pos-sim)
  target_link_options(${target} PRIVATE "LINKER:--enable-new-dtags")
endforeach()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(read_only OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS virno-host virno-sql pos-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The simulator's build name is short; installed, it carries the suite's prefix like the others.
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(RENAME \"\${bin}/$<TARGET_FILE_NAME:pos-sim>\" \"\${bin}/${VIRNO_INSTALLED_SIMULATOR}\")")
# Shared libraries are not programs: no execute bit (Debian's policy).
install(TARGETS ${private_libraries}
  LIBRARY DESTINATION ${VIRNO_PRIVATE_LIBDIR} PERMISSIONS ${read_only})

# The manual pages, from each program's --help as built; a program's page is made anew whenever
# the program changes.
set(manpages)
function(virno_add_manpage target name summary)
  set(page ${PROJECT_BINARY_DIR}/man/${name}.1.gz)
  set(others virno-host virno-sql ${VIRNO_INSTALLED_SIMULATOR})
  list(REMOVE_ITEM others ${name})
  add_custom_command(OUTPUT ${page}
    COMMAND bash ${VIRNO_PACKAGING_DIR}/manpage.sh $<TARGET_FILE:${target}> ${name} ${summary}
            ${page} ${others}
    DEPENDS ${target} ${VIRNO_PACKAGING_DIR}/manpage.sh
    COMMENT "Manual page of ${name}" VERBATIM)
  set(manpages ${manpages} ${page} PARENT_SCOPE)
endfunction()
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
virno_add_manpage(virno-host virno-host "the point-of-sale payment-method catalogue of the VIRNO suite")
virno_add_manpage(virno-sql virno-sql "runs statements of the VIRNO suite's SQL dialect")
virno_add_manpage(pos-sim ${VIRNO_INSTALLED_SIMULATOR}
  "simulates the point-of-sale registers' web services")

# The Debian changelog, with the release on its newest entry, compressed as Debian wants it.
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(${VIRNO_PACKAGING_DIR}/changelog.in ${changelog} @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND gzip -9nc ${changelog} > ${changelog}.gz
  DEPENDS ${changelog}
  COMMENT "Compressing the Debian changelog")
add_custom_target(virno_package_files ALL DEPENDS ${manpages} ${changelog}.gz)

install(FILES ${manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 PERMISSIONS ${read_only})
install(FILES ${VIRNO_PACKAGING_DIR}/virno-pdv.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications PERMISSIONS ${read_only})
install(FILES ${VIRNO_PACKAGING_DIR}/virno-pdv.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps PERMISSIONS ${read_only})
install(FILES ${VIRNO_PACKAGING_DIR}/copyright ${changelog}.gz
  DESTINATION ${VIRNO_DOCDIR} PERMISSIONS ${read_only})

# The package: its dependencies are those that dpkg-shlibdeps finds in the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VIRNO_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VIRNO")
set(CPACK_PACKAGE_CONTACT "VIRNO PDV maintainers <maintainers@virno-pdv.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point-of-sale payment-method catalogue of the VIRNO suite")
# The extended description, in lines that fit the 80 columns of a terminal.
set(CPACK_PACKAGE_DESCRIPTION
  "The payment-method catalogue (Forma de Pagamento) of the VIRNO suite's
point of sale: the suite's host program virno-host with the catalogue's
plug-in, whose windows list, create, edit and delete the payment methods
that the tills offer, on an embedded database or a shared PostgreSQL server.

The package also holds virno-sql, a shell for the suite's SQL dialect, and
virno-pos-sim, a simulator of the registers' web services. Started from the
desktop's menu, the host opens a demo database in the user's data folder and
plays the demo's registers with the simulator.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows draw the suite's fonts with metric-compatible faces; Qt finds them at run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
