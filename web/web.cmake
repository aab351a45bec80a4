# The web page, when Emscripten is there (Debian package emscripten): the module is built by
# web/CMakeLists.txt with emcmake in a build folder of its own; the page's files go to
# share/vellumor/web (in the build tree as installed, so that vellumor-tool finds them beside
# itself), and the demo becomes a page in games/demo-web.
option(VELLUMOR_WEB "Build the web page when Emscripten is found" ON)
find_program(VELLUMOR_EMCMAKE emcmake)
set(VELLUMOR_WEB_BUILT OFF)
if(VELLUMOR_WEB AND VELLUMOR_EMCMAKE AND NOT VELLUMOR_SANITIZE AND NOT VELLUMOR_FUZZ)
  message(STATUS "Web page: built with ${VELLUMOR_EMCMAKE}")
  set(VELLUMOR_WEB_BUILT ON)
  include(ExternalProject)
  set(web_module_dir ${CMAKE_BINARY_DIR}/web-module)
  # Debian's Emscripten finds its JavaScript optimizer's modules there.
  set(web_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  ExternalProject_Add(vellumor_web_module
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/web
    BINARY_DIR ${web_module_dir}
    CONFIGURE_COMMAND ${web_env} ${VELLUMOR_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR>
                      -B <BINARY_DIR> -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=Release
                      -DVELLUMOR_VERSION=${PROJECT_VERSION}
                      -DVELLUMOR_CONSOLE_FONTS=${VELLUMOR_CONSOLE_FONTS}
    BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${web_module_dir}/vellumor-engine.js
    USES_TERMINAL_BUILD ON)

  set(VELLUMOR_WEB_KIT ${CMAKE_BINARY_DIR}/share/vellumor/web)
  set(kit_files ${VELLUMOR_WEB_KIT}/index.html ${VELLUMOR_WEB_KIT}/page.js
      ${VELLUMOR_WEB_KIT}/service-worker.js ${VELLUMOR_WEB_KIT}/icon.svg
      ${VELLUMOR_WEB_KIT}/vellumor-engine.js)
  add_custom_command(
    OUTPUT ${kit_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELLUMOR_WEB_KIT}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/index.html
            ${PROJECT_SOURCE_DIR}/web/page.js ${PROJECT_SOURCE_DIR}/web/service-worker.js
            ${PROJECT_SOURCE_DIR}/web/icon.svg ${web_module_dir}/vellumor-engine.js
            ${VELLUMOR_WEB_KIT}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/page.js
            ${PROJECT_SOURCE_DIR}/web/service-worker.js ${PROJECT_SOURCE_DIR}/web/icon.svg
            ${web_module_dir}/vellumor-engine.js vellumor_web_module
    COMMENT "Gathering the web page's files")

  set(VELLUMOR_DEMO_WEB_DIR ${CMAKE_BINARY_DIR}/games/demo-web)
  add_custom_command(
    OUTPUT ${VELLUMOR_DEMO_WEB_DIR}/index.html ${VELLUMOR_DEMO_WEB_DIR}/game.js
    COMMAND vellumor-tool web ${VELLUMOR_DEMO_DIR} ${VELLUMOR_DEMO_WEB_DIR}
            --title "The Comet over Hvězdov" --force
    DEPENDS ${kit_files} vellumor-tool vellumor_demo ${VELLUMOR_DEMO_DIR}/SETUP.INI
            ${VELLUMOR_DEMO_DIR}/DEMO.TXT
    COMMENT "Writing the demo's web page")
  add_custom_target(vellumor_web ALL
    DEPENDS ${kit_files} ${VELLUMOR_DEMO_WEB_DIR}/index.html)

  install(FILES ${kit_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/vellumor/web)
  install(DIRECTORY ${VELLUMOR_DEMO_WEB_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vellumor/demo-web)
else()
  message(STATUS "Web page: not built (no Emscripten, or a sanitizer or fuzz build)")
endif()
