# The sources of the engine's libraries by room, as paths from the project's root, and the fonts
# embedded at build time: one list for the native build and the page's (web/CMakeLists.txt).
# The includer sets VELLUMOR_ROOT to the project's root first.

# The emulated PC: what the engine and the effects program see.
set(VELLUMOR_PC_SOURCES code_pages dos_keys dos_names font8x8 pc save_folder scan_codes text_screen
    vga_palette)
list(TRANSFORM VELLUMOR_PC_SOURCES PREPEND ${VELLUMOR_ROOT}/platform/pc/)
list(TRANSFORM VELLUMOR_PC_SOURCES APPEND .cpp)
# The host's own services below the PC: the environment, signals, memory, writes. (The native
# build adds the loading of modules and the checks of the tools' files, which the page has not.)
set(VELLUMOR_HOST_SERVICES_SOURCES environment exit_signals write_all zeroed_pages)
list(TRANSFORM VELLUMOR_HOST_SERVICES_SOURCES PREPEND ${VELLUMOR_ROOT}/platform/host_services/)
list(TRANSFORM VELLUMOR_HOST_SERVICES_SOURCES APPEND .cpp)
# Keys as text, for the front ends that read them so: key names and terminal sequences.
set(VELLUMOR_KEYS_SOURCES ${VELLUMOR_ROOT}/platform/keys/key_names.cpp
    ${VELLUMOR_ROOT}/platform/keys/key_decoder.cpp ${VELLUMOR_ROOT}/platform/keys/type_through.cpp)
# The text screen drawn as pixels, in the window and the page.
set(VELLUMOR_TEXT_DRAWING_SOURCES ${VELLUMOR_ROOT}/platform/text_drawing/text_raster.cpp
    ${VELLUMOR_ROOT}/platform/text_drawing/text_font.cpp)
# The effects program's screens and fields (its main.cpp apart).
set(VELLUMOR_EFFECTS_SOURCES effects particles texts vga_screen)
list(TRANSFORM VELLUMOR_EFFECTS_SOURCES PREPEND ${VELLUMOR_ROOT}/effects/)
list(TRANSFORM VELLUMOR_EFFECTS_SOURCES APPEND .cpp)
# The engine's subsystems (its main.cpp apart).
file(GLOB_RECURSE VELLUMOR_ENGINE_SOURCES CONFIGURE_DEPENDS ${VELLUMOR_ROOT}/engine/*.cpp)
list(REMOVE_ITEM VELLUMOR_ENGINE_SOURCES ${VELLUMOR_ROOT}/engine/main.cpp)

# The glyphs come from Debian's console fonts (package console-data), turned into C++ tables.
set(VELLUMOR_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH "Folder of the PSF console fonts")
function(vellumor_require_fonts)
  foreach(font ${ARGN})
    if(NOT EXISTS ${font})
      message(FATAL_ERROR "${font} is missing: run scripts/deps.sh play (it installs console-data)")
    endif()
  endforeach()
endfunction()

# The 8 x 8 glyphs of mode 13h text, written to OUTPUT (a .cpp file of the build).
function(vellumor_embed_font8x8 output)
  set(cp865 ${VELLUMOR_CONSOLE_FONTS}/cp865-8x8.psf.gz)
  set(cp850 ${VELLUMOR_CONSOLE_FONTS}/cp850-8x8.psf.gz)
  vellumor_require_fonts(${cp865} ${cp850})
  set(script ${VELLUMOR_ROOT}/platform/pc/embed_font8x8.cmake)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DCP865=${cp865} -DCP850=${cp850} -DOUTPUT=${output} -P ${script}
    DEPENDS ${script} ${cp865} ${cp850}
    COMMENT "Embedding the 8 x 8 console font"
    VERBATIM)
endfunction()

# The 8 x 16 glyphs of the text screen in the window and the page, written to OUTPUT.
function(vellumor_embed_text_font output)
  set(fonts ${VELLUMOR_CONSOLE_FONTS}/default8x16.psf.gz ${VELLUMOR_CONSOLE_FONTS}/lat2u-16.psf.gz
      ${VELLUMOR_CONSOLE_FONTS}/lat2-sun16.psf.gz)
  vellumor_require_fonts(${fonts})
  set(script ${VELLUMOR_ROOT}/platform/text_drawing/embed_text_font.cmake)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} "-DFONTS=${fonts}" -DOUTPUT=${output} -P ${script}
    DEPENDS ${script} ${fonts}
    COMMENT "Embedding the 8 x 16 console fonts"
    VERBATIM)
endfunction()
