# Installs the build tree ARBOL into a fresh prefix under TEMPORAL, then configures, builds and runs
# the consumer project against it on MAPA. BANDERAS: compile and link flags the installed libraries
# need in their callers (the sanitizers'); GENERADOR, COMPILADOR: those of the tree.
file(REMOVE_RECURSE ${TEMPORAL})
set(prefijo ${TEMPORAL}/prefijo)

function(ejecutar)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE salida ERROR_VARIABLE salida)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${salida}")
  endif()
  set(salida "${salida}" PARENT_SCOPE)
endfunction()

ejecutar(${CMAKE_COMMAND} --install ${ARBOL} --prefix ${prefijo})
ejecutar(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${TEMPORAL}/build -G ${GENERADOR}
  -DCMAKE_CXX_COMPILER=${COMPILADOR} -DCMAKE_PREFIX_PATH=${prefijo} -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_CXX_FLAGS=${BANDERAS}" "-DCMAKE_EXE_LINKER_FLAGS=${BANDERAS}")
ejecutar(${CMAKE_COMMAND} --build ${TEMPORAL}/build)
ejecutar(${TEMPORAL}/build/consumidor ${MAPA})
message("${salida}")
if(NOT salida MATCHES "route length [0-9]+\\.[0-9] pixels")
  message(FATAL_ERROR "no route length in the output")
endif()
