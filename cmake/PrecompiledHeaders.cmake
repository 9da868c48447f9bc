# Precompiled headers for the sanitizer builds (VARDELLO_PCH): most of a
# source's compile time goes to parsing the standard library, GoogleTest and
# the engine's and game's widest headers again. One precompiled header holds
# them and every C++ program and library of the build reuses it, including
# those added later, since targets are found by walking the folders.
# Sources still include what they use: the Release build has no such header.
add_library(vardello_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cpp)
target_include_directories(vardello_pch PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vardello_pch PRIVATE PkgConfig::SDL2)
set(VARDELLO_PCH_HEADERS
  <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <functional> <map>
  <memory> <optional> <set> <string> <unordered_map> <unordered_set> <vector>
  <engine/QLError.h> <engine/QLFile.h> <engine/QLRecordReader.h> <engine/QLDrawManager.h>
  <geometry/QLGeoPoint2D.h> <geometry/QLGeoBoundingBox2D.h>
  <game/level/KREngine.h> <game/sprite/KRSprite.h> <game/spatial/KRFastFindGrid.h>)
if(VARDELLO_TESTS)
  list(APPEND VARDELLO_PCH_HEADERS <gtest/gtest.h>)
  target_link_libraries(vardello_pch PRIVATE GTest::gtest)
endif()
target_precompile_headers(vardello_pch PRIVATE ${VARDELLO_PCH_HEADERS})
# The header fits only sources compiled as it was: programs and libraries
# alike are compiled position-independent (not "PIE"), as shared libraries are.
target_compile_options(vardello_pch PRIVATE -fPIC)

function(vardello_reuse_pch dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(target STREQUAL vardello_pch OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM vardello_pch)
    target_compile_options(${target} PRIVATE -fPIC)
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vardello_reuse_pch(${subdir})
  endforeach()
endfunction()
vardello_reuse_pch(${PROJECT_SOURCE_DIR})
