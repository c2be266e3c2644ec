#include "planner/interno.h"

namespace trazea {

namespace {

constexpr int32_t kSinRuta = 1000000;  // Minlong before any route, longer than any real one

int32_t Sumar32(int32_t a, int32_t b) {
  int32_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) LanzarFalla(6);
  return r;
}

}  // namespace

int16_t Velmor::backtracking(int32_t& gx, int32_t& sx, Matriu& cami, Matriu& arbre, Matriu& distan,
                             Matriu& Nod, Variante& Minlong, double& LimCamgener, int32_t& LimIteraciones,
                             int32_t& LimTemporal) {
  EnUso uso(this);
  GuardiaPlanificacion guardia;
  const int16_t inicio = AEntero16(sx);

  Minlong = kSinRuta;
  final = false;
  bool movido = false;
  bool retroceder = false;
  int16_t actual = inicio;
  cami.n1 = 0;
  cami.n2 = 0;
  cami.mat(0, 0) = inicio;
  int32_t iteraciones = 0;
  int16_t caminos = 0;
  Variante temp;
  Ventana().temporizador.Habilitar(this, LimTemporal);

  // `final` is read afresh at every pass: the recorder, the timer's tick and the host's hook all
  // set it from inside the calls below.
  while (!final) {
    if (retroceder) {
      retroceder = false;
      cami.n2 = Sumar16(cami.n2, -1);
      if (cami.n2 == -1) {
        final = true;
        MostrarMensaje("No hi han mes paths/ No se han unido los puntos");
        // The start node's turn is over. When the goal sat right after the start, recording that
        // route left the goal as the current node, and going on from it would record an empty
        // route over the real one.
        actual = inicio;
      } else {
        const int16_t sale = cami.mat(cami.n1, cami.n2 + 1);
        arbre.mat(sale, 0) = 0;
        cami.mat(cami.n1, cami.n2 + 1) = 0;
        actual = cami.mat(cami.n1, cami.n2);
      }
    }

    int16_t k = Sumar16(arbre.mat(actual, 0), 1);
    arbre.mat(actual, 0) = k;
    int16_t candidato = arbre.mat(actual, k + 1);
    movido = false;

    do {
      BombearEventos();
      iteraciones = Sumar32(iteraciones, 1);
      if (iteraciones >= LimIteraciones) {
        movido = true;
        final = true;
        MostrarMensaje("Se ha sobrepasado el limite de iteraciones");
      }
      const bool agotado = arbre.mat(actual, 0) > arbre.mat(actual, 1);
      const bool fuera = arbre.mat(candidato, 0) <= 0;
      if (agotado || fuera) {
        if (agotado) retroceder = true;
        if (!retroceder) {
          movido = true;
          actual = candidato;
          cami.n2 = Sumar16(cami.n2, 1);
          cami.mat(cami.n1, cami.n2) = candidato;
        }
      } else {
        k = Sumar16(arbre.mat(actual, 0), 1);
        arbre.mat(actual, 0) = k;
        candidato = arbre.mat(actual, k + 1);
        if (actual == gx) {
          iteraciones = 0;
          retroceder = true;
          arbre.mat(gx, 0) = 0;
          altrepath(cami, distan, Minlong, final, caminos, LimCamgener, temp);
        }
      }
    } while (!movido && !retroceder);
  }

  Ventana().temporizador.Deshabilitar();
  if (cami.mat(2, 1) != 0) {
    elmescurt(Nod, cami);
    return 1;
  }
  return 0;
}

void Velmor::altrepath(Matriu& cami2, Matriu& distan2, Variante& Longmin, bool& fin,
                       int16_t& CaminosGenerados, double& LimCamgener, Variante& /*temp*/) {
  EnUso uso(this);
  BombearEventos();
  cami2.n1 = Sumar16(cami2.n1, 1);
  CaminosGenerados = Sumar16(CaminosGenerados, 1);
  BombearEventos();
  const int32_t trabajo = cami2.n1 - 1;
  for (int32_t j = 0; j <= cami2.n2 - 1; ++j) cami2.mat(cami2.n1, j) = cami2.mat(trabajo, j);
  // Single precision, one converted distance at a time.
  float L = 0.0f;
  for (int32_t i = 0; i <= cami2.n2 - 1; ++i) {
    L += static_cast<float>(distan2.mat(cami2.mat(trabajo, i), cami2.mat(trabajo, i + 1)));
  }
  if (static_cast<double>(L) < ValorNumerico(Longmin)) {
    Longmin = L;
    cami2.n3 = 2;
    for (int32_t j = 0; j <= cami2.n2; ++j) cami2.mat(2, j) = cami2.mat(trabajo, j);
    cami2.mat(2, cami2.n2 + 1) = 0;
  }
  BombearEventos();
  cami2.n1 = 0;
  cami2.n2 = Sumar16(cami2.n2, -1);
  if (CaminosGenerados >= LimCamgener) fin = true;
}

int16_t Velmor::elmescurt(Matriu& Nodes, Matriu& cami3) {
  cami3.n3 = 2;
  int16_t i = 0;
  Lienzo& lienzo = Ventana().mapa;
  for (;;) {
    if (cami3.mat(cami3.n3, i + 1) != 0) {
      const int16_t a = cami3.mat(cami3.n3, i);
      const int16_t b = cami3.mat(cami3.n3, i + 1);
      const float ax = Nodes.mat(a, 0), ay = Nodes.mat(a, 1);
      const float bx = Nodes.mat(b, 0), by = Nodes.mat(b, 1);
      lienzo.Linea(ax, ay, bx, by, kAzul);
    }
    i = Sumar16(i, 1);
    if (cami3.mat(cami3.n3, i) == 0) {
      cami3.n2 = i;
      return 0;
    }
  }
}

}  // namespace trazea
