// Compiles the export table, so that every build checks its byte counts against rovimo.h.
#include "control/exportaciones.h"
