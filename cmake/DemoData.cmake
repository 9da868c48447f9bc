# Assembles ${CMAKE_BINARY_DIR}/demo: the shipped data/ folder plus files the
# format tools author. The game runs with this folder as its working folder.
set(DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(DEMO_STAMP ${CMAKE_BINARY_DIR}/demo.stamp)

file(GLOB_RECURSE SHIPPED_DATA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)

# The sound archives are opened at start-up of the sound system; they start
# out empty until sounds are authored.
set(DEMO_ARCHIVES
  data/interface/dialogs/dialogs.pak
  data/sounds/fxs.pak
  data/sounds/expressions.pak
  data/music/music.pak
)
set(DEMO_COMMANDS)
foreach(archive ${DEMO_ARCHIVES})
  list(APPEND DEMO_COMMANDS COMMAND $<TARGET_FILE:qlkarc> create ${DEMO_DIR}/${archive})
endforeach()

add_custom_command(
  OUTPUT ${DEMO_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data ${DEMO_DIR}
  ${DEMO_COMMANDS}
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_STAMP}
  DEPENDS qlkarc ${SHIPPED_DATA} ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Assembling the demo data folder"
  VERBATIM)
add_custom_target(demo_data ALL DEPENDS ${DEMO_STAMP})

# The boot menu's pictures and the start-up sound, authored by bootmenu_art.
set(DEMO_BOOTMENU_STAMP ${CMAKE_BINARY_DIR}/demo_bootmenu.stamp)
add_custom_command(
  OUTPUT ${DEMO_BOOTMENU_STAMP}
  COMMAND $<TARGET_FILE:bootmenu_art> ${DEMO_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_BOOTMENU_STAMP}
  DEPENDS bootmenu_art
  COMMENT "Authoring the boot menu's pictures and start-up sound"
  VERBATIM)
add_custom_target(demo_bootmenu DEPENDS ${DEMO_BOOTMENU_STAMP})
add_dependencies(demo_data demo_bootmenu)
