/* Rovimo: the control library of the mobile robot, as 58 plain C functions over one module state.
 *
 * Frames and units. World frame: the map's, millimetres, origin at the map image's bottom-left
 * corner, x to the right, y up; headings in degrees, 0 up the map, positive counter-clockwise.
 * Device frame: map pixels, column to the right, row down from the top-left corner. The robot
 * layer's own frame (world turned by 90 degrees) never shows here: the robot functions convert.
 * Imaging ids are the imaging layer's 32-bit ids; a window handle is the host's window (void*).
 *
 * Order of use (nothing checks it): the imaging system, then a map (NuevoMapaMIL or AbrirMapaMIL),
 * PosicionarRobotVirtual before the first ActualizarVista, ConexionConRobot before any robot
 * function. No function reports failure except through the results listed here; a fault inside a
 * call ends that call with one line on the debugger output (stderr on Linux).
 *
 * Pointers. Every pointer argument takes a null, as its function's note says: "null: skipped" (an
 * out-pointer whose value is not given back, the others still are), "null: not read" (an argument
 * the call does not use then), or "null: refused" (the call ends with one line and does nothing).
 * A window handle is only passed on: null means no window.
 *
 * Threads. Call everything from one host thread. SeguirSpline and LanzarThreadPanTilt start a short
 * thread each; send the next goal only once ThreadState() returns 1. A pan-tilt call made while a
 * command thread talks to the unit waits for that exchange to end, then gets its own answer. A
 * pan-tilt call whose relay says nothing for several seconds fails as on a relay that closed (motion
 * 255, queries 0, connect 0) and closes the link's connection: later calls fail at once until
 * the host connects again. */
#ifndef ROVIMO_ROVIMO_H
#define ROVIMO_ROVIMO_H

#include <stdint.h>

/* The calling convention of the published surface: callee-pops on 32-bit Windows, the platform's
 * own elsewhere. The DLL exports its decorated names through its module-definition file alone
 * (a dllexport would add the undecorated-underscore names beside them). */
#if defined(_WIN32)
#define ROVIMO_LLAMADA __stdcall
#if defined(ROVIMO_CONSTRUYENDO)
#define ROVIMO_API
#else
#define ROVIMO_API __declspec(dllimport)
#endif
#else
#define ROVIMO_LLAMADA
#define ROVIMO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records ------------------------------------------------------------------------------------ */

/* The input flags of one poll, each 0 or 1. */
typedef struct EstadoEntrada {
  int32_t arriba;    /* joystick forward, or the up arrow key */
  int32_t abajo;     /* joystick back, or the down arrow key */
  int32_t derecha;   /* joystick right, or the right arrow key */
  int32_t izquierda; /* joystick left, or the left arrow key */
  int32_t disparo;   /* joystick button 0 or 1, or the space bar (window-system keyboard) */
} EstadoEntrada;

/* The parameters of the four behaviours of CargarBehaviors, by index:
 *   0-6   "Evita Colision":      0-2 its three start ints, 3-6 front and side distance (mm),
 *                                 turn speed (deg/s), strength
 *   7-11  "Mantener Distancias": 7-9 start ints, 10-11 reaction distance (mm), speed (mm/s)
 *   12-15 "Velocidad Constante": 12-14 start ints, 15 speed (mm/s)
 *   16-18 "Detener Robot":       start ints
 * A group's three start ints (truncated toward zero) are, in this order, the robot layer's weight,
 * priority and start-interrupted flag. */
typedef struct ParametrosBehaviors {
  double valores[19];
} ParametrosBehaviors;

/* ---- Robot link and motion ------------------------------------------------------------------------ */
/* modo 0: the simulator's mailslot; 1: by `nombre`. Start pose in world mm and degrees. 1 = connected.
 * nombre null: not read in mode 0, refused in mode 1 (result 0) */
ROVIMO_API int ROVIMO_LLAMADA ConexionConRobot(int modo, double x, double y, double rumbo,
                                               const char* nombre);
ROVIMO_API void ROVIMO_LLAMADA DesconexionRobot(void);
ROVIMO_API void ROVIMO_LLAMADA AvanzarRobot(int velocidad);          /* mm/s forward */
ROVIMO_API void ROVIMO_LLAMADA RetrocederRobot(int velocidad);       /* mm/s backward */
ROVIMO_API void ROVIMO_LLAMADA GirarRobotIzquierda(int velocidad);   /* deg/s counter-clockwise */
ROVIMO_API void ROVIMO_LLAMADA GirarRobotDerecha(int velocidad);     /* deg/s clockwise */
ROVIMO_API void ROVIMO_LLAMADA DetenerTraslacionRobot(void);         /* speed 0 */
ROVIMO_API void ROVIMO_LLAMADA DetenerGiroRobot(void);               /* turn speed 0 */
ROVIMO_API void ROVIMO_LLAMADA GirarRobotHastaAnguloN(double rumbo); /* degrees, truncated toward zero */
/* world mm, degrees; each null: skipped */
ROVIMO_API void ROVIMO_LLAMADA GetRobotPosition(double* x, double* y, double* rumbo);
ROVIMO_API int ROVIMO_LLAMADA ThreadState(void); /* 1 once the last spline run ended */

/* ---- Behaviours ------------------------------------------------------------------------------------- */
/* Each pointer null: refused */
ROVIMO_API void ROVIMO_LLAMADA CargarBehaviors(const ParametrosBehaviors* parametros); /* starts the four */
ROVIMO_API void ROVIMO_LLAMADA DescargarBehaviors(void);                        /* removes the four by name */
ROVIMO_API void ROVIMO_LLAMADA Behav_Loaded(const char* fichero, int no_leido); /* a behaviour file */
ROVIMO_API void ROVIMO_LLAMADA Behav_Kill(const char* tarea);                   /* removes a task by name */
ROVIMO_API void ROVIMO_LLAMADA Behav_Pause(const char* tarea);  /* interrupts a task by name */
ROVIMO_API void ROVIMO_LLAMADA Behav_Resume(const char* tarea); /* resumes a task by name */

/* ---- Spline following and sonar ----------------------------------------------------------------- */
/* Goal (x, y) in world mm; `no_leido` is not read; p1-p4 go to the goal behaviour: speed (mm/s),
 * arrival radius (mm), time limit (s), turn speed (deg/s), 0 each for the robot layer's default */
ROVIMO_API void ROVIMO_LLAMADA SeguirSpline(int x, int y, int no_leido, int p1, int p2, int p3, int p4);
ROVIMO_API void ROVIMO_LLAMADA ObtenerLecturaSonares(void);       /* collects the echoes on the map */
ROVIMO_API void ROVIMO_LLAMADA VaciarBufferLecturasSonares(void); /* empties the echo store */

/* ---- Map view ------------------------------------------------------------------------------------------ */
/* scale: world mm per pixel; heights and widths in pixels; out: display and buffer ids, each null:
 * skipped */
ROVIMO_API void ROVIMO_LLAMADA NuevoMapaMIL(void* ventana, int alto, int ancho, double escala,
                                            int32_t sistema, int32_t* display, int32_t* buffer);
/* from a description file, objects under `prefijo`; in and out: size in pixels; out: start pose
 * (world), display and buffer ids. alto or ancho null: refused; fichero or prefijo null: the
 * description is refused (an empty, all-black map, one line); the other out-pointers null: skipped */
ROVIMO_API void ROVIMO_LLAMADA AbrirMapaMIL(void* ventana, const char* fichero, const char* prefijo,
                                            int* alto, int* ancho, double escala, double* x, double* y,
                                            double* rumbo, int32_t sistema, int32_t* display,
                                            int32_t* buffer);
/* the map image, 24-bit bitmap; fichero null: nothing saved */
ROVIMO_API void ROVIMO_LLAMADA SalvarMapaMIL(const char* fichero);
ROVIMO_API void ROVIMO_LLAMADA CerrarMapaMIL(int32_t display);
/* new scale (mm per pixel), offsets (mm), turn (degrees), centre (pixels), fill flag */
ROVIMO_API void ROVIMO_LLAMADA RecalcularMapaMIL(double escala, double dx, double dy, double angulo,
                                                 int centro_x, int centro_y, int rellenar);
/* world mm to pixels and back; each out-pointer null: skipped */
ROVIMO_API void ROVIMO_LLAMADA TransfMundoDispositivo(double x, double y, double* columna, double* fila);
ROVIMO_API void ROVIMO_LLAMADA TransfDispositivoMundo(double columna, double fila, double* x, double* y);
ROVIMO_API void ROVIMO_LLAMADA UsarZonaAltaResolucion(void);
ROVIMO_API void ROVIMO_LLAMADA AjustarZonaAltaResolucion(int x1, int y1, int x2, int y2); /* world mm */
ROVIMO_API void ROVIMO_LLAMADA NoUsarZonaAltaResolucion(void);
/* robot pose (world mm, degrees), camera-head angle (degrees), mode */
ROVIMO_API void ROVIMO_LLAMADA PosicionarRobotVirtual(double x, double y, double rumbo, double cabeza,
                                                      int modo);
ROVIMO_API void ROVIMO_LLAMADA ActualizarVista(double x, double y, double rumbo, double cabeza, int modo);
ROVIMO_API void ROVIMO_LLAMADA PintarPuntoTrayectoria(double x, double y);               /* world mm */
ROVIMO_API void ROVIMO_LLAMADA SplineTracer(double x1, double y1, double x2, double y2); /* world mm */

/* ---- Camera ----------------------------------------------------------------------------------------------
 */
/* out: application and display system ids; either null: refused */
ROVIMO_API void ROVIMO_LLAMADA InicializarSystemaMIL(int32_t* aplicacion, int32_t* sistema);
/* Frees the systems, then the application; otro_sistema (the camera's) only when not 0 */
ROVIMO_API void ROVIMO_LLAMADA CerrarSystemaMIL(int32_t aplicacion, int32_t sistema, int32_t otro_sistema);
/* out: camera system, display, buffer and digitizer ids, any null: refused. The camera system is
 * made by the first connect and given back again by every later one, until CerrarSystemaMIL */
ROVIMO_API void ROVIMO_LLAMADA ConectarCamaraMIL(void* ventana, int32_t* sistema, int32_t* display,
                                                 int32_t* buffer, int32_t* digitalizador, int no_leido1,
                                                 int no_leido2);
ROVIMO_API void ROVIMO_LLAMADA DesconectarCamaraMIL(int32_t display, int32_t digitalizador, int32_t buffer);
ROVIMO_API void ROVIMO_LLAMADA CaptarImagenCamaraMIL(int32_t digitalizador, int32_t buffer);
ROVIMO_API void ROVIMO_LLAMADA GrabarBuffer(void); /* the visible map to a numbered file */

/* ---- Pan-tilt unit ------------------------------------------------------------------------------------- */
/* dotted-decimal relay address, at most 15 characters; 1 = open. direccion null: refused (0) */
ROVIMO_API int ROVIMO_LLAMADA ConectarPAN_TILT(const char* direccion);
ROVIMO_API void ROVIMO_LLAMADA DesconectarPAN_TILT(void);
ROVIMO_API int ROVIMO_LLAMADA PanDerecha(int velocidad); /* results: the unit's answer byte */
ROVIMO_API int ROVIMO_LLAMADA PanIzquierda(int velocidad);
ROVIMO_API int ROVIMO_LLAMADA TiltArriba(int velocidad);
ROVIMO_API int ROVIMO_LLAMADA TiltAbajo(int velocidad);
ROVIMO_API int ROVIMO_LLAMADA DetenerPan(void);
ROVIMO_API int ROVIMO_LLAMADA DetenerTilt(void);
ROVIMO_API int ROVIMO_LLAMADA GirarPanHastaAnguloN(int16_t posicion, int16_t velocidad); /* unit positions */
ROVIMO_API int ROVIMO_LLAMADA GirarTiltHastaAnguloN(int16_t posicion, int16_t velocidad);
ROVIMO_API int ROVIMO_LLAMADA PosicionPAN(void); /* unit positions */
ROVIMO_API int ROVIMO_LLAMADA PosicionTILT(void);
ROVIMO_API int ROVIMO_LLAMADA VelocidadPAN(void);
ROVIMO_API void ROVIMO_LLAMADA LanzarThreadPanTilt(int orden, int valor); /* runs one command on a thread */

/* ---- Joystick and keyboard ------------------------------------------------------------------------------
 */
ROVIMO_API int ROVIMO_LLAMADA IniciarDInput(int modo); /* 1: joystick, else keyboard; 1 = ready */
ROVIMO_API EstadoEntrada ROVIMO_LLAMADA DirectInputPollDevice(void);    /* the device of IniciarDInput */
ROVIMO_API EstadoEntrada ROVIMO_LLAMADA NonDirectInputPollDevice(void); /* the window system's keys */
ROVIMO_API void ROVIMO_LLAMADA CerrarDInput(void);

/* ---- Extensions -------------------------------------------------------------------------------------------
 * Beyond the 58: exported beside them, with results of their own. */
/* A grid map as the base map, in place of a description file: a YAML beside its PGM or PNG (its
 * resolution is the scale, its origin the world position of the image's bottom-left corner, taken
 * to whole mm), or a bare PGM, PNG or 24-bit bitmap at `escala` mm per pixel, bottom-left at the
 * world origin (`escala` is not read for a YAML). Grid cells that are not known free are drawn
 * black, like obstacles. Out: size in pixels, scale (mm per pixel), display and buffer ids. 1 when
 * the map opened; 0, with one line naming the file and what is wrong, when it did not (a file that
 * does not read leaves an open map as it was). Every redraw draws the grid again through the view. */
ROVIMO_API int ROVIMO_LLAMADA AbrirMapaImagen(void* ventana, const char* fichero, double escala,
                                              int32_t sistema, int* alto, int* ancho, double* escala_mapa,
                                              int32_t* display, int32_t* buffer);
/* MapaBase as an occupancy grid: an 8-bit PGM (0 where black, 254 elsewhere) beside the YAML
 * `fichero` (the PGM takes its name with .pgm), with the map's scale and the world position of its
 * bottom-left corner; the view must not be turned. 1 when both files were written. */
ROVIMO_API int ROVIMO_LLAMADA SalvarMapaRejilla(const char* fichero);

#ifdef __cplusplus
}
#endif

#endif /* ROVIMO_ROVIMO_H */
