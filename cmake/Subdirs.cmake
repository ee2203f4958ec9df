# dravik_add_subdirs(<folders...>): adds each folder below the current one that has a CMakeLists.txt.
function(dravik_add_subdirs)
  foreach(d IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()
