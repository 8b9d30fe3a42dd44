# Helpers shared by every target of the tree.

set(ORVANDEL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
option(ORVANDEL_WERROR "Treat compiler warnings as errors (CI)" OFF)
if(ORVANDEL_WERROR)
  list(APPEND ORVANDEL_WARNINGS -Werror)
endif()

# CI keeps line tables only: a backtrace still names files and lines, the code is the same (debug
# information never changes it), and the build is a fifth cheaper. A developer's build keeps all of it.
option(ORVANDEL_LINE_TABLES "Debug information: line tables only (-g1)" OFF)
if(ORVANDEL_LINE_TABLES)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-g1>)
endif()

# ORVANDEL_SANITIZE: empty, "address,undefined" or "thread"; applies to every target, so libraries
# and tests are instrumented alike. Sanitized builds go to a build directory of their own.
set(ORVANDEL_SANITIZE "" CACHE STRING "Sanitizers to build with (-fsanitize=...)")
if(ORVANDEL_SANITIZE)
  add_compile_options(-fsanitize=${ORVANDEL_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ORVANDEL_SANITIZE})
endif()

# orvandel_sources(<var> <dir>): every .cpp under <dir>, picked up when files come and go.
function(orvandel_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# CI precompiles the standard and toolkit headers of the interface library, half of what its files
# read (orvandel_precompile). A build without it still checks that every file includes what it uses.
option(ORVANDEL_PRECOMPILED_HEADERS "Precompile the interface library's common headers (CI)" OFF)

# orvandel_precompile(<target> <header>...): <target>'s C++ files read <header>s from one precompiled
# file, when ORVANDEL_PRECOMPILED_HEADERS is on. GCC 12 warns of bounds inside std::string's own
# copies (-Warray-bounds, -Wstringop-overread) in a few files that read the standard headers from a
# precompiled one, where it no longer takes them for system headers: such a file reads its headers
# itself (SKIP_PRECOMPILE_HEADERS), warned of nothing as before.
function(orvandel_precompile target)
  if(NOT ORVANDEL_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers)
  foreach(header IN LISTS ARGN)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  # The precompiled headers hide a missing #include: the same files also compile without them, for
  # the syntax only, in <target>_alone (scripts/lib/test_files_alone.py picks the changed ones).
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  get_target_property(libs ${target} LINK_LIBRARIES)
  add_library(${target}_alone OBJECT EXCLUDE_FROM_ALL ${sources})
  target_link_libraries(${target}_alone PRIVATE ${libs})
  target_include_directories(${target}_alone PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target}_alone PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_compile_options(${target}_alone PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
  set_property(TARGET ${target}_alone PROPERTY CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/syntax-only
                                                ${CCACHE_PROGRAM})
endfunction()

# orvandel_library(<name> <dir> LIBS ...): one shared library per area of the tree.
function(orvandel_library name dir)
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
  # Installed side by side, the libraries find each other in their own folder.
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
endfunction()
