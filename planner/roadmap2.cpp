// The two-phase roadmap: every node is placed first, optionally beginning with the boundary
// nodes of the grid scan, and only then does each node in turn look for partners among all the
// others. This is what lets a roadmap pass a narrow door: the scan puts nodes into the doorway
// that random sampling would rarely hit.
//
// Node layout (rows of v7, tree7 and dist7):
//   without node addition: row 1 the start, row 2 the goal, rows 3 to 2 + vmax sampled;
//     cnt = 2, last = 2 + vmax.
//   with node addition and G boundary nodes: row 1 the start, row 2 the goal, rows 3 to G + 2
//     the boundary nodes in the scan's order (the scan writes from row 3, so it never collides
//     with the start and the goal), rows G + 3 to G + 2 + vmax sampled; cnt = G + 3,
//     last = G + 2 + vmax.
// Rows below cnt have the degree limit 2 in their own turn, every other row conmax. Every row
// from 1 to last is written by the call before the connecting starts, so nothing the host left
// in its matrices takes part. v7.n1 = last; last must fit 16 bits (fault 6).
//
// The parameters that the published interface passes as variants are doubles here: sums such as
// ample7 + alt7 widen instead of overflowing.
#include "planner/constructor.h"
#include "planner/geom.h"

namespace trazea {

void Velmor::RoadMap2(std::string& NombreFichero, Matriu& v7, Matriu& tree7, Matriu& dist7, double& Escala,
                      double& ample7, double& alt7, double& rad7, double& vmax, double& dismax7,
                      double& dismin, double& kvehins, double& conmax, double& PuntoPartidaX,
                      double& PuntoPartidaY, double& PuntoDestinoX, double& puntoDestinoY, int32_t& App,
                      int32_t& Sys, bool& replanif, double& paso, bool& AdicionNodos, Zona& ZonaAltaDensidad,
                      bool& Visualizar) {
  EnUso uso(this);
  GuardiaPlanificacion guardia;
  final = false;  // a stop request is one made during this call
  // A builder has no time limit: a timer that a faulted search left running must not stop it.
  Ventana().temporizador.Deshabilitar();
  // A host may pass a window wider than 16 bits here.
  ComprobarEscala(Escala, dismax7);
  ComprobarArea(ample7, alt7, ZonaAltaDensidad, vmax > 0.0);
  ListasConstructor listas;
  const double dmax = dismax7 * Escala;
  const double dmin = dismin * Escala;
  AbrirConstruccion(NombreFichero, ample7, alt7, App, Sys, Visualizar);

  // The scan runs before the start and goal marks are drawn, so it sees only the map and its own
  // red paint. rad7 goes to it unscaled.
  int32_t cnt = 2;
  int32_t primeraMuestra = 3;
  if (AdicionNodos) {
    EscanearBordes(*this, Ventana().mapa, v7, cnt, 3, ample7, alt7, rad7, paso);
    primeraMuestra = cnt;
  }

  listas.e = 0;
  const double radio = (ample7 + alt7) / 400.0;
  DibujarExtremos(PuntoPartidaX, PuntoPartidaY, PuntoDestinoX, puntoDestinoY, radio,
                  RellenoExtremos::Transparente);
  GuardarExtremos(v7, PuntoPartidaX, PuntoPartidaY, PuntoDestinoX, puntoDestinoY);
  Ceder(*this);

  const int16_t ultimo = AEntero16((primeraMuestra - 1) + vmax);

  ParametrosMuestreo muestreo;
  muestreo.ample = ample7;
  muestreo.alt = alt7;
  muestreo.zona = &ZonaAltaDensidad;
  muestreo.objeto = this;
  for (int32_t i = primeraMuestra; i <= ultimo; ++i) {
    Ceder(*this);
    double x = 0.0, y = 0.0;
    MuestrearPunto(muestreo, x, y);
    GuardarNodo(v7, i, x, y);
    v7.mat(i, 2) = 0;
  }

  FiltroCandidatos filtro;
  filtro.desde = 1;
  filtro.hasta = ultimo;
  filtro.conmax = conmax;
  filtro.dmax = dmax;
  filtro.dmin = dmin;
  RejillaCandidatos rejilla(Ventana().mapa.Ancho(), Ventana().mapa.Alto(), dmax);
  filtro.rejilla = &rejilla;
  ParametrosPrueba prueba;
  prueba.radio = rad7;
  prueba.Escala = Escala;
  prueba.replanif = replanif;
  prueba.kvehins = kvehins;
  DiscosPropios discos;
  prueba.discos = &discos;
  prueba.primerTurno = 1;
  prueba.ultimoTurno = ultimo;
  for (int32_t i = 1; i <= ultimo; ++i) {
    Ceder(*this);
    const double x = v7.mat(i, 0);
    const double y = v7.mat(i, 1);
    // Checked once, when the candidates are collected: a node below its limit may still make
    // kvehins + 1 edges in its turn.
    filtro.excluido = i;
    filtro.propio = i;
    filtro.limitePropio = i < cnt ? 2.0 : conmax;
    TurnoDeNodo(*this, listas, i, x, y, v7, tree7, dist7, filtro, prueba);
  }

  v7.n1 = ultimo;
  DibujarExtremos(PuntoPartidaX, PuntoPartidaY, PuntoDestinoX, puntoDestinoY, radio, RellenoExtremos::Solido);
}

}  // namespace trazea
