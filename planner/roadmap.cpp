#include "planner/constructor.h"

namespace trazea {

void Velmor::RoadMap(std::string& NombreFichero, Matriu& v7, Matriu& tree7, Matriu& dist7, double& Escala,
                     int16_t& ample7, int16_t& alt7, float& rad7, int16_t& vmax, int16_t& dismax7,
                     int16_t& dismin, int16_t& kvehins, int16_t& conmax, double& PuntoPartidaX,
                     double& PuntoPartidaY, double& PuntoDestinoX, double& puntoDestinoY, int32_t& App,
                     int32_t& Sys, bool& replanif, Zona& ZonaAltaDensidad, bool& Visualizar) {
  EnUso uso(this);
  GuardiaPlanificacion guardia;
  final = false;  // a stop request is one made during this call
  // A builder has no time limit: a timer that a faulted search left running must not stop it.
  Ventana().temporizador.Deshabilitar();
  ComprobarEscala(Escala);
  ComprobarArea(ample7, alt7, ZonaAltaDensidad, vmax >= 3);
  ListasConstructor listas;
  const double dmax = dismax7 * Escala;
  const double dmin = dismin * Escala;
  AbrirConstruccion(NombreFichero, ample7, alt7, App, Sys, Visualizar);

  listas.e = 0;
  const double radio = Sumar16(ample7, alt7) / 400.0;
  DibujarExtremos(PuntoPartidaX, PuntoPartidaY, PuntoDestinoX, puntoDestinoY, radio,
                  RellenoExtremos::Transparente);
  GuardarExtremos(v7, PuntoPartidaX, PuntoPartidaY, PuntoDestinoX, puntoDestinoY);
  Ceder(*this);

  ParametrosMuestreo muestreo;
  muestreo.ample = ample7;
  muestreo.alt = alt7;
  muestreo.zona = &ZonaAltaDensidad;
  muestreo.objeto = this;
  FiltroCandidatos filtro;
  filtro.conmax = conmax;
  filtro.dmax = dmax;
  filtro.dmin = dmin;
  RejillaCandidatos rejilla(Ventana().mapa.Ancho(), Ventana().mapa.Alto(), dmax);
  filtro.rejilla = &rejilla;
  ParametrosPrueba prueba;
  prueba.radio = static_cast<double>(rad7);  // the single's own value, widened
  prueba.Escala = Escala;
  prueba.replanif = replanif;
  prueba.kvehins = kvehins;
  DiscosPropios discos;
  prueba.discos = &discos;
  prueba.primerTurno = 3;
  prueba.ultimoTurno = vmax;

  for (int32_t i = 3; i <= vmax; ++i) {
    Ceder(*this);
    // Distances, the segment test and the green lines use the sample as drawn; it is rounded
    // only when it is stored.
    double x = 0.0, y = 0.0;
    MuestrearPunto(muestreo, x, y);
    filtro.hasta = i - 1;
    TurnoDeNodo(*this, listas, i, x, y, v7, tree7, dist7, filtro, prueba);
    GuardarNodo(v7, i, x, y);
    if (tree7.mat(i, 1) == 0) v7.mat(i, 2) = 0;
  }

  v7.n1 = vmax < 3 ? int16_t{3} : Sumar16(vmax, 1);
  // Row vmax + 1 is part of the pass.
  for (int32_t j = 1; j <= v7.n1; ++j) v7.mat(j, 2) = tree7.mat(j, 1) != 0 ? 1 : 0;

  DibujarExtremos(PuntoPartidaX, PuntoPartidaY, PuntoDestinoX, puntoDestinoY, radio, RellenoExtremos::Solido);
}

}  // namespace trazea
