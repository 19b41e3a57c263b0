# One line of the libraries' link graph, as ARCHITECTURE.md and the build write it: the
# library, then what it links in name order ("zarn3d_play -> zarn3d_camera, zarn3d_sound"),
# or the library alone when it links none of the project's libraries.
function(zarn3d_graph_line out target)
  set(deps ${ARGN})
  list(SORT deps)
  list(JOIN deps ", " deps)
  if(deps)
    set(${out} "${target} -> ${deps}" PARENT_SCOPE)
  else()
    set(${out} "${target}" PARENT_SCOPE)
  endif()
endfunction()
