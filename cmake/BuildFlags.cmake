# Options given by where a target lives, once every target exists, so that
# programs and libraries added later get them too: the test programs' own
# sources take VARDELLO_TESTS_COMPILE_OPTIONS; with VARDELLO_FUZZ every
# other target carries the fuzzer's coverage hooks (the tests' sources need
# none, and compile faster without).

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

vardello_all_targets(${PROJECT_SOURCE_DIR} VARDELLO_ALL_TARGETS)
foreach(target ${VARDELLO_ALL_TARGETS})
  vardello_is_test_target(${target} test)
  if(test)
    target_compile_options(${target} PRIVATE ${VARDELLO_TESTS_COMPILE_OPTIONS})
  elseif(VARDELLO_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endforeach()
