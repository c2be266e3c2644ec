// Rovimo.dll as a 32-bit Windows host sees it: loaded at run time, every function found by its
// decorated name and called word by word, with the stack pointer checked after each call.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "control/exportaciones.h"
#include "tests/win32/llamada.h"
#include <imaging/imaging.h>
#include <input/input.h>
#include <robot/robot.h>

namespace {

using win32::Palabras;

HMODULE Dll() {
  static const HMODULE dll = LoadLibraryA("Rovimo.dll");
  return dll;
}

std::set<std::string>& Llamadas() {
  static std::set<std::string> s;
  return s;
}

const rovimo::Exportacion& Fila(const std::string& nombre) {
  for (const auto& e : rovimo::kExportaciones)
    if (nombre == e.nombre) return e;
  throw std::invalid_argument("not exported: " + nombre);
}

std::string Decorado(const rovimo::Exportacion& e) {
  return "_" + std::string(e.nombre) + "@" + std::to_string(e.bytes);
}

FARPROC Funcion(const std::string& nombre) {
  return GetProcAddress(Dll(), Decorado(Fila(nombre)).c_str());
}

// Calls `nombre` with the words given, which must be as many bytes as its decoration says, and
// checks that the callee removed them. The result in eax.
int32_t Llamar(const std::string& nombre, const Palabras& p = {}) {
  const rovimo::Exportacion& e = Fila(nombre);
  EXPECT_EQ(p.Bytes(), e.bytes) << nombre;
  const FARPROC f = Funcion(nombre);
  if (f == nullptr) {
    ADD_FAILURE() << Decorado(e) << " not found";
    return 0;
  }
  int32_t desvio = -1;
  const int64_t r = LlamarContando(reinterpret_cast<const void*>(f), p.Todas().data(),
                                   static_cast<uint32_t>(p.Todas().size()), &desvio);
  EXPECT_EQ(desvio, 0) << Decorado(e) << " left the stack pointer off by " << desvio << " bytes";
  Llamadas().insert(nombre);
  return static_cast<int32_t>(r);
}

// A record function called as a stdcall function of one argument, the result's address: its
// decoration says @0, yet it removes that word too, and hands the address back in eax.
EstadoEntrada LlamarConResultado(const std::string& nombre) {
  EstadoEntrada e{7, 7, 7, 7, 7};
  const FARPROC f = Funcion(nombre);
  if (f == nullptr) {
    ADD_FAILURE() << nombre << " not found";
    return e;
  }
  const Palabras p = Palabras().Puntero(&e);
  int32_t desvio = -1;
  const int64_t r = LlamarContando(reinterpret_cast<const void*>(f), p.Todas().data(), 1, &desvio);
  EXPECT_EQ(desvio, 0) << nombre << " with the result pointer left the stack pointer off by " << desvio;
  EXPECT_EQ(static_cast<uint32_t>(r), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&e)));
  Llamadas().insert(nombre);
  return e;
}

// The bundled room at 20 mm a pixel, with no window.
void AbrirSala(int32_t sys, int* alto, int* ancho, double* x, double* y, double* rumbo, int32_t* disp,
               int32_t* buf) {
  Llamar("AbrirMapaMIL", Palabras()
                             .Puntero(nullptr)
                             .Puntero(RUTA_SALA "sala.txt")
                             .Puntero(RUTA_SALA)
                             .Puntero(alto)
                             .Puntero(ancho)
                             .Doble(20)
                             .Puntero(x)
                             .Puntero(y)
                             .Puntero(rumbo)
                             .Entero(sys)
                             .Puntero(disp)
                             .Puntero(buf));
}

std::string Campos(const EstadoEntrada& e) {
  return std::to_string(e.arriba) + std::to_string(e.abajo) + std::to_string(e.derecha) +
         std::to_string(e.izquierda) + std::to_string(e.disparo);
}

// Drive C of the prefix, where the recordings go.
void BorrarGrabaciones() {
  for (int n = 0; n < 12; ++n) {
    const std::string nombre = std::string("c:\\mio") + (n < 10 ? "0" : "") + std::to_string(n) + ".tif";
    DeleteFileA(nombre.c_str());
  }
}

std::string Carpeta() {
  static const std::string c = [] {
    char t[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, t);
    const std::string d = std::string(t) + "rovimo_win32_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
  }();
  return c;
}

// The helper itself: a caller-pops function (the C runtime's abs) leaves its one word behind.
TEST(StackCheck, SeesACallerPopsFunctionLeaveItsArgument) {
  const HMODULE crt = GetModuleHandleA("msvcrt.dll");
  ASSERT_NE(crt, nullptr);
  const FARPROC abs = GetProcAddress(crt, "abs");
  ASSERT_NE(abs, nullptr);
  const Palabras p = Palabras().Entero(-5);
  int32_t desvio = 0;
  EXPECT_EQ(
      static_cast<int32_t>(LlamarContando(reinterpret_cast<const void*>(abs), p.Todas().data(), 1, &desvio)),
      5);
  EXPECT_EQ(desvio, -4);
}

TEST(ExportTable, HoldsExactlyTheFiftyEightDecoratedNames) {
  ASSERT_NE(Dll(), nullptr) << "Rovimo.dll does not load";
  const auto* base = reinterpret_cast<const uint8_t*>(Dll());
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  ASSERT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  const IMAGE_DATA_DIRECTORY& d = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(d.VirtualAddress, 0u);
  const auto* dir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + d.VirtualAddress);
  EXPECT_EQ(dir->NumberOfFunctions, 58u);
  const auto* nombres = reinterpret_cast<const DWORD*>(base + dir->AddressOfNames);
  std::set<std::string> exportados, esperados;
  for (DWORD i = 0; i < dir->NumberOfNames; ++i)
    exportados.insert(reinterpret_cast<const char*>(base + nombres[i]));
  for (const auto& e : rovimo::kExportaciones) esperados.insert(Decorado(e));
  EXPECT_EQ(dir->NumberOfNames, 58u);
  EXPECT_EQ(exportados, esperados);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + dir->Name)), "Rovimo.dll");
}

struct Transformacion {
  const char* nombre;
  bool al_dispositivo;
  double a, b, esperado_a, esperado_b;
};

// A map of 640 x 480 pixels at 20 mm a pixel: the figures of the Linux build, in IEEE double.
TEST(Transforms, GiveTheSameWholeUnitsAsOnLinux) {
  const Transformacion casos[] = {
      {"world to device", true, 1010, 2030, 50, 378},
      {"both halves truncate to the first pixel", true, -10, 9590, 0, 0},
      {"world y 0 falls one row below the image", true, 0, 0, 0, 480},
      {"device (10, 10) comes back as 199, not 200", false, 10, 10, 199, 9399},
  };
  int32_t app = 0, sys = 0, disp = 0, buf = 0;
  Llamar("InicializarSystemaMIL", Palabras().Puntero(&app).Puntero(&sys));
  Llamar(
      "NuevoMapaMIL",
      Palabras().Puntero(nullptr).Entero(480).Entero(640).Doble(20).Entero(sys).Puntero(&disp).Puntero(&buf));
  for (const auto& c : casos) {
    double a = -1, b = -1;
    Llamar(c.al_dispositivo ? "TransfMundoDispositivo" : "TransfDispositivoMundo",
           Palabras().Doble(c.a).Doble(c.b).Puntero(&a).Puntero(&b));
    EXPECT_EQ(a, c.esperado_a) << c.nombre;
    EXPECT_EQ(b, c.esperado_b) << c.nombre;
  }
  Llamar("CerrarMapaMIL", Palabras().Entero(disp));
  Llamar("CerrarSystemaMIL", Palabras().Entero(app).Entero(sys).Entero(0));
}

TEST(Map, OpensFromItsDescriptionSavesAndReadsBack) {
  int32_t app = 0, sys = 0, disp = 0, buf = 0;
  int alto = 200, ancho = 300;
  double x = 0, y = 0, rumbo = 0;
  Llamar("InicializarSystemaMIL", Palabras().Puntero(&app).Puntero(&sys));
  AbrirSala(sys, &alto, &ancho, &x, &y, &rumbo, &disp, &buf);
  EXPECT_EQ(x, 800);
  EXPECT_EQ(y, 600);
  EXPECT_EQ(rumbo, 90);
  const std::string fichero = Carpeta() + "mapa.bmp";
  Llamar("SalvarMapaMIL", Palabras().Puntero(fichero.c_str()));
  Llamar("CerrarMapaMIL", Palabras().Entero(disp));
  Llamar("CerrarSystemaMIL", Palabras().Entero(app).Entero(sys).Entero(0));

  imaging::Imagen img;
  std::string error;
  ASSERT_TRUE(imaging::CargarBmp(fichero, &img, &error)) << error;
  ASSERT_EQ(img.ancho, 300);
  ASSERT_EQ(img.alto, 200);
  const auto gris = [&img](int c, int f) {
    return static_cast<uint8_t>(img.rgb[(static_cast<size_t>(f) * 300 + static_cast<size_t>(c)) * 3]);
  };
  // The room fills the whole image; the table at (1500, 2000) mm, turned 45 degrees, is black
  // inside its outline; the start pose's pixel is free.
  EXPECT_EQ(gris(40, 170), 255);
  EXPECT_EQ(gris(75, 100), 0);
  EXPECT_EQ(gris(1500 / 20, 200 - 2000 / 20), 0);
}

TEST(Recording, GoesToDriveCUnderTheNumberedNames) {
  BorrarGrabaciones();
  int32_t app = 0, sys = 0, disp = 0, buf = 0;
  Llamar("InicializarSystemaMIL", Palabras().Puntero(&app).Puntero(&sys));
  Llamar(
      "NuevoMapaMIL",
      Palabras().Puntero(nullptr).Entero(30).Entero(40).Doble(20).Entero(sys).Puntero(&disp).Puntero(&buf));
  Llamar("GrabarBuffer");
  Llamar("GrabarBuffer");
  Llamar("CerrarMapaMIL", Palabras().Entero(disp));
  Llamar("CerrarSystemaMIL", Palabras().Entero(app).Entero(sys).Entero(0));
  for (const char* nombre : {"c:\\mio00.tif", "c:\\mio01.tif"}) {
    std::ifstream f(nombre, std::ios::binary);
    std::string cabecera(4, '\0');
    f.read(cabecera.data(), 4);
    EXPECT_TRUE(f) << nombre << " was not written";
    EXPECT_EQ(cabecera, std::string("II*\0", 4)) << nombre;
  }
  BorrarGrabaciones();
}

TEST(Robot, TheSimulatedRobotConnectsAndDrives) {
  simFijarEscalaTiempo(10);
  ASSERT_EQ(Llamar("ConexionConRobot", Palabras().Entero(0).Doble(1000).Doble(1000).Doble(90).Puntero("")),
            1);
  double x = 0, y = 0, rumbo = 0;
  Llamar("GetRobotPosition", Palabras().Puntero(&x).Puntero(&y).Puntero(&rumbo));
  EXPECT_NEAR(x, 1000, 1);
  EXPECT_NEAR(y, 1000, 1);
  Llamar("AvanzarRobot", Palabras().Entero(400));
  // Bounded wait: 10 s of simulated time at most.
  for (int i = 0; i < 100; ++i) {
    Sleep(10);
    Llamar("GetRobotPosition", Palabras().Puntero(&x).Puntero(&y).Puntero(&rumbo));
    if (x < 900) break;
  }
  EXPECT_LT(x, 900) << "heading 90 is to the left of the map: x falls";
  Llamar("DetenerTraslacionRobot");
  Llamar("GirarRobotIzquierda", Palabras().Entero(30));
  Llamar("DetenerGiroRobot");
  Llamar("GirarRobotHastaAnguloN", Palabras().Doble(0));
  Llamar("DesconexionRobot");
}

// The relay program of tools/, built for Windows too, as a child on a loopback address of its own,
// its output into a file; ended by its handle.
class ProgramaRelevo {
 public:
  ProgramaRelevo() {
    direccion_ = "127.29." + std::to_string(GetCurrentProcessId() % 250 + 1) + ".1";
    registro_ = Carpeta() + "relevo.log";
    SECURITY_ATTRIBUTES heredable{sizeof heredable, nullptr, TRUE};
    const HANDLE salida = CreateFileA(registro_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &heredable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA inicio{};
    inicio.cb = sizeof inicio;
    inicio.dwFlags = STARTF_USESTDHANDLES;
    inicio.hStdOutput = inicio.hStdError = salida;
    std::string linea = "relevo_pantilt.exe " + direccion_ + " --escala 10";
    PROCESS_INFORMATION p{};
    if (CreateProcessA(nullptr, linea.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &inicio, &p)) {
      proceso_ = p.hProcess;
      CloseHandle(p.hThread);
    }
    CloseHandle(salida);
    for (int i = 0; i < 1000 && proceso_ != nullptr && !Registro().starts_with("listening"); ++i) Sleep(10);
  }
  ~ProgramaRelevo() {
    if (proceso_ == nullptr) return;
    TerminateProcess(proceso_, 0);
    WaitForSingleObject(proceso_, 5000);
    CloseHandle(proceso_);
  }
  ProgramaRelevo(const ProgramaRelevo&) = delete;
  ProgramaRelevo& operator=(const ProgramaRelevo&) = delete;

  bool Listo() const { return Registro().starts_with("listening"); }
  const std::string& Direccion() const { return direccion_; }
  std::string Registro() const {
    std::ifstream f(registro_, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }

 private:
  HANDLE proceso_ = nullptr;
  std::string direccion_, registro_;
};

TEST(PanTilt, TheRelayProgramSeesTheFramesAndTheUnitAnswers) {
  ProgramaRelevo relevo;
  ASSERT_TRUE(relevo.Listo()) << relevo.Registro();
  ASSERT_EQ(Llamar("ConectarPAN_TILT", Palabras().Puntero(relevo.Direccion().c_str())), 1);
  EXPECT_EQ(Llamar("GirarPanHastaAnguloN", Palabras().Entero(1000).Entero(2000)), 0);
  int32_t posicion = 0;
  for (int i = 0; i < 1000 && posicion != 1000; ++i) {
    posicion = Llamar("PosicionPAN");
    Sleep(10);
  }
  EXPECT_EQ(posicion, 1000);
  EXPECT_EQ(Llamar("PanDerecha", Palabras().Entero(500)), 0);
  EXPECT_EQ(Llamar("VelocidadPAN"), -500);
  EXPECT_EQ(Llamar("DetenerPan"), 0);
  EXPECT_EQ(Llamar("VelocidadPAN"), 0);
  // Past the tilt's limit: the unit refuses the position, and the speed's answer is the result.
  EXPECT_EQ(Llamar("GirarTiltHastaAnguloN", Palabras().Entero(2000).Entero(100)), 0);
  Llamar("DesconectarPAN_TILT");
  std::string registro = relevo.Registro();
  for (int i = 0; i < 500 && registro.find("connection closed") == std::string::npos; ++i) {
    Sleep(10);
    registro = relevo.Registro();
  }
  // The port request, a byte out, a byte request with its wait limit, and the two close frames.
  for (const char* trama :
       {"<- \"COM2\"", "<- \"S145\"", "<- \"R", "<- \"-1\"", "<- \"CERRA\"", "<- \"00000\""})
    EXPECT_NE(registro.find(trama), std::string::npos) << trama << " not in\n" << registro;
}

// What reaches the debugger: OutputDebugStringA raises its text as an exception that a vectored
// handler sees before any debugger, and then passes on.
std::string& Depurado() {
  static std::string s;
  return s;
}

LONG CALLBACK Escuchar(EXCEPTION_POINTERS* e) {
  constexpr DWORD kTextoDepurador = 0x40010006;  // DBG_PRINTEXCEPTION_C
  const EXCEPTION_RECORD& r = *e->ExceptionRecord;
  if (r.ExceptionCode == kTextoDepurador && r.NumberParameters >= 2)
    Depurado().append(reinterpret_cast<const char*>(r.ExceptionInformation[1]),
                      static_cast<size_t>(r.ExceptionInformation[0]) - 1);
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST(Input, ADeviceNotAcquiredIsToldToTheDebuggerInLatinOne) {
  auto guion = std::make_shared<input::Guion>();
  guion->teclado.adquirible = false;
  input::UsarGuion(guion);
  const PVOID manejador = AddVectoredExceptionHandler(1, Escuchar);
  Depurado().clear();
  EXPECT_EQ(Llamar("IniciarDInput", Palabras().Entero(2)), 1);
  EXPECT_EQ(Campos(LlamarConResultado("DirectInputPollDevice")), "00000");
  Llamar("CerrarDInput");
  RemoveVectoredExceptionHandler(manejador);
  input::UsarSistema();
  EXPECT_NE(Depurado().find("\xA1"
                            "Dispositivo no adquirido!\n"),
            std::string::npos)
      << Depurado();
}

TEST(Input, BothRecordFunctionsGiveAllZeroWithNothingPressedEitherWayTheyAreCalled) {
  using Sondeo = EstadoEntrada(__stdcall*)();
  EXPECT_EQ(Llamar("IniciarDInput", Palabras().Entero(1)), 1);
  for (const char* nombre : {"DirectInputPollDevice", "NonDirectInputPollDevice"}) {
    const auto sondeo = reinterpret_cast<Sondeo>(reinterpret_cast<void*>(Funcion(nombre)));
    ASSERT_NE(sondeo, nullptr) << nombre;
    EXPECT_EQ(Campos(sondeo()), "00000") << nombre << " returning the record";
    EXPECT_EQ(Campos(LlamarConResultado(nombre)), "00000") << nombre << " taking the result pointer";
  }
  Llamar("CerrarDInput");
}

}  // namespace

namespace {

// Every export once, in a host's order, with arguments it would pass: each one found by its
// decorated name, and none leaves the stack pointer off.
TEST(Calls, EveryExportByItsDecoratedNameLeavesTheStackLevel) {
  Llamadas().clear();
  BorrarGrabaciones();
  simFijarEscalaTiempo(10);
  int32_t app = 0, sys = 0, disp = 0, buf = 0, sys2 = 0, disp2 = 0, buf2 = 0, dig = 0;
  double a = 0, b = 0, c = 0;
  Llamar("InicializarSystemaMIL", Palabras().Puntero(&app).Puntero(&sys));
  Llamar(
      "NuevoMapaMIL",
      Palabras().Puntero(nullptr).Entero(120).Entero(160).Doble(50).Entero(sys).Puntero(&disp).Puntero(&buf));
  int alto = 200, ancho = 300;
  AbrirSala(sys, &alto, &ancho, &a, &b, &c, &disp, &buf);
  Llamar("TransfMundoDispositivo", Palabras().Doble(1000).Doble(1000).Puntero(&a).Puntero(&b));
  Llamar("TransfDispositivoMundo", Palabras().Doble(50).Doble(50).Puntero(&a).Puntero(&b));
  Llamar("UsarZonaAltaResolucion");
  Llamar("AjustarZonaAltaResolucion", Palabras().Entero(0).Entero(4000).Entero(3000).Entero(2000));
  Llamar("NoUsarZonaAltaResolucion");
  Llamar("PosicionarRobotVirtual", Palabras().Doble(800).Doble(600).Doble(90).Doble(0).Entero(0));
  Llamar("ActualizarVista", Palabras().Doble(800).Doble(600).Doble(90).Doble(10).Entero(0));
  Llamar("PintarPuntoTrayectoria", Palabras().Doble(900).Doble(700));
  Llamar("SplineTracer", Palabras().Doble(800).Doble(600).Doble(1200).Doble(900));
  Llamar("RecalcularMapaMIL", Palabras().Doble(20).Doble(0).Doble(0).Doble(0).Entero(0).Entero(0).Entero(1));

  EXPECT_EQ(Llamar("ConexionConRobot", Palabras().Entero(0).Doble(800).Doble(600).Doble(90).Puntero("")), 1);
  Llamar("AvanzarRobot", Palabras().Entero(100));
  Llamar("RetrocederRobot", Palabras().Entero(100));
  Llamar("GirarRobotIzquierda", Palabras().Entero(10));
  Llamar("GirarRobotDerecha", Palabras().Entero(10));
  Llamar("DetenerTraslacionRobot");
  Llamar("DetenerGiroRobot");
  Llamar("GirarRobotHastaAnguloN", Palabras().Doble(45));
  Llamar("GetRobotPosition", Palabras().Puntero(&a).Puntero(&b).Puntero(&c));
  ParametrosBehaviors parametros{};
  Llamar("CargarBehaviors", Palabras().Puntero(&parametros));
  Llamar("DescargarBehaviors");
  Llamar("Behav_Loaded", Palabras().Puntero("no such file").Entero(12345));
  Llamar("Behav_Kill", Palabras().Puntero("none"));
  Llamar("Behav_Pause", Palabras().Puntero("none"));
  Llamar("Behav_Resume", Palabras().Puntero("none"));
  Llamar("ObtenerLecturaSonares");
  Llamar("VaciarBufferLecturasSonares");
  Llamar("SeguirSpline",
         Palabras().Entero(900).Entero(700).Entero(0).Entero(200).Entero(100).Entero(5).Entero(30));
  for (int i = 0; i < 500 && Llamar("ThreadState") == 0; ++i) Sleep(10);
  Llamar("DesconexionRobot");

  Llamar("ConectarCamaraMIL", Palabras()
                                  .Puntero(nullptr)
                                  .Puntero(&sys2)
                                  .Puntero(&disp2)
                                  .Puntero(&buf2)
                                  .Puntero(&dig)
                                  .Entero(0)
                                  .Entero(0));
  Llamar("CaptarImagenCamaraMIL", Palabras().Entero(dig).Entero(buf2));
  Llamar("DesconectarCamaraMIL", Palabras().Entero(disp2).Entero(dig).Entero(buf2));
  Llamar("GrabarBuffer");

  // No relay listens there: the link stays closed and every operation answers 0.
  EXPECT_EQ(Llamar("ConectarPAN_TILT", Palabras().Puntero("127.77.0.1")), 0);
  for (const char* f : {"PanDerecha", "PanIzquierda", "TiltArriba", "TiltAbajo"})
    EXPECT_EQ(Llamar(f, Palabras().Entero(100)), 0) << f;
  for (const char* f : {"DetenerPan", "DetenerTilt", "PosicionPAN", "PosicionTILT", "VelocidadPAN"})
    EXPECT_EQ(Llamar(f), 0) << f;
  for (const char* f : {"GirarPanHastaAnguloN", "GirarTiltHastaAnguloN"})
    EXPECT_EQ(Llamar(f, Palabras().Entero(300).Entero(500)), 0) << f;
  Llamar("LanzarThreadPanTilt", Palabras().Entero(1).Entero(100));
  Llamar("DesconectarPAN_TILT");

  Llamar("IniciarDInput", Palabras().Entero(2));
  LlamarConResultado("DirectInputPollDevice");
  LlamarConResultado("NonDirectInputPollDevice");
  Llamar("CerrarDInput");

  Llamar("SalvarMapaMIL", Palabras().Puntero((Carpeta() + "sesion.bmp").c_str()));
  Llamar("CerrarMapaMIL", Palabras().Entero(disp));
  Llamar("CerrarSystemaMIL", Palabras().Entero(app).Entero(sys).Entero(sys2));
  EXPECT_EQ(Llamadas().size(), rovimo::kExportaciones.size());
  BorrarGrabaciones();
}

}  // namespace
