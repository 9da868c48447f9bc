# Precompiled headers for the sanitizer builds (VARDELLO_PCH): most of a
# source's compile time goes to parsing the standard library, GoogleTest and
# the engine's and game's widest headers again. A precompiled header holds
# them and every C++ program and library of the build reuses one, including
# those added later, since targets are found by walking the folders
# (cmake/BuildFlags.cmake). There are two, since a header fits only sources
# compiled as it was: one for the libraries and tools, one with GoogleTest
# for the test programs, with their options. Sources still include what
# they use: the Release build has no such header.
set(VARDELLO_PCH_HEADERS
  <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <functional> <map>
  <memory> <optional> <set> <string> <unordered_map> <unordered_set> <vector>
  <engine/QLError.h> <engine/QLFile.h> <engine/QLRecordReader.h> <engine/QLDrawManager.h>
  <geometry/QLGeoPoint2D.h> <geometry/QLGeoBoundingBox2D.h>
  <game/level/KREngine.h> <game/sprite/KRSprite.h> <game/spatial/KRFastFindGrid.h>)
# Programs and libraries alike are compiled position-independent (not
# "PIE"), as shared libraries are.
add_library(vardello_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cpp)
target_include_directories(vardello_pch PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vardello_pch PRIVATE PkgConfig::SDL2)
target_precompile_headers(vardello_pch PRIVATE ${VARDELLO_PCH_HEADERS})
target_compile_options(vardello_pch PRIVATE -fPIC)
if(VARDELLO_FUZZ)
  target_compile_options(vardello_pch PRIVATE -fsanitize=fuzzer-no-link)
endif()
if(VARDELLO_TESTS)
  add_library(vardello_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cpp)
  target_include_directories(vardello_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vardello_test_pch PRIVATE PkgConfig::SDL2 GTest::gtest)
  target_precompile_headers(vardello_test_pch PRIVATE ${VARDELLO_PCH_HEADERS} <gtest/gtest.h>)
  target_compile_options(vardello_test_pch PRIVATE -fPIC ${VARDELLO_TESTS_COMPILE_OPTIONS})
endif()

foreach(target ${VARDELLO_ALL_TARGETS})
  vardello_is_test_target(${target} test)
  if(test)
    target_precompile_headers(${target} REUSE_FROM vardello_test_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM vardello_pch)
  endif()
  target_compile_options(${target} PRIVATE -fPIC)
endforeach()
