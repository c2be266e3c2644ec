# Installs the build tree ARBOL into a fresh prefix under TEMPORAL and uses it from outside:
# - every library file there carries the project's prefix PREFIJO and the SONAME version SOVERSION,
#   with a pkg-config file of the same name;
# - the installed example host runs the main job with its defaults, from the installed maps and relay
#   program, with no environment set;
# - a C host (consumidor.c) builds through pkg-config alone, and the C++ project beside this script
#   through find_package, both on the compilers' default language standards, and both run on MAPA.
# BANDERAS: compile and link flags the installed libraries need in their callers (the sanitizers');
# GENERADOR, COMPILADOR, COMPILADOR_C: those of the tree.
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

# The names: nothing in the library folder without the prefix, and each library's SONAME versioned.
file(GLOB carpeta_lib LIST_DIRECTORIES true ${prefijo}/lib*)
list(LENGTH carpeta_lib n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "one library folder expected in ${prefijo}, found: ${carpeta_lib}")
endif()
file(GLOB ficheros RELATIVE ${carpeta_lib} ${carpeta_lib}/*)
set(bibliotecas "")
foreach(f IN LISTS ficheros)
  if(f STREQUAL "cmake" OR f STREQUAL "pkgconfig")
    continue()
  endif()
  if(NOT f MATCHES "^lib${PREFIJO}[a-z]+\\.so(\\.[0-9]+)*$")
    message(FATAL_ERROR "${carpeta_lib}/${f}: not named lib${PREFIJO}<name>.so")
  endif()
  if(f MATCHES "^lib(${PREFIJO}[a-z]+)\\.so$")
    set(nombre ${CMAKE_MATCH_1})
    list(APPEND bibliotecas ${nombre})
    ejecutar(readelf -d ${carpeta_lib}/${f})
    if(NOT salida MATCHES "Library soname: \\[lib${nombre}\\.so\\.${SOVERSION}\\]")
      message(FATAL_ERROR "${f}: SONAME is not lib${nombre}.so.${SOVERSION}:\n${salida}")
    endif()
    if(NOT EXISTS ${carpeta_lib}/pkgconfig/${nombre}.pc)
      message(FATAL_ERROR "${f} has no pkgconfig/${nombre}.pc")
    endif()
  endif()
endforeach()
list(LENGTH bibliotecas n)
if(NOT n EQUAL 5)
  message(FATAL_ERROR "five libraries expected, found: ${bibliotecas}")
endif()
file(GLOB modulos RELATIVE ${carpeta_lib}/pkgconfig ${carpeta_lib}/pkgconfig/*.pc)
list(LENGTH modulos n)
if(NOT n EQUAL 5)
  message(FATAL_ERROR "one pkg-config file a library expected, found: ${modulos}")
endif()

# The example host with no options but its output folder and the stepping simulator, headless.
ejecutar(${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
  ${prefijo}/bin/trazea_demo --salida ${TEMPORAL}/demo --escala-tiempo 0)
if(NOT salida MATCHES "map ${prefijo}/share/trazea/maps/oficina/oficina.txt: 400 x 300"
   OR NOT salida MATCHES "camera head: relay program [0-9]+ on")
  message(FATAL_ERROR "the installed host did not run on the installed map with its relay:\n${salida}")
endif()
file(READ ${TEMPORAL}/demo/relevo.log registro LIMIT 20)
if(NOT registro MATCHES "^listening on")
  message(FATAL_ERROR "the relay program's log does not begin with its listening line: ${registro}")
endif()
ejecutar(${prefijo}/bin/relevo_pantilt --version)

# A C host through pkg-config: its flags only, and the run path a host of a private prefix gives.
find_program(PKG_CONFIG pkg-config REQUIRED)
ejecutar(${PKG_CONFIG} --with-path=${carpeta_lib}/pkgconfig --cflags --libs ${PREFIJO}rovimo)
separate_arguments(banderas_pc UNIX_COMMAND "${salida}")
ejecutar(${COMPILADOR_C} ${BANDERAS} -Wall -Wextra -Werror ${CMAKE_CURRENT_LIST_DIR}/consumidor.c ${banderas_pc}
  -Wl,-rpath,${carpeta_lib} -lm -o ${TEMPORAL}/consumidor_c)
ejecutar(${TEMPORAL}/consumidor_c)
message("${salida}")

# A C++ project through find_package.
ejecutar(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${TEMPORAL}/build -G ${GENERADOR}
  -DCMAKE_CXX_COMPILER=${COMPILADOR} -DCMAKE_PREFIX_PATH=${prefijo} -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_CXX_FLAGS=${BANDERAS}" "-DCMAKE_EXE_LINKER_FLAGS=${BANDERAS}")
ejecutar(${CMAKE_COMMAND} --build ${TEMPORAL}/build)
ejecutar(${TEMPORAL}/build/consumidor ${MAPA})
message("${salida}")
if(NOT salida MATCHES "route length [0-9]+\\.[0-9] pixels")
  message(FATAL_ERROR "no route length in the output")
endif()
