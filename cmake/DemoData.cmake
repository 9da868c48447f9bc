# Assembles ${CMAKE_BINARY_DIR}/demo: the shipped data/ folder plus files the
# format tools author. The game runs with this folder as its working folder.
set(DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(DEMO_STAMP ${CMAKE_BINARY_DIR}/demo.stamp)

# How the tools run here. In the sanitized builds, authoring the demo data
# is not a test of the tools (their tests run them and their writers with
# every check): the allocator keeps no freed memory back, fills nothing and
# records no allocation stacks, and no leak check runs at exit. Their
# bounds and undefined-behaviour checks stay, and the stamps take a fifth
# less processor time.
set(DEMO_TOOL)
if(VARDELLO_SANITIZE OR VARDELLO_FUZZ)
  set(DEMO_TOOL ${CMAKE_COMMAND} -E env
      ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=0:max_malloc_fill_size=0:malloc_context_size=0)
endif()

file(GLOB_RECURSE SHIPPED_DATA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)

# The dialogues' voice archive is opened at start-up of the sound system;
# it stays empty until dialogues are authored. The sound archives are made
# below with the sounds.
set(DEMO_ARCHIVES
  data/interface/dialogs/dialogs.pak
)
set(DEMO_COMMANDS)
foreach(archive ${DEMO_ARCHIVES})
  list(APPEND DEMO_COMMANDS COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlkarc> create ${DEMO_DIR}/${archive})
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
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:bootmenu_art> ${DEMO_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_BOOTMENU_STAMP}
  DEPENDS bootmenu_art
  COMMENT "Authoring the boot menu's pictures and start-up sound"
  VERBATIM)
add_custom_target(demo_bootmenu DEPENDS ${DEMO_BOOTMENU_STAMP})
add_dependencies(demo_data demo_bootmenu)

# The interface fonts, rasterised from DejaVu by qlfont: name, face, pixel
# size, colour, outline. The menus pick the four button fonts by look
# (disabled, normal, focused, pushed) and the list fonts by row state; the
# in-game menu writes open objectives in list_0 and done ones in list_2, so
# list_2 is a clear green that no one takes for list_0's pale ink.
set(DEMO_FONT_FACES /usr/share/fonts/truetype/dejavu)
set(DEMO_FONTS
  "buttons_0|DejaVuSans-Bold|16|8A8470|101010"
  "buttons_1|DejaVuSans-Bold|16|E8DCB8|101010"
  "buttons_2|DejaVuSans-Bold|16|FFD24A|101010"
  "buttons_3|DejaVuSans-Bold|16|FF9A3C|101010"
  "entries_0|DejaVuSans|13|8A8470|101010"
  "entries_1|DejaVuSans|13|EDE4CC|101010"
  "list_0|DejaVuSans|13|E0D8C0|101010"
  "list_1|DejaVuSans|13|FFD24A|101010"
  "list_2|DejaVuSans|13|7CD45C|101010"
  "title|DejaVuSerif-Bold|24|FFD24A|201008"
  "dialog|DejaVuSans|14|FFFFFF|000000"
  "tips|DejaVuSans|12|F0E8D0|000000"
  "tooltips|DejaVuSans-Bold|11|FFFFFF|000000"
)
set(DEMO_FONT_COMMANDS)
foreach(font ${DEMO_FONTS})
  string(REPLACE "|" ";" fields "${font}")
  list(GET fields 0 name)
  list(GET fields 1 face)
  list(GET fields 2 pixels)
  list(GET fields 3 colour)
  list(GET fields 4 outline)
  list(APPEND DEMO_FONT_COMMANDS
    COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlfont> make ${DEMO_FONT_FACES}/${face}.ttf ${pixels}
            ${DEMO_DIR}/data/interface/fonts/${name}.fnt --colour ${colour} --outline ${outline})
endforeach()
set(DEMO_FONTS_STAMP ${CMAKE_BINARY_DIR}/demo_fonts.stamp)
add_custom_command(
  OUTPUT ${DEMO_FONTS_STAMP}
  ${DEMO_FONT_COMMANDS}
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_FONTS_STAMP}
  DEPENDS qlfont ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Rasterising the interface fonts"
  VERBATIM)
add_custom_target(demo_fonts DEPENDS ${DEMO_FONTS_STAMP})
add_dependencies(demo_data demo_fonts)

# The demo campaign ("demo.cpg") and the full game's ("malvaro.cpg"), their
# captioned slide shows (in English, and in French under
# localisation/french/) and the loading pictures, authored by qlkcamp; the
# films they name (logos, rolling demo, episodes, outro, credits), painted
# by demo_films, and the French ones of those with words (all but the
# logos, which show names only).
set(DEMO_CAMPAIGN_STAMP ${CMAKE_BINARY_DIR}/demo_campaign.stamp)
add_custom_command(
  OUTPUT ${DEMO_CAMPAIGN_STAMP}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlkcamp> demo ${DEMO_DIR} ${DEMO_FONT_FACES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/data/cinematics
          ${DEMO_DIR}/localisation/french/data/cinematics
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:demo_films> ${DEMO_DIR}/data/cinematics ${DEMO_FONT_FACES}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:demo_films> ${DEMO_DIR}/localisation/french/data/cinematics ${DEMO_FONT_FACES} french
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_CAMPAIGN_STAMP}
  DEPENDS qlkcamp demo_films ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Authoring the campaigns, films, slide shows and loading pictures"
  VERBATIM)
add_custom_target(demo_campaign DEPENDS ${DEMO_CAMPAIGN_STAMP})
add_dependencies(demo_data demo_campaign)

# The interface resource file "Data\Interface\default.res" with the heads-up
# display's widget pictures (widget_art), the front-end menus' cursor,
# backgrounds, boxes and widget looks (menu_art, which adds its records to
# widget_art's description) and the level's ground marks (marker_art, which
# adds its records after menu_art's), made by qlres; and its French copy
# under localisation/french/, whose widgets carry their words in French
# (widget_art's French pictures, painted in widget_art/french_interface/).
set(DEMO_WIDGETS_ART ${CMAKE_BINARY_DIR}/widget_art)
set(DEMO_WIDGETS_FRENCH_ART ${DEMO_WIDGETS_ART}/french_interface)
set(DEMO_WIDGETS_STAMP ${CMAKE_BINARY_DIR}/demo_widgets.stamp)
add_custom_command(
  OUTPUT ${DEMO_WIDGETS_STAMP}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:widget_art> ${DEMO_WIDGETS_ART}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:menu_art> ${DEMO_WIDGETS_ART} ${DEMO_WIDGETS_ART}/default.txt ${DEMO_FONT_FACES}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${DEMO_WIDGETS_ART}/debriefing ${DEMO_DIR}/data/interface/debriefing
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${DEMO_WIDGETS_ART}/french/debriefing
          ${DEMO_DIR}/localisation/french/data/interface/debriefing
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:marker_art> ${DEMO_WIDGETS_ART} ${DEMO_WIDGETS_ART}/interface.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/data/interface
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlres> make ${DEMO_WIDGETS_ART}/interface.txt ${DEMO_DIR}/data/interface/default.res
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:widget_art> ${DEMO_WIDGETS_FRENCH_ART} french
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:menu_art> ${DEMO_WIDGETS_FRENCH_ART} ${DEMO_WIDGETS_FRENCH_ART}/default.txt ${DEMO_FONT_FACES}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:marker_art> ${DEMO_WIDGETS_FRENCH_ART} ${DEMO_WIDGETS_FRENCH_ART}/interface.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/localisation/french/data/interface
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlres> make ${DEMO_WIDGETS_FRENCH_ART}/interface.txt
          ${DEMO_DIR}/localisation/french/data/interface/default.res
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_WIDGETS_STAMP}
  DEPENDS widget_art menu_art marker_art qlres ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Painting the widget and menu pictures and making the interface resource file"
  VERBATIM)
add_custom_target(demo_widgets DEPENDS ${DEMO_WIDGETS_STAMP})
add_dependencies(demo_data demo_widgets)

# The level's animated effects ("Data\Animations\fx_*.krf"): painted by
# sprite_art as sprite descriptions, packed by qlksprite.
set(DEMO_EFFECTS fx_water fx_flag fx_fire fx_embers fx_bottle fx_lantern fx_wall fx_lever)
set(DEMO_SPRITE_ART ${CMAKE_BINARY_DIR}/sprite_art)
set(DEMO_EFFECT_COMMANDS)
foreach(effect ${DEMO_EFFECTS})
  list(APPEND DEMO_EFFECT_COMMANDS
    COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlksprite> make ${DEMO_SPRITE_ART}/${effect}.sprite ${DEMO_DIR}/data/animations/${effect}.krf)
endforeach()
set(DEMO_EFFECTS_STAMP ${CMAKE_BINARY_DIR}/demo_effects.stamp)
add_custom_command(
  OUTPUT ${DEMO_EFFECTS_STAMP}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:sprite_art> ${DEMO_SPRITE_ART}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/data/animations
  ${DEMO_EFFECT_COMMANDS}
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_EFFECTS_STAMP}
  DEPENDS sprite_art qlksprite ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Painting the level's effects and packing their animation files"
  VERBATIM)
add_custom_target(demo_effects DEPENDS ${DEMO_EFFECTS_STAMP})
add_dependencies(demo_data demo_effects)

# The characters' animation files ("Data\Characters\NAME.krf"): painted by
# sprite_art with the effects, packed by qlksprite. So far Pellam's, and
# the level objects' ("objects.krf"), which load from the same folder.
set(DEMO_CHARACTERS pellam objects)
# The townsfolk.
list(APPEND DEMO_CHARACTERS townsfolk)
# Tobin.
list(APPEND DEMO_CHARACTERS tobin)
# Brannock.
list(APPEND DEMO_CHARACTERS brannock)
# Ysolde.
list(APPEND DEMO_CHARACTERS ysolde)
# Lirae and the animals.
list(APPEND DEMO_CHARACTERS lirae animals)
# Quintaro.
list(APPEND DEMO_CHARACTERS quintaro)
# The horses and their saddlebag.
list(APPEND DEMO_CHARACTERS horses)
set(DEMO_CHARACTER_COMMANDS)
foreach(character ${DEMO_CHARACTERS})
  list(APPEND DEMO_CHARACTER_COMMANDS
    COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlksprite> make ${DEMO_SPRITE_ART}/${character}.sprite ${DEMO_DIR}/data/characters/${character}.krf)
endforeach()
set(DEMO_CHARACTERS_STAMP ${CMAKE_BINARY_DIR}/demo_characters.stamp)
add_custom_command(
  OUTPUT ${DEMO_CHARACTERS_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/data/characters
  ${DEMO_CHARACTER_COMMANDS}
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_CHARACTERS_STAMP}
  DEPENDS ${DEMO_EFFECTS_STAMP} qlksprite ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Packing the characters' animation files"
  VERBATIM)
add_custom_target(demo_characters DEPENDS ${DEMO_CHARACTERS_STAMP})
add_dependencies(demo_data demo_characters)

# The menus' string table ("Data\Interface\Texts.res") and the expression
# sounds' resource file, made by qlres from the descriptions in tools/demo.
set(DEMO_TEXTS_STAMP ${CMAKE_BINARY_DIR}/demo_texts.stamp)
add_custom_command(
  OUTPUT ${DEMO_TEXTS_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/data/interface ${DEMO_DIR}/data/sounds/expressions
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlres> make ${CMAKE_SOURCE_DIR}/tools/demo/texts.txt ${DEMO_DIR}/data/interface/texts.res
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlres> make ${CMAKE_SOURCE_DIR}/tools/demo/expressions.txt
          ${DEMO_DIR}/data/sounds/expressions/expressions.res
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_TEXTS_STAMP}
  DEPENDS qlres ${CMAKE_SOURCE_DIR}/tools/demo/texts.txt ${CMAKE_SOURCE_DIR}/tools/demo/expressions.txt
          ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Making the string table and the expression sounds' resource file"
  VERBATIM)
add_custom_target(demo_texts DEPENDS ${DEMO_TEXTS_STAMP})
add_dependencies(demo_data demo_texts)

# The two shipped key presets, authored by qlprof.
set(DEMO_KEYSETS_STAMP ${CMAKE_BINARY_DIR}/demo_keysets.stamp)
add_custom_command(
  OUTPUT ${DEMO_KEYSETS_STAMP}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlprof> keyset ${DEMO_DIR}/data/configuration/keyset1.cfg 0
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlprof> keyset ${DEMO_DIR}/data/configuration/keyset2.cfg 1
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_KEYSETS_STAMP}
  DEPENDS qlprof ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Authoring the key presets"
  VERBATIM)
add_custom_target(demo_keysets DEPENDS ${DEMO_KEYSETS_STAMP})
add_dependencies(demo_data demo_keysets)

# The sounds, from the description tools/demo/sounds.txt: qlksound writes the
# effect, menu and sound banks and the exclamation lists into the demo
# folder, the samples and Level_00's sound hunk bodies into demo_sound/, and
# qlkarc packs the samples into the three sound archives.
set(DEMO_SOUND_STAGE ${CMAKE_BINARY_DIR}/demo_sound)
set(DEMO_SOUND_STAMP ${CMAKE_BINARY_DIR}/demo_sound.stamp)
add_custom_command(
  OUTPUT ${DEMO_SOUND_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${DEMO_SOUND_STAGE}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlksound> demo ${CMAKE_SOURCE_DIR}/tools/demo/sounds.txt ${DEMO_DIR} ${DEMO_SOUND_STAGE}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlkarc> create ${DEMO_DIR}/data/sounds/fxs.pak @${DEMO_SOUND_STAGE}/fxs.list
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlkarc> create ${DEMO_DIR}/data/sounds/expressions.pak @${DEMO_SOUND_STAGE}/expressions.list
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlkarc> create ${DEMO_DIR}/data/music/music.pak @${DEMO_SOUND_STAGE}/music.list
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_SOUND_STAMP}
  DEPENDS qlksound qlkarc ${CMAKE_SOURCE_DIR}/tools/demo/sounds.txt ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Authoring the sounds, their banks and archives"
  VERBATIM)
add_custom_target(demo_sounds DEPENDS ${DEMO_SOUND_STAMP})
add_dependencies(demo_data demo_sounds)

# The demo levels, from tools/demo/level_00.txt and level_01.txt (which
# shares Level_00's sound hunks): qlklevel writes the level
# file, paints its background and writes the script's strings
# ("level_00.stf", lower case as the file layer looks for "Level_00.stf")
# beside it, taking Level_00's sound hunk bodies from the sound stage;
# scbasm assembles their scripts: "level_00.scb" from level_00.scb.txt,
# "level_01.scb" from level_01.scb.txt with Level_01's waypoint classes.
set(DEMO_LEVEL_STAMP ${CMAKE_BINARY_DIR}/demo_level.stamp)
add_custom_command(
  OUTPUT ${DEMO_LEVEL_STAMP}
  # levels/briefing/ holds the intros' skip data the game's generating run writes.
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/data/levels ${DEMO_DIR}/data/levels/briefing
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlklevel> make ${CMAKE_SOURCE_DIR}/tools/demo/level_00.txt ${DEMO_DIR}/data/levels/level_00.krd
          ${DEMO_SOUND_STAGE}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:scbasm> ${CMAKE_SOURCE_DIR}/tools/demo/level_00.scb.txt ${DEMO_DIR}/data/levels/level_00.scb
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlklevel> make ${CMAKE_SOURCE_DIR}/tools/demo/level_01.txt ${DEMO_DIR}/data/levels/level_01.krd
          ${DEMO_SOUND_STAGE}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:scbasm> ${CMAKE_SOURCE_DIR}/tools/demo/level_01.scb.txt
          ${CMAKE_SOURCE_DIR}/tools/demo/level_01_patrols.scb.txt ${DEMO_DIR}/data/levels/level_01.scb
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_LEVEL_STAMP}
  DEPENDS qlklevel scbasm ${DEMO_SOUND_STAMP} ${CMAKE_SOURCE_DIR}/tools/demo/level_00.txt
          ${CMAKE_SOURCE_DIR}/tools/demo/level_01.txt ${CMAKE_SOURCE_DIR}/tools/demo/level_00.scb.txt
          ${CMAKE_SOURCE_DIR}/tools/demo/level_01.scb.txt
          ${CMAKE_SOURCE_DIR}/tools/demo/level_01_patrols.scb.txt ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Authoring the demo levels Level_00 and Level_01"
  VERBATIM)
add_custom_target(demo_level DEPENDS ${DEMO_LEVEL_STAMP})

# The French texts: the game looks in localisation/french/ first when French
# is chosen (the campaigns and slide shows come from qlkcamp above): the
# menus' and dialogue's string table, made by qlres, and the levels' script
# strings, made by qlklevel, from tools/demo/french (Level_03's with its
# level below).
set(DEMO_FRENCH ${DEMO_DIR}/localisation/french/data)
set(DEMO_FRENCH_STAMP ${CMAKE_BINARY_DIR}/demo_french.stamp)
add_custom_command(
  OUTPUT ${DEMO_FRENCH_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_FRENCH}/interface ${DEMO_FRENCH}/levels
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlres> make ${CMAKE_SOURCE_DIR}/tools/demo/french/texts.txt ${DEMO_FRENCH}/interface/texts.res
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlklevel> strings ${CMAKE_SOURCE_DIR}/tools/demo/french/level_00.stf.txt
          ${DEMO_FRENCH}/levels/level_00.stf
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlklevel> strings ${CMAKE_SOURCE_DIR}/tools/demo/french/level_01.stf.txt
          ${DEMO_FRENCH}/levels/level_01.stf
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlklevel> strings ${CMAKE_SOURCE_DIR}/tools/demo/french/level_02.stf.txt
          ${DEMO_FRENCH}/levels/level_02.stf
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_FRENCH_STAMP}
  DEPENDS qlres qlklevel ${CMAKE_SOURCE_DIR}/tools/demo/french/texts.txt
          ${CMAKE_SOURCE_DIR}/tools/demo/french/level_00.stf.txt
          ${CMAKE_SOURCE_DIR}/tools/demo/french/level_01.stf.txt
          ${CMAKE_SOURCE_DIR}/tools/demo/french/level_02.stf.txt ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Making the demo's French texts"
  VERBATIM)
add_custom_target(demo_french DEPENDS ${DEMO_FRENCH_STAMP})
add_dependencies(demo_data demo_french)
add_dependencies(demo_level demo_sounds)
add_dependencies(demo_data demo_level)

# The weapon catalogue and the psychology compendium that every level load
# reads ("Data\Configuration\Weapons.dat" and "Characters.dat", lower case
# as the file layer looks for them), made by qlkcatalog from
# tools/demo/weapons.txt and tools/demo/characters.txt.
set(DEMO_CATALOGS_STAMP ${CMAKE_BINARY_DIR}/demo_catalogs.stamp)
add_custom_command(
  OUTPUT ${DEMO_CATALOGS_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/data/configuration
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlkcatalog> make ${CMAKE_SOURCE_DIR}/tools/demo/weapons.txt ${DEMO_DIR}/data/configuration/weapons.dat
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlkcatalog> make ${CMAKE_SOURCE_DIR}/tools/demo/characters.txt
          ${DEMO_DIR}/data/configuration/characters.dat
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_CATALOGS_STAMP}
  DEPENDS qlkcatalog ${CMAKE_SOURCE_DIR}/tools/demo/weapons.txt ${CMAKE_SOURCE_DIR}/tools/demo/characters.txt
          ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Making the demo weapon catalogue and psychology compendium"
  VERBATIM)
add_custom_target(demo_catalogs DEPENDS ${DEMO_CATALOGS_STAMP})
add_dependencies(demo_data demo_catalogs)

# Level_02, the mill yard at night, and its guards: the villain's animation
# file ("Data\Characters\villain.krf", painted by sprite_art with the
# effects, packed by qlksprite), the level from tools/demo/level_02.txt
# (sharing Level_00's sound hunks) and its script, assembled by scbasm.
set(DEMO_LEVEL_02_STAMP ${CMAKE_BINARY_DIR}/demo_level_02.stamp)
add_custom_command(
  OUTPUT ${DEMO_LEVEL_02_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/data/characters ${DEMO_DIR}/data/levels
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlksprite> make ${DEMO_SPRITE_ART}/villain.sprite ${DEMO_DIR}/data/characters/villain.krf
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlklevel> make ${CMAKE_SOURCE_DIR}/tools/demo/level_02.txt ${DEMO_DIR}/data/levels/level_02.krd
          ${DEMO_SOUND_STAGE}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:scbasm> ${CMAKE_SOURCE_DIR}/tools/demo/level_02.scb.txt ${DEMO_DIR}/data/levels/level_02.scb
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_LEVEL_02_STAMP}
  DEPENDS qlksprite qlklevel scbasm ${DEMO_EFFECTS_STAMP} ${DEMO_SOUND_STAMP}
          ${CMAKE_SOURCE_DIR}/tools/demo/level_02.txt ${CMAKE_SOURCE_DIR}/tools/demo/level_02.scb.txt
          ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Authoring the demo level Level_02 and the villain's animation file"
  VERBATIM)
add_custom_target(demo_level_02 DEPENDS ${DEMO_LEVEL_02_STAMP})
add_dependencies(demo_level_02 demo_effects demo_sounds)
add_dependencies(demo_data demo_level_02)

# Level_03, the railway yard at dusk: the level from tools/demo/level_03.txt
# (sharing Level_00's sound hunks), its script assembled by scbasm, its
# French strings, and the vehicles' animation files ("Data\Animations\
# NAME.krf", lower case as the file layer looks for them), painted by
# sprite_art with the effects and packed by qlksprite: the locomotive,
# its tender, the coach, the hand cart and its handle, and the big gun's
# flat wagon (named "Level10_Big Gattling", the name the loader knows it by).
set(DEMO_VEHICLES level03_locomotive level03_tender level03_waggon level03_handcart level03_handcarthandle
                  level10_big_gattling)
set(DEMO_VEHICLE_COMMANDS)
foreach(vehicle ${DEMO_VEHICLES})
  string(REPLACE "level10_big_gattling" "level10_big gattling" packed ${vehicle})
  list(APPEND DEMO_VEHICLE_COMMANDS
    COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlksprite> make ${DEMO_SPRITE_ART}/${vehicle}.sprite "${DEMO_DIR}/data/animations/${packed}.krf")
endforeach()
set(DEMO_LEVEL_03_STAMP ${CMAKE_BINARY_DIR}/demo_level_03.stamp)
add_custom_command(
  OUTPUT ${DEMO_LEVEL_03_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_DIR}/data/animations ${DEMO_DIR}/data/levels ${DEMO_FRENCH}/levels
  ${DEMO_VEHICLE_COMMANDS}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlklevel> make ${CMAKE_SOURCE_DIR}/tools/demo/level_03.txt ${DEMO_DIR}/data/levels/level_03.krd
          ${DEMO_SOUND_STAGE}
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:scbasm> ${CMAKE_SOURCE_DIR}/tools/demo/level_03.scb.txt ${DEMO_DIR}/data/levels/level_03.scb
  COMMAND ${DEMO_TOOL} $<TARGET_FILE:qlklevel> strings ${CMAKE_SOURCE_DIR}/tools/demo/french/level_03.stf.txt
          ${DEMO_FRENCH}/levels/level_03.stf
  COMMAND ${CMAKE_COMMAND} -E touch ${DEMO_LEVEL_03_STAMP}
  DEPENDS qlksprite qlklevel scbasm ${DEMO_EFFECTS_STAMP} ${DEMO_SOUND_STAMP}
          ${CMAKE_SOURCE_DIR}/tools/demo/level_03.txt ${CMAKE_SOURCE_DIR}/tools/demo/level_03.scb.txt
          ${CMAKE_SOURCE_DIR}/tools/demo/french/level_03.stf.txt ${CMAKE_SOURCE_DIR}/cmake/DemoData.cmake
  COMMENT "Authoring the demo level Level_03 and the vehicles' animation files"
  VERBATIM)
add_custom_target(demo_level_03 DEPENDS ${DEMO_LEVEL_03_STAMP})
add_dependencies(demo_level_03 demo_effects demo_sounds)
add_dependencies(demo_data demo_level_03)
