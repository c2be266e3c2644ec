// Behaviour files: read whole (regular files only) and parsed before anything starts, so a file
// with a fault in it starts nothing.
#include "bindings/robot/interno.h"
#include "bindings/robot/lectura_conductas.h"
#include <imaging/imaging.h>

using namespace robot;

extern "C" int sfLoadEvalFile(const char* fichero) {
  const std::string nombre = fichero ? fichero : "";
  std::string texto, error;
  if (!imaging::LeerFicheroRegular(nombre, &texto, &error)) {
    Avisar("robot: behaviour file \"" + nombre + "\" cannot be opened (" + error + "); nothing started");
    return -1;
  }
  const LecturaConductas lectura = AnalizarConductas(texto);
  if (!lectura.Valida()) {
    Avisar("robot: " + nombre + ":" + std::to_string(lectura.linea) + ": " + lectura.porque +
           "; nothing started");
    return -1;
  }
  Simulador& s = Sim();
  Guardia l(s.m);
  for (const TareaLeida& t : lectura.tareas) {
    if (t.tipo == TipoConducta::kIrAPunto) {
      const int32_t id = CrearPunto(s, t.numeros[0], t.numeros[1], 0.0);
      Punto& meta = s.puntos[id];
      meta.vigilado = true;
      ALocal(s.pose, meta.x, meta.y, &meta.lx, &meta.ly);
      IniciarProceso(s, t.tipo, t.nombre, t.prioridad, t.peso, t.interrumpido, t.numeros + 2, &meta, id);
    } else {
      IniciarProceso(s, t.tipo, t.nombre, t.prioridad, t.peso, t.interrumpido, t.numeros, nullptr);
    }
  }
  return static_cast<int>(lectura.tareas.size());
}
