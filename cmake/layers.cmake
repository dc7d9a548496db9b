# Every folder of the tree gets an include root of its own in the build
# directory, holding only a link to that folder: build/include-roots/NAME/NAME.
# A library that adds the root of a folder can write
# #include "NAME/file.h"; one that does not, cannot. So a library's
# target_link_libraries decide which folders its files may include, and an
# include across a forbidden line fails to build.
function(tav_include_root target scope folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
# The contract with the search helper (helper_contract/) has its root from
# tav_helper_contract alone, which the helper's libraries and the side of
# platform/linux/ that calls the helper link, and no other layer.
