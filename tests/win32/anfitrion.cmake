# The Win32 example host on the bundled map, in its windows on the display Wine has, beside the
# Linux host's run of the same job: both reach the goal with no contact, and their summaries, saved maps
# and route and spline tables are the same (the tables line by line: Windows ends them with CR LF).
#   cmake -DWINE=... -DDEMO_WIN32=... -DDEMO_LINUX=... -DSALIDA=... -P anfitrion.cmake
# DEMO_LINUX empty: the Win32 run alone.
file(REMOVE_RECURSE ${SALIDA})
file(MAKE_DIRECTORY ${SALIDA})
set(paso --escala-tiempo 0)  # the stepping simulator on both, windows or not

execute_process(COMMAND ${WINE} ${DEMO_WIN32} --salida Z:${SALIDA}/win32 ${paso}
  RESULT_VARIABLE estado OUTPUT_VARIABLE salida_win32 ERROR_VARIABLE errores_win32 TIMEOUT 300)
string(REPLACE "\r" "" salida_win32 "${salida_win32}")  # the console's line ends
message("${salida_win32}")
if(NOT estado EQUAL 0)
  message(FATAL_ERROR "the Win32 host ended with ${estado}:\n${errores_win32}")
endif()
if(errores_win32 MATCHES "no window")
  message(FATAL_ERROR "the Win32 host made no window (no display?):\n${errores_win32}")
endif()
string(REGEX MATCH "summary:\n.*recordings:[^\n]*" resumen_win32 "${salida_win32}")
if(NOT resumen_win32 MATCHES "drive: ([0-9]+) of ([0-9]+) moves arrived, 0 contacts" OR
   NOT CMAKE_MATCH_1 EQUAL CMAKE_MATCH_2)
  message(FATAL_ERROR "the Win32 host did not arrive without contact:\n${resumen_win32}")
endif()
if(NOT DEMO_LINUX)
  return()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${DEMO_LINUX} --salida ${SALIDA}/linux ${paso}
  RESULT_VARIABLE estado OUTPUT_VARIABLE salida_linux ERROR_VARIABLE errores_linux TIMEOUT 300)
if(NOT estado EQUAL 0)
  message(FATAL_ERROR "the Linux host ended with ${estado}:\n${errores_linux}")
endif()
string(REGEX MATCH "summary:\n.*recordings:[^\n]*" resumen_linux "${salida_linux}")
if(NOT resumen_win32 STREQUAL resumen_linux)
  message(FATAL_ERROR "the summaries differ:\nWin32:\n${resumen_win32}\nLinux:\n${resumen_linux}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SALIDA}/win32/mapa.bmp ${SALIDA}/linux/mapa.bmp
  RESULT_VARIABLE distintos)
if(distintos)
  message(FATAL_ERROR "the saved maps differ")
endif()
foreach(tabla ruta.csv spline.csv)
  file(STRINGS ${SALIDA}/win32/${tabla} filas_win32)
  file(STRINGS ${SALIDA}/linux/${tabla} filas_linux)
  list(TRANSFORM filas_win32 REPLACE "\r$" "")
  if(NOT filas_win32 STREQUAL filas_linux)
    message(FATAL_ERROR "${tabla} differs between the two runs")
  endif()
endforeach()
