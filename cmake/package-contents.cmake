# Read by CPack for each generator: which components each package is made of.
if(CPACK_GENERATOR STREQUAL "DEB")
  # What a Debian system installs: the programs and their manual pages.
  set(CPACK_COMPONENTS_ALL programs manuals)
else()
  # Everything, in a folder for each platform.
  set(CPACK_COMPONENTS_ALL archive)
endif()
