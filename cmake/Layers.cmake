# The program's layers, one library each, each linking only the layers below
# it: platform <- db <- engine (config, processors, maintenance, monitor) <-
# app. Both builds, the Linux one and the Windows one, declare them alike.
#
# Headers are included from the top of the tree ("platform/Text.h",
# "db/Sql.h"), so the tree's root cannot be handed to a layer without handing
# it every layer. Each layer's library gets an include root of its own in the
# build tree instead, holding links to just the folders it may include from:
# an include that runs up a layer names a file no root has, and the build
# fails there. The root is public, so a layer above sees the layers below
# through it.
#
# What the include roots cannot see (the arrows between the engine's four
# folders, a back end's or a toolkit's own folder, the system's, Firebird's
# and Qt's headers, several of which sit on the compiler's own path) is
# checked by scripts/check-layers.sh. It runs at every build, before any
# layer is compiled, so that a wrong include fails the build in both builds
# and not only in CI. It asks git for the files: a tree without git skips it.
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
  add_custom_target(velmora_layers ALL
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-layers.sh
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    VERBATIM)
endif()

function(velmora_include_root target)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${ARGN})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
  if(TARGET velmora_layers)
    add_dependencies(${target} velmora_layers)
  endif()
endfunction()

# The engine is four folders in one library; each folder adds its sources.
add_library(velmora_engine STATIC)
velmora_include_root(velmora_engine platform db config monitor processors maintenance)
target_link_libraries(velmora_engine PUBLIC velmora_db pugixml::pugixml)
