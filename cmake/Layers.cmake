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
# through it. The arrows between the engine's four folders, the toolkits'
# and back ends' own folders, and which folders may include the operating
# system's headers, are checked by scripts/check-layers.sh.
function(velmora_include_root target)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${ARGN})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# The engine is four folders in one library; each folder adds its sources.
add_library(velmora_engine STATIC)
velmora_include_root(velmora_engine platform db config monitor processors maintenance)
target_link_libraries(velmora_engine PUBLIC velmora_db pugixml::pugixml)
