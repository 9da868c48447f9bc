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
  game/level/KREngineActorOverlayTest.cpp
  game/level/KREngineStateTest.cpp
  game/menus/KRMenuOptionsTest.cpp
  game/menus/KRMenuWidgetsTest.cpp
  game/menus/KRPlayerMenuTest.cpp
  game/menus/KRWidgetKeyConfigListBoxTest.cpp
  game/menus/KRWidgetPseudoSliderTest.cpp
  game/objects/KRElementObjectUseTest.cpp
  game/spatial/KRFastFindGridReachTest.cpp
  game/spatial/KRFastFindGridStateTest.cpp
  game/spatial/KRHorseParkingTest.cpp
  game/spatial/KRSectorDisplayTest.cpp
  game/sprite/KRSpriteDrawingTest.cpp
  geometry/QLGeoClipTest.cpp
  geometry/QLGeoPolygon2DTest.cpp
  platform/LoadTextureLimitTest.cpp
  ui/widgets/QLWidgetInputFieldTest.cpp
  ui/widgets/QLWidgetListBoxTest.cpp
  ui/widgets/QLWidgetTemplateTest.cpp
)
list(TRANSFORM VARDELLO_UNITY_ALONE PREPEND ${PROJECT_SOURCE_DIR}/tests/)

# With VARDELLO_UNITY_SRC (the test build) the libraries of src/ compile
# in units of VARDELLO_UNITY_SRC_BATCH sources, which saves reading the
# same headers again and again and instantiating the same templates in
# every file, while leaving units enough for the cores. The same rule as
# for the tests holds: the files of a unit share one scope, so a file-local
# name (anonymous namespace, static function or constant) must not be
# defined twice among them; rename the newer one after its file's topic
# where that is clean, or list the file (path under src/) in
# VARDELLO_UNITY_SRC_ALONE and it compiles alone. The compiler names most
# clashes, but a static helper of the same name with other parameters
# would join the other's overloads without a word, and a file-scope
# `using` reaches the files after it: such files are listed too (the list
# below holds every file whose file-local names another file of its
# library defines, and those with a file-scope `using`). Options off (the
# play build, the benchmarks' Release build, hbuild) compile file by file.
set(VARDELLO_UNITY_SRC_BATCH 16 CACHE STRING "Sources in one unit of a library of src/ with VARDELLO_UNITY_SRC")
set(VARDELLO_UNITY_SRC_ALONE
  engine/QLRecordReader.cpp
  game/actors/KRElementActorHumanShoot.cpp
  game/actors/KRSequence.cpp
  game/actors/KRSequenceElement.cpp
  game/actors/KRSequenceManager.cpp
  game/characters/KRElementActorPC.cpp
  game/characters/KRElementActorPCOrders.cpp
  game/characters/KRPellamExecute.cpp
  game/commands/KREngineFirearms.cpp
  game/commands/KREngineGroupMove.cpp
  game/commands/KREngineInputMouse.cpp
  game/commands/KREngineSkillCancels.cpp
  game/commands/KREngineSkillRoutes.cpp
  game/level/KREngineOverlays.cpp
  game/level/KREngineSelection.cpp
  game/level/KREngineTick.cpp
  game/level/QLFramePannelFX.cpp
  game/menus/KRMenuDebriefing.cpp
  game/menus/KRMenuGameMenu.cpp
  game/menus/KRMenuMainMenu.cpp
  game/menus/KRMenuOptionShortcut.cpp
  game/menus/KRMenuOptions.cpp
  game/menus/KRMenuPlayerMenu.cpp
  game/menus/KRMenuSaveListScreen.cpp
  game/menus/KRMenuSaveMenu.cpp
  game/npc/KRArtificialBonhomie.cpp
  game/npc/KRArtificialBonhomieEvents.cpp
  game/npc/KRArtificialBonhomieThink.cpp
  game/npc/KRArtificialIntelligenceActions.cpp
  game/npc/KRArtificialIntelligenceDetection.cpp
  game/npc/KRArtificialIntelligenceInit.cpp
  game/npc/KRArtificialIntelligenceSave.cpp
  game/npc/KRArtificialIntelligenceTactics.cpp
  game/npc/KRElementActorNPCCivilian.cpp
  game/npc/KRElementActorNPCClick.cpp
  game/npc/KRElementActorNPCColors.cpp
  game/npc/KRElementActorNPCDazzle.cpp
  game/npc/KRElementActorNPCDetection.cpp
  game/npc/KRElementActorNPCDraw.cpp
  game/npc/KRElementActorNPCHearing.cpp
  game/npc/KRElementActorNPCHourglass.cpp
  game/npc/KRElementActorNPCOrders.cpp
  game/npc/KRElementActorNPCOverlays.cpp
  game/npc/KRElementActorNPCSight.cpp
  game/objects/KRElementObject.cpp
  game/objects/KRElementObjectTick.cpp
  game/objects/KRElementObjectUse.cpp
  game/objects/KRElementProjectile.cpp
  game/objects/KRElementProjectileDraw.cpp
  game/objects/KRElementProjectileTick.cpp
  game/objects/KRElementTarget.cpp
  game/scripting/KRScriptActorQueries.cpp
  game/scripting/KRScriptSequences.cpp
  game/session/KREngineSavedGame.cpp
  game/session/KRGame.cpp
  game/session/KRGameEngineState.cpp
  game/session/KRGameSavedGame.cpp
  game/sound/KRSoundSource.cpp
  game/sound/KRSoundSourceManager.cpp
  game/spatial/KRDoor.cpp
  game/spatial/KRFastFindGrid.cpp
  game/spatial/KRHorseParking.cpp
  game/spatial/KRHotCorner.cpp
  game/spatial/KRPath.cpp
  game/spatial/KRPathFinder.cpp
  game/spatial/KRSectorScript.cpp
  game/sprite/KRGroundMark.cpp
  game/sprite/KRPositionInterface.cpp
  game/sprite/KRSprite.cpp
  game/sprite/KRTitbits.cpp
  game/viewcone/KRShadowPolygonAreas.cpp
  game/viewcone/KRShadowPolygonObstacles.cpp
  game/viewcone/KRShadowPolygonPasses.cpp
  game/viewcone/KRShadowPolygonProjection.cpp
  game/viewcone/KRShadowPolygonStencil.cpp
  game/villain/KRArtificialMalignity.cpp
  game/villain/KRArtificialMalignityProcedures.cpp
  game/villain/KRArtificialMalignityStart.cpp
  game/villain/KRArtificialMalignityThink.cpp
  game/villain/KRElementActorNPCVillain.cpp
  ui/input/QLUIMouse.cpp
  # The villain on duty: calm states and perception.
  game/villain/KRArtificialMalignityCalm.cpp
  game/villain/KRArtificialMalignityPerception.cpp
  # AI save blocks
  game/villain/KRArtificialMalignitySave.cpp
)
list(TRANSFORM VARDELLO_UNITY_SRC_ALONE PREPEND ${PROJECT_SOURCE_DIR}/src/)

# The file writers' library (vardello_formats, tools/) in units too, under
# VARDELLO_UNITY_SRC and the same rule; its files that define a file-local
# name another of its files defines, a file-scope `using` or a macro (path
# under tools/) compile alone.
set(VARDELLO_UNITY_TOOLS_ALONE
  formats/CatalogWriter.cpp
  formats/LevelAIDescription.cpp
  formats/LevelDescription.cpp
  formats/LevelWriter.cpp
  formats/PngWriter.cpp
  formats/ResourceDescription.cpp
  formats/SavedGameDamage.cpp
  formats/ScenePainter.cpp
  formats/SoundSynth.cpp
  formats/SoundWriter.cpp
  formats/SpriteWriter.cpp
  formats/TrueTypeText.cpp
)
list(TRANSFORM VARDELLO_UNITY_TOOLS_ALONE PREPEND ${PROJECT_SOURCE_DIR}/tools/)

# Whether TARGET is a library or program of src/, in VAR.
function(vardello_is_src_target target var)
  get_target_property(dir ${target} SOURCE_DIR)
  string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/src/" at)
  if(at EQUAL 0)
    set(${var} TRUE PARENT_SCOPE)
  else()
    set(${var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Most sources of src/ name themselves for their error messages in a
# file-local constant `kSource`; in a unit each file's `kSource` becomes a
# name of its own (kSource_ and the file's unique id), so they need no
# renaming. No class has a member of that name.
set(VARDELLO_UNITY_SOURCE_NAME [=[
#define VARDELLO_UNIT_JOIN(a, b) a##_##b
#define VARDELLO_UNIT_NAME(a, b) VARDELLO_UNIT_JOIN(a, b)
#define kSource VARDELLO_UNIT_NAME(kSource, VARDELLO_UNIT_FILE)]=])

# vardello_unity(TARGET BATCH [SOURCE_NAME] ALONE...): TARGET's sources in units of BATCH
# (0: one unit), apart from the files listed in ALONE; with SOURCE_NAME each
# file's `kSource` is its own.
function(vardello_unity target batch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  if(ARGV2 STREQUAL "SOURCE_NAME")
    list(POP_FRONT ARGN)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_UNIQUE_ID VARDELLO_UNIT_FILE
      UNITY_BUILD_CODE_BEFORE_INCLUDE "${VARDELLO_UNITY_SOURCE_NAME}")
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
    if(path IN_LIST ARGN)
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
      vardello_unity(${target} 0 ${VARDELLO_UNITY_ALONE})
      # GCC warns of a test's fixture in an anonymous namespace once its
      # file is included in a unit; compiled alone it is the main file and
      # nothing is wrong.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
      endif()
    endif()
  else()
    if(VARDELLO_FUZZ)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    vardello_is_src_target(${target} src)
    if(src AND VARDELLO_UNITY_SRC)
      vardello_unity(${target} ${VARDELLO_UNITY_SRC_BATCH} SOURCE_NAME ${VARDELLO_UNITY_SRC_ALONE})
    endif()
    if(target STREQUAL "vardello_formats" AND VARDELLO_UNITY_SRC)
      vardello_unity(${target} ${VARDELLO_UNITY_SRC_BATCH} SOURCE_NAME ${VARDELLO_UNITY_TOOLS_ALONE})
    endif()
  endif()
endforeach()
