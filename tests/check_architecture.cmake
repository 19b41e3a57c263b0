# ARCHITECTURE.md's link graph is the build's: every line between its markers, outside the
# fence, names a library and what it links ("a -> b, c"), and the set of lines must be the
# build's own (GRAPH, written at configure time), no more, no fewer.
# -DDOC=ARCHITECTURE.md -DGRAPH=link_graph.txt
include(${CMAKE_CURRENT_LIST_DIR}/link_graph.cmake)
file(READ ${DOC} doc)
set(begin "<!-- link graph: begin -->")
set(end "<!-- link graph: end -->")
string(FIND "${doc}" "${begin}" from)
string(FIND "${doc}" "${end}" to)
if(from LESS 0 OR to LESS from)
  message(FATAL_ERROR "${DOC}: no link graph between \"${begin}\" and \"${end}\"")
endif()
string(LENGTH "${begin}" skip)
math(EXPR from "${from} + ${skip}")
math(EXPR length "${to} - ${from}")
string(SUBSTRING "${doc}" ${from} ${length} block)

# The document's edges, normalised as the build writes them.
string(REPLACE "\n" ";" lines "${block}")
set(documented "")
foreach(line ${lines})
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^```")
    continue()
  endif()
  if(NOT line MATCHES "^(zarn3d[a-z0-9_]*)( +-> +(.*))?$")
    message(FATAL_ERROR "${DOC}: a line of the link graph is not \"library -> library, ...\": ${line}")
  endif()
  set(target ${CMAKE_MATCH_1})
  string(REGEX REPLACE " *, *" ";" deps "${CMAKE_MATCH_3}")
  zarn3d_graph_line(line ${target} ${deps})
  list(APPEND documented "${line}")
endforeach()
list(SORT documented)

file(STRINGS ${GRAPH} built)
list(SORT built)
set(missing ${built})
list(REMOVE_ITEM missing ${documented})
set(extra ${documented})
list(REMOVE_ITEM extra ${built})
if(missing OR extra)
  list(JOIN missing "\n  " missing)
  list(JOIN extra "\n  " extra)
  message(FATAL_ERROR "${DOC}'s link graph differs from the build's.\n"
                      "The build has, the document not:\n  ${missing}\n"
                      "The document has, the build not:\n  ${extra}")
endif()
