# The tests' Wine prefix (WINEPREFIX): made or brought up to date, with the crash dialog off, so that
# a program that faults ends with its status instead of waiting for a person.
#   cmake -DWINEBOOT=... -DWINE=... -P prefijo.cmake
execute_process(COMMAND ${WINEBOOT} -i RESULT_VARIABLE estado)
if(NOT estado EQUAL 0)
  message(FATAL_ERROR "wineboot ended with ${estado}")
endif()
execute_process(COMMAND ${WINE} reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f
  RESULT_VARIABLE estado OUTPUT_QUIET)
if(NOT estado EQUAL 0)
  message(FATAL_ERROR "the crash dialog cannot be turned off (${estado})")
endif()
