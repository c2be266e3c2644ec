#include "host/obstaculos.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace anfitrion {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxObjetos = 30;  // as many as a map holds

bool LeerObjeto(const std::string& fichero, Contorno& local, bool& frontera, std::string& error) {
  std::ifstream f(fichero);
  std::string etiqueta, tipo;
  int m = 0;
  if (!f || !(f >> etiqueta >> tipo >> m) || m < 1 || m > 100000) {
    error = "the object file " + fichero + " does not read (label, type, vertex count)";
    return false;
  }
  frontera = tipo.compare(0, 3, "001") == 0;
  for (int i = 0; i < m; ++i) {
    long x = 0, y = 0;
    if (!(f >> x >> y)) {
      error = "the object file " + fichero + " ends before its vertex " + std::to_string(i + 1);
      return false;
    }
    local.push_back({static_cast<double>(x), static_cast<double>(y)});
  }
  return true;
}

}  // namespace

bool LeerObstaculos(const std::string& fichero, std::vector<Contorno>& objetos, std::string& error) {
  objetos.clear();
  std::ifstream f(fichero);
  int n = 0;
  if (!f || !(f >> n) || n < 0 || n > kMaxObjetos) {
    error = "obstacles: " + fichero + " does not read (a count of 0 to 30 objects first)";
    return false;
  }
  const std::filesystem::path carpeta = std::filesystem::path(fichero).parent_path();
  for (int i = 0; i < n; ++i) {
    std::string nombre;
    double x = 0, y = 0, angulo = 0;
    if (!(f >> nombre)) {
      error = "obstacles: " + fichero + " ends before object " + std::to_string(i + 1);
      return false;
    }
    Contorno local;
    bool frontera = false;
    if (!LeerObjeto((carpeta / (nombre + ".dat")).string(), local, frontera, error)) {
      error = "obstacles: " + error;
      return false;
    }
    if (frontera) {
      error = "obstacles: " + nombre + " is a map boundary (type 001), not an object";
      return false;
    }
    if (!(f >> x >> y >> angulo)) {
      error = "obstacles: the pose of " + nombre + " in " + fichero + " does not read";
      return false;
    }
    // Turned about its own origin (counter-clockwise), then moved to its place, as the map places
    // its objects.
    const double c = std::cos(angulo * kPi / 180.0), s = std::sin(angulo * kPi / 180.0);
    Contorno puesto;
    for (const PuntoMm& p : local) puesto.push_back({x + p.x * c - p.y * s, y + p.x * s + p.y * c});
    objetos.push_back(std::move(puesto));
  }
  return true;
}

void PintarObstaculos(imaging::Imagen& img, const std::vector<Contorno>& objetos,
                      const std::function<void(double, double, double*, double*)>& aPixel) {
  auto negro = [&](int64_t c, int64_t r) {
    if (c < 0 || r < 0 || c >= img.ancho || r >= img.alto) return;
    const size_t i = (static_cast<size_t>(r) * static_cast<size_t>(img.ancho) + static_cast<size_t>(c)) * 3;
    img.rgb[i] = img.rgb[i + 1] = img.rgb[i + 2] = 0;
  };
  for (const Contorno& o : objetos) {
    std::vector<PuntoMm> px;
    for (const PuntoMm& p : o) {
      PuntoMm d;
      aPixel(p.x, p.y, &d.x, &d.y);
      px.push_back(d);
    }
    double r0 = img.alto, r1 = 0;
    for (const PuntoMm& p : px) {
      r0 = std::min(r0, p.y);
      r1 = std::max(r1, p.y);
    }
    // Pixel centres inside, by crossings of each row's centre line.
    for (auto r = static_cast<int64_t>(std::floor(std::max(r0, 0.0)));
         r <= static_cast<int64_t>(std::ceil(std::min(r1, static_cast<double>(img.alto)))); ++r) {
      const double yc = static_cast<double>(r) + 0.5;
      std::vector<double> cortes;
      for (size_t k = 0; k < px.size(); ++k) {
        const PuntoMm& a = px[k];
        const PuntoMm& b = px[(k + 1) % px.size()];
        if ((a.y <= yc) != (b.y <= yc)) cortes.push_back(a.x + (yc - a.y) / (b.y - a.y) * (b.x - a.x));
      }
      std::sort(cortes.begin(), cortes.end());
      for (size_t k = 0; k + 1 < cortes.size(); k += 2)
        for (auto c = static_cast<int64_t>(std::ceil(cortes[k] - 0.5));
             static_cast<double>(c) + 0.5 <= cortes[k + 1]; ++c)
          negro(c, r);
    }
    // The outline itself, so that a thin object still stands.
    for (size_t k = 0; k < px.size(); ++k) {
      const PuntoMm& a = px[k];
      const PuntoMm& b = px[(k + 1) % px.size()];
      const int pasos =
          static_cast<int>(std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)) * 2)) + 1;
      for (int i = 0; i <= pasos; ++i) {
        const double t = static_cast<double>(i) / pasos;
        negro(static_cast<int64_t>(std::floor(a.x + t * (b.x - a.x))),
              static_cast<int64_t>(std::floor(a.y + t * (b.y - a.y))));
      }
    }
  }
}

}  // namespace anfitrion
