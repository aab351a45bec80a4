# Installs the build into a fresh prefix and starts the installed demo with the installed engine:
# the engine must find the installed effects program beside itself, by the name the demo gives,
# and the effects program its PNG module.
# Run as: cmake -DBUILD_DIR=... -DWORK_DIR=... -P install_check.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

foreach(file bin/vellumor bin/vellumor-tool bin/vellumor-effects bin/vellumor-fx
             share/vellumor/demo/SETUP.INI share/vellumor/demo/DEMO.TXT
             share/man/man6/vellumor.6 share/man/man6/vellumor-effects.6
             share/man/man1/vellumor-tool.1 share/doc/vellumor/authoring.md)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The modules that hold the window and PNG writing, in the folder the programs look in.
set(modules vellumor-png.so)
if(WINDOW)
  list(APPEND modules vellumor-window.so)
endif()
foreach(module ${modules})
  if(NOT EXISTS ${prefix}/${MODULE_DIR}/${module})
    message(FATAL_ERROR "not installed: ${MODULE_DIR}/${module}")
  endif()
endforeach()

# A player's copy of the demo, played from elsewhere so that nothing but the engine's own folder
# can hold the effects program.
file(COPY ${prefix}/share/vellumor/demo DESTINATION ${WORK_DIR})
file(WRITE ${WORK_DIR}/keys "\r\rexit\r")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env VELLUMOR_CONSOLE=plain PATH=/nonexistent
          VELLUMOR_VGA=dump:${WORK_DIR}/vga VELLUMOR_VGA_KEYS=20:1e,21:9e
          ${prefix}/bin/vellumor ${WORK_DIR}/demo
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE ${WORK_DIR}/keys
  OUTPUT_VARIABLE out
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed engine ended with ${result}:\n${out}")
endif()
if(out MATCHES "Error executing" OR NOT EXISTS ${WORK_DIR}/vga/before-fade.png)
  message(FATAL_ERROR "the installed engine did not start the installed effects program:\n${out}")
endif()
if(NOT out MATCHES "Good night")
  message(FATAL_ERROR "the installed demo did not end with its EXIT message:\n${out}")
endif()
