# Read by CPack for each generator: which components each package is made of.
if(CPACK_GENERATOR STREQUAL "DEB")
  # What a Debian system installs: the programs and their manual pages.
  set(CPACK_COMPONENTS_ALL programs manuals)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # Everything, in a folder for each platform, all under one folder named as the archive
  # is, as users unpack it.
  set(CPACK_COMPONENTS_ALL archive)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
