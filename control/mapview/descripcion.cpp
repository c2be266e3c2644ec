#include "control/mapview/descripcion.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "control/depuracion.h"
#include <imaging/imaging.h>

namespace rovimo::mapa {

namespace {

// The white space of the C locale: a CR before a line end is just more space.
bool EsEspacio(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

class Fichas {
 public:
  explicit Fichas(std::string texto) : texto_(std::move(texto)) {}

  std::optional<std::string_view> Siguiente() {
    while (pos_ < texto_.size() && EsEspacio(texto_[pos_])) ++pos_;
    if (pos_ == texto_.size()) return std::nullopt;
    const size_t inicio = pos_;
    while (pos_ < texto_.size() && !EsEspacio(texto_[pos_])) ++pos_;
    return std::string_view(texto_).substr(inicio, pos_ - inicio);
  }

 private:
  std::string texto_;
  size_t pos_ = 0;
};

// A failed read: what could not be read, and from which file.
struct Rechazo {
  std::string fichero;
  std::string motivo;
};

// One file through the source; nothing, and the reason in `rechazo`, when it cannot be read,
// whatever went wrong in the source.
std::optional<std::string> Abrir(const AbridorFicheros& abrir, const std::string& nombre,
                                 std::optional<Rechazo>& rechazo) {
  std::string texto, motivo;
  bool leido = false;
  try {
    leido = abrir(nombre, &texto, &motivo);
  } catch (const std::exception& e) {
    motivo = e.what();
  } catch (...) {
    motivo = "unknown fault";
  }
  if (leido) return texto;
  rechazo = Rechazo{nombre, motivo.empty() ? "cannot be opened" : "cannot be opened (" + motivo + ")"};
  return std::nullopt;
}

// The whole token must be the number; a leading '+' reads as the C library reads it.
template <class T>
std::optional<T> Numero(std::string_view ficha, std::string& motivo) {
  std::string_view cifras = ficha;
  if (cifras.size() > 1 && cifras[0] == '+' && cifras[1] != '-' && cifras[1] != '+') cifras.remove_prefix(1);
  T valor{};
  const auto [fin, error] = std::from_chars(cifras.data(), cifras.data() + cifras.size(), valor);
  if (error == std::errc::result_out_of_range) {
    motivo = "\"" + std::string(ficha) + "\" does not fit";
    return std::nullopt;
  }
  if (error != std::errc() || fin != cifras.data() + cifras.size()) {
    motivo = "\"" + std::string(ficha) + "\" is not a number";
    return std::nullopt;
  }
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(valor)) {
      motivo = "\"" + std::string(ficha) + "\" is not a finite number";
      return std::nullopt;
    }
  }
  return valor;
}

class Lector {
 public:
  Lector(std::string nombre, std::string texto) : nombre_(std::move(nombre)), fichas_(std::move(texto)) {}

  // `que` names the missing item in the reason.
  std::optional<std::string_view> Ficha(const char* que) {
    auto f = fichas_.Siguiente();
    if (!f) Rechazar(std::string("ends before ") + que);
    return f;
  }
  std::optional<int> Entero(const char* que) { return Leer<int>(que); }
  std::optional<double> Real(const char* que) { return Leer<double>(que); }

  void Rechazar(std::string motivo) {
    if (!rechazo_) rechazo_ = Rechazo{nombre_, std::move(motivo)};
  }
  const std::optional<Rechazo>& Rechazado() const { return rechazo_; }

 private:
  template <class T>
  std::optional<T> Leer(const char* que) {
    auto f = Ficha(que);
    if (!f) return std::nullopt;
    std::string motivo;
    auto n = Numero<T>(*f, motivo);
    if (!n) Rechazar(std::string(que) + ": " + motivo);
    return n;
  }

  std::string nombre_;
  Fichas fichas_;
  std::optional<Rechazo> rechazo_;
};

// A table that frees what it holds unless its objects are handed over.
struct TablaLocal {
  TablaMapa objetos{};
  ~TablaLocal() { VaciarTablaObjetos(objetos); }
};

// One object file into a new object; null after a rejection recorded in `rechazo`.
ObjetoMapa* LeerObjeto(const std::string& nombre, const AbridorFicheros& abrir,
                       std::optional<Rechazo>& rechazo) {
  auto texto = Abrir(abrir, nombre, rechazo);
  if (!texto) return nullptr;
  Lector lector(nombre, std::move(*texto));
  // Freed on every way out but the last, a fault in an allocation among them.
  struct ObjetoLocal {
    ObjetoMapa* o = nullptr;
    ~ObjetoLocal() { LiberarObjeto(o); }
  } local;
  ObjetoMapa*& objeto = local.o;
  auto etiqueta = lector.Ficha("the label");
  auto tipo = etiqueta ? lector.Ficha("the type") : std::nullopt;
  auto m = tipo ? lector.Entero("the vertex count") : std::nullopt;
  if (m && *m <= 0) lector.Rechazar("a vertex count of " + std::to_string(*m) + " (at least 1)");
  for (int i = 0; m && !lector.Rechazado() && i < *m; ++i) {
    auto x = lector.Entero("a vertex");
    auto y = x ? lector.Entero("a vertex") : std::nullopt;
    if (y) objeto = AgregarVertice(objeto, *x, *y);
  }
  if (lector.Rechazado()) {
    rechazo = lector.Rechazado();
    return nullptr;
  }
  objeto->Etiqueta = std::string(*etiqueta);
  objeto->Tipo = std::string(*tipo);
  return std::exchange(objeto, nullptr);
}

}  // namespace

ClaseObjeto Clase(const ObjetoMapa& objeto) {
  const std::string_view tipo = std::string_view(objeto.Tipo).substr(0, 3);
  if (tipo == "001") return ClaseObjeto::Limite;
  if (tipo == "002") return ClaseObjeto::Obstaculo;
  return ClaseObjeto::Otro;
}

ObjetoMapa* AgregarVertice(ObjetoMapa* objeto, double x, double y) {
  if (objeto == nullptr) objeto = new ObjetoMapa;
  objeto->Vertices = new VerticeMapa{objeto->Vertices, x, y};
  return objeto;
}

void LiberarObjeto(ObjetoMapa* objeto) {
  if (objeto == nullptr) return;
  // Iteratively: an outline may have any number of vertices.
  for (VerticeMapa* v = objeto->Vertices; v != nullptr;) {
    VerticeMapa* siguiente = v->Siguiente;
    delete v;
    v = siguiente;
  }
  delete objeto;
}

void VaciarTablaObjetos(TablaMapa& tabla) {
  for (ObjetoMapa*& slot : tabla) {
    if (slot == nullptr) break;
    LiberarObjeto(slot);
    slot = nullptr;
  }
}

bool LeerDescripcionMapa(TablaMapa& tabla, const char* fichero, const char* prefijo, double* x, double* y,
                         double* rumbo) {
  return LeerDescripcionMapa(tabla, fichero, prefijo, x, y, rumbo, imaging::LeerFicheroRegular);
}

bool LeerDescripcionMapa(TablaMapa& tabla, const char* fichero, const char* prefijo, double* x, double* y,
                         double* rumbo, const AbridorFicheros& abrir) {
  std::optional<Rechazo> rechazo;
  TablaLocal leida;
  double pose[3] = {0.0, 0.0, 0.0};
  size_t base = 0;  // the first free slot
  while (base < tabla.size() && tabla[base] != nullptr) ++base;
  const int libres = static_cast<int>(tabla.size() - base);

  // Whatever fails on the way (memory for a huge file, say) rejects the description like any
  // other fault: the objects read so far go with `leida`.
  try {
    if (fichero == nullptr || prefijo == nullptr) {
      rechazo = Rechazo{"", "no file name or prefix given"};
    } else if (auto texto = Abrir(abrir, fichero, rechazo); texto) {
      Lector lector(fichero, std::move(*texto));
      auto n = lector.Entero("the object count");
      if (n && (*n < 0 || *n > libres))
        lector.Rechazar(std::to_string(*n) + " objects (0 to " + std::to_string(libres) + ")");
      for (int i = 0; n && !lector.Rechazado() && !rechazo && i < *n; ++i) {
        auto nombre = lector.Ficha("an object name");
        if (!nombre) break;
        ObjetoMapa* objeto = LeerObjeto(std::string(prefijo) + std::string(*nombre) + ".dat", abrir, rechazo);
        if (objeto == nullptr) break;
        leida.objetos[static_cast<size_t>(i)] = objeto;
        if (Clase(*objeto) != ClaseObjeto::Limite) {
          auto ox = lector.Real("an object's pose");
          auto oy = ox ? lector.Real("an object's pose") : std::nullopt;
          auto oa = oy ? lector.Real("an object's pose") : std::nullopt;
          if (oa) {
            objeto->X = *ox;
            objeto->Y = *oy;
            objeto->Angulo = *oa;
          }
        }
      }
      for (int k = 0; k < 3 && !lector.Rechazado() && !rechazo; ++k) {
        auto v = lector.Real("the start pose");
        if (v) pose[k] = *v;
      }
      if (!rechazo) rechazo = lector.Rechazado();
    }
  } catch (const std::exception& e) {
    rechazo = Rechazo{"", std::string("cannot be read: ") + e.what()};
  } catch (...) {
    rechazo = Rechazo{"", "cannot be read"};
  }

  if (rechazo) {
    std::string linea =
        std::string("map description \"") + (fichero != nullptr ? fichero : "") + "\" rejected: ";
    if (!rechazo->fichero.empty() && rechazo->fichero != fichero) linea += "\"" + rechazo->fichero + "\" ";
    Depurar(linea + rechazo->motivo);
    return false;
  }
  for (size_t i = 0; i < leida.objetos.size() && leida.objetos[i] != nullptr; ++i) {
    tabla[base + i] = leida.objetos[i];
    leida.objetos[i] = nullptr;
  }
  if (x != nullptr) *x = pose[0];
  if (y != nullptr) *y = pose[1];
  if (rumbo != nullptr) *rumbo = pose[2];
  return true;
}

}  // namespace rovimo::mapa
