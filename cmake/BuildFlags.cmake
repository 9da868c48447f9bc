# Options given by where a target lives, once every target exists, so that
# programs and libraries added later get them too: the test programs' own
# sources take VARDELLO_TESTS_COMPILE_OPTIONS; with VARDELLO_FUZZ every
# other target carries the fuzzer's coverage hooks (the tests' sources need
# none, and compile faster without).
#
# With VARDELLO_UNITY_TESTS (the test build) each test program's sources
# compile as one unit, which saves reading the precompiled header and
# instantiating GoogleTest again for every file (a fifth of their compile
# time for a program of three files, half for one of twelve). The files of one program then share one scope: two of
# them may not define the same file-local name (a helper in an anonymous
# namespace, a static function, a constant). The compiler names both files
# ("redefinition of ..." in build/test/.../Unity/unity_0_cxx.cxx, each
# file's lines under its own name); rename the newer helper after its
# file's topic, or add the file to VARDELLO_UNITY_ALONE below, and it
# compiles alone.

# vardello_all_targets(DIR VAR): the compiled targets of DIR and its
# sub-folders, in VAR.
function(vardello_all_targets dir var)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vardello_all_targets(${subdir} sub)
    list(APPEND found ${sub})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# Whether TARGET is a test program's (tests/, apart from the shared support
# in tests/support), in VAR.
function(vardello_is_test_target target var)
  get_target_property(dir ${target} SOURCE_DIR)
  string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/tests/" at)
  string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/tests/support/" support)
  if(at EQUAL 0 AND NOT support EQUAL 0)
    set(${var} TRUE PARENT_SCOPE)
  else()
    set(${var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Test files that define a file-local name another file of their program
# defines too (paths under tests/); each compiles alone.
set(VARDELLO_UNITY_ALONE
  engine/QLArrayTest.cpp
  engine/QLDrawLineTest.cpp
  geometry/QLGeoClipTest.cpp
  geometry/QLGeoPolygon2DTest.cpp
  platform/LoadTextureLimitTest.cpp
  game/spatial/KRSectorDisplayTest.cpp
  game/spatial/KRFastFindGridReachTest.cpp
  game/spatial/KRFastFindGridStateTest.cpp
  game/spatial/KRHorseParkingTest.cpp
  game/sprite/KRSpriteDrawingTest.cpp
  game/level/KREngineStateTest.cpp
  game/objects/KRElementObjectUseTest.cpp
  game/menus/KRMenuWidgetsTest.cpp
  game/menus/KRWidgetKeyConfigListBoxTest.cpp
  game/menus/KRWidgetPseudoSliderTest.cpp
  game/menus/KRMenuOptionsTest.cpp
  game/menus/KRPlayerMenuTest.cpp
  ui/widgets/QLWidgetInputFieldTest.cpp
  ui/widgets/QLWidgetListBoxTest.cpp
  ui/widgets/QLWidgetTemplateTest.cpp)
list(TRANSFORM VARDELLO_UNITY_ALONE PREPEND ${PROJECT_SOURCE_DIR}/tests/)

# vardello_unity_test(TARGET): TARGET's sources as one unit, apart from
# those in VARDELLO_UNITY_ALONE.
function(vardello_unity_test target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
    if(path IN_LIST VARDELLO_UNITY_ALONE)
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

vardello_all_targets(${PROJECT_SOURCE_DIR} VARDELLO_ALL_TARGETS)
foreach(target ${VARDELLO_ALL_TARGETS})
  vardello_is_test_target(${target} test)
  if(test)
    target_compile_options(${target} PRIVATE ${VARDELLO_TESTS_COMPILE_OPTIONS})
    if(VARDELLO_UNITY_TESTS)
      vardello_unity_test(${target})
    endif()
  elseif(VARDELLO_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endforeach()
