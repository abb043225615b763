# What cmake --install puts where, and the release packages that
# `cmake --build --preset release --target package` makes with CPack: an archive with a
# folder for each platform, and a Debian package.
include(GNUInstallDirs)

if(GREET_INSTALL_STATIC)
  set(installed_programs ${GREET_STATIC_PROGRAM_DIR}/greet ${GREET_STATIC_PROGRAM_DIR}/keygreet)
else()
  set(installed_programs $<TARGET_FILE:greet> $<TARGET_FILE:keygreet>)
endif()
set(dos_programs ${GREET_PROGRAM_DIR}/greet.com ${GREET_PROGRAM_DIR}/keygreet.com)
set(windows_programs ${GREET_PROGRAM_DIR}/greet.exe ${GREET_PROGRAM_DIR}/keygreet.exe)
set(manual_pages ${PROJECT_SOURCE_DIR}/man/greet.1 ${PROJECT_SOURCE_DIR}/man/keygreet.1)

# The manual pages compressed as Debian ships them: gzip -9n, so that the same page always
# gives the same bytes.
set(compressed_pages)
foreach(page ${manual_pages})
  get_filename_component(name ${page} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${page} ${PROJECT_BINARY_DIR}/man/${name}
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/man/${name}
    DEPENDS ${page}
    VERBATIM)
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})

install(PROGRAMS ${installed_programs} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manuals)
if(GREET_BUILD_DOS)
  install(FILES ${dos_programs} DESTINATION ${CMAKE_INSTALL_DATADIR}/greet/dos COMPONENT dos)
endif()
if(GREET_BUILD_WINDOWS)
  install(PROGRAMS ${windows_programs} DESTINATION ${CMAKE_INSTALL_DATADIR}/greet/windows
          COMPONENT windows)
endif()

# The archive's own layout, installed only into the archive.
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" native_folder)
install(PROGRAMS ${installed_programs} DESTINATION ${native_folder} COMPONENT archive
        EXCLUDE_FROM_ALL)
if(GREET_BUILD_DOS)
  install(FILES ${dos_programs} DESTINATION dos COMPONENT archive EXCLUDE_FROM_ALL)
endif()
if(GREET_BUILD_WINDOWS)
  install(PROGRAMS ${windows_programs} DESTINATION windows COMPONENT archive EXCLUDE_FROM_ALL)
endif()
install(FILES ${manual_pages} DESTINATION man COMPONENT archive EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME greet)
set(CPACK_PACKAGE_VENDOR "The greet developers")
set(CPACK_PACKAGE_CONTACT "The greet developers <greet@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "minimal console programs that write a fixed greeting")
set(CPACK_GENERATOR TGZ DEB)
# Each package is one file made of the components chosen for its generator
# (cmake/package-contents.cmake).
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package-contents.cmake)
set(CPACK_PACKAGE_FILE_NAME greet-${PROJECT_VERSION}-${native_folder})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the summary above; this is the extended description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "greet writes the greeting My first Program to standard output and ends.
keygreet waits for a key without echo, writes My First Program, waits for a
second key and ends. Neither writes a line end.")
if(GREET_INSTALL_STATIC)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")  # linked statically: nothing at all
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
