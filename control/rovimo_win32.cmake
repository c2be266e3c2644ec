# Rovimo.dll: the same objects, stdcall, exporting exactly the 58 decorated names (_Nombre@N) of
# the export table in exportaciones.h, which every build checks against rovimo.h. Two module-
# definition files are made from that table at configure time: the DLL's (each decorated name
# exported for the compiler's symbol of the same function) and its import library's, through which
# a program linking Rovimo calls the functions under those names.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/exportaciones.h filas REGEX "^ *ROVIMO_FILA\\([A-Za-z_0-9]+, [0-9]+\\)")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exportaciones.h)
list(LENGTH filas cuantas)
if(NOT cuantas EQUAL 58)
  message(FATAL_ERROR "exportaciones.h: ${cuantas} rows read, 58 expected")
endif()
set(exportar "LIBRARY Rovimo.dll\nEXPORTS\n")
set(importar "LIBRARY Rovimo.dll\nEXPORTS\n")
foreach(fila IN LISTS filas)
  string(REGEX REPLACE "^ *ROVIMO_FILA\\(([A-Za-z_0-9]+), ([0-9]+)\\).*" "\\1@\\2" simbolo "${fila}")
  string(APPEND exportar "  _${simbolo}=${simbolo}\n")
  string(APPEND importar "  ${simbolo} == _${simbolo}\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/Rovimo.def CONTENT "${exportar}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/Rovimo_importar.def CONTENT "${importar}")

add_library(rovimo SHARED $<TARGET_OBJECTS:rovimo_objetos> ${CMAKE_CURRENT_BINARY_DIR}/Rovimo.def)
set_target_properties(rovimo PROPERTIES PREFIX "" OUTPUT_NAME Rovimo)
target_link_libraries(rovimo PRIVATE trazea::robot trazea::imaging trazea::input Threads::Threads ws2_32)

# The import library of the decorated names, for programs that link Rovimo.
find_program(TRAZEA_DLLTOOL ${TRAZEA_MINGW}-dlltool REQUIRED)
set(importacion ${CMAKE_CURRENT_BINARY_DIR}/libRovimo_decorado.a)
add_custom_command(OUTPUT ${importacion}
  COMMAND ${TRAZEA_DLLTOOL} -d ${CMAKE_CURRENT_BINARY_DIR}/Rovimo_importar.def -l ${importacion}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/Rovimo_importar.def VERBATIM)
add_custom_target(rovimo_importacion DEPENDS ${importacion} rovimo)
add_library(rovimo_decorado INTERFACE)
add_dependencies(rovimo_decorado rovimo_importacion)
target_include_directories(rovimo_decorado INTERFACE ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(rovimo_decorado INTERFACE ${importacion})
add_library(trazea::rovimo ALIAS rovimo_decorado)
