# The 32-bit Windows build's own part (configured with cmake/mingw-i686.cmake into build-win32/):
# the names of its DLLs and its tests, which run under Wine.
foreach(capa imaging robot input)
  set_target_properties(${capa} PROPERTIES PREFIX "" OUTPUT_NAME Trazea_${capa})
endforeach()
# Trazea.dll, the planner as an automation server.
add_subdirectory(planner/com)
# Every program and DLL in one folder, as beside a host's executable.
set_target_properties(imaging robot input rovimo trazea_com relevo_pantilt trazea_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

if(TRAZEA_TESTS)
  enable_testing()
  add_subdirectory(tests/win32)
endif()

# The planner's library is static here, so what it links goes into the package with it.
install(TARGETS pantalla trazea_warnings EXPORT TrazeaTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
