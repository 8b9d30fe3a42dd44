# Helpers shared by every target of the tree.

set(ORVANDEL_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# orvandel_sources(<var> <dir>): every .cpp under <dir>, picked up when files come and go.
function(orvandel_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# orvandel_library(<name> <dir> <pch header> LIBS ...): one shared library per area of the tree.
function(orvandel_library name dir pch)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_LIBS;EXTRA_SOURCES" ${ARGN})
  orvandel_sources(srcs ${dir})
  if(NOT srcs AND NOT ARG_EXTRA_SOURCES)
    # An area that has no code yet still yields its library.
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp CONTENT "// ${name}\n")
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
  endif()
  add_library(${name} SHARED ${srcs} ${ARG_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${ORVANDEL_WARNINGS}>)
  target_compile_definitions(${name} PRIVATE G_LOG_DOMAIN="${name}")
  if(pch)
    target_precompile_headers(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/${pch}>)
  endif()
endfunction()
