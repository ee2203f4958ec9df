# dravik_add_subdirs(<folders...>): adds each folder below the current one that has a CMakeLists.txt.
# A build without tests leaves out the tests/ folders (the fuzz build keeps them: its targets
# live there).
function(dravik_add_subdirs)
  foreach(d IN LISTS ARGN)
    if(d STREQUAL "tests" AND NOT BUILD_TESTING AND NOT DRAVIK_FUZZ)
      continue()
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()
