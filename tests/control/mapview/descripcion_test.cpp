#include "control/mapview/descripcion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ios>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/control/mapview/ficheros_mapa.h"

using namespace rovimo::mapa;

namespace {

using Vertices = std::vector<std::pair<double, double>>;

Vertices Lista(const ObjetoMapa& o) {
  Vertices v;
  for (const VerticeMapa* p = o.Vertices; p != nullptr; p = p->Siguiente) v.emplace_back(p->X, p->Y);
  return v;
}

struct Tabla {
  TablaMapa t{};
  ~Tabla() { VaciarTablaObjetos(t); }
  int Cuenta() const {
    int n = 0;
    while (n < kMaxObjetos && t[static_cast<size_t>(n)] != nullptr) ++n;
    return n;
  }
};

const std::vector<std::pair<std::string, std::string>> kSalaMesa = {
    {"mapa.txt", "2 / sala / mesa / 1500 2000 45 / 800 600 90"},
    {"sala.dat", "habitacion / 001 / 4 / 0 0 / 6000 0 / 6000 4000 / 0 4000"},
    {"mesa.dat", "mesa / 002 / 4 / -300 -200 / 300 -200 / 300 200 / -300 200"},
};

}  // namespace

TEST(DescripcionMapa, ReadsTheExampleWithPosesAndVerticesInReverseOrder) {
  for (const char* fin : {"\n", "\r\n"}) {
    SCOPED_TRACE(fin[0] == '\r' ? "CRLF" : "LF");
    const auto dir = fixture::FicherosMapa(fin[0] == '\r' ? "ejemplo-crlf" : "ejemplo", kSalaMesa, fin);
    Tabla tabla;
    double x = -1, y = -1, rumbo = -1;
    ASSERT_TRUE(LeerDescripcionMapa(tabla.t, (dir / "mapa.txt").c_str(), (dir.string() + "/").c_str(), &x, &y,
                                    &rumbo));
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 600);
    EXPECT_EQ(rumbo, 90);
    ASSERT_EQ(tabla.Cuenta(), 2);
    const ObjetoMapa& sala = *tabla.t[0];
    EXPECT_EQ(sala.Etiqueta, "habitacion");
    EXPECT_EQ(sala.Tipo, "001");
    EXPECT_EQ(Clase(sala), ClaseObjeto::Limite);
    EXPECT_EQ(Lista(sala), (Vertices{{0, 4000}, {6000, 4000}, {6000, 0}, {0, 0}}));
    const ObjetoMapa& mesa = *tabla.t[1];
    EXPECT_EQ(mesa.Etiqueta, "mesa");
    EXPECT_EQ(Clase(mesa), ClaseObjeto::Obstaculo);
    EXPECT_EQ(mesa.X, 1500);
    EXPECT_EQ(mesa.Y, 2000);
    EXPECT_EQ(mesa.Angulo, 45);
    EXPECT_EQ(Lista(mesa), (Vertices{{-300, 200}, {300, 200}, {300, -200}, {-300, -200}}));
  }
}

TEST(DescripcionMapa, TypeIsComparedOnThreeCharactersAndOtherTypesTakeAPose) {
  const auto dir = fixture::FicherosMapa(
      "tipos", {{"mapa.txt", "3 / a / b / 1 2 3 / c / 4 5 6 / 7 8 9"},
                {"a.dat", "borde 0010 3 0 0 10 0 10 10"},  // no pose line follows a boundary
                {"b.dat", "silla 003 1 5 5"},
                {"c.dat", "x 00 1 1 1"}});
  Tabla tabla;
  double x = 0, y = 0, rumbo = 0;
  ASSERT_TRUE(
      LeerDescripcionMapa(tabla.t, (dir / "mapa.txt").c_str(), (dir.string() + "/").c_str(), &x, &y, &rumbo));
  ASSERT_EQ(tabla.Cuenta(), 3);
  EXPECT_EQ(Clase(*tabla.t[0]), ClaseObjeto::Limite);
  EXPECT_EQ(tabla.t[0]->Tipo, "0010");
  EXPECT_EQ(Lista(*tabla.t[0]), (Vertices{{10, 10}, {10, 0}, {0, 0}}));
  EXPECT_EQ(Clase(*tabla.t[1]), ClaseObjeto::Otro);
  EXPECT_EQ(tabla.t[1]->X, 1);
  EXPECT_EQ(tabla.t[1]->Angulo, 3);
  EXPECT_EQ(Clase(*tabla.t[2]), ClaseObjeto::Otro);
  EXPECT_EQ(tabla.t[2]->Y, 5);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(rumbo, 9);
}

TEST(DescripcionMapa, PrefixAndNameAreJoinedAsTheyStandWhateverTheirLength) {
  // "mapas" + "sala" is "mapassala.dat": the prefix carries its own separator.
  const auto dir = fixture::FicherosMapa(
      "prefijo", {{"mapa.txt", "1 / sala / 0 0 0"}, {"mapassala.dat", "sala 001 1 3 4"}});
  Tabla tabla;
  double x, y, r;
  ASSERT_TRUE(LeerDescripcionMapa(tabla.t, (dir / "mapa.txt").c_str(), (dir.string() + "/mapas").c_str(), &x,
                                  &y, &r));
  EXPECT_EQ(Lista(*tabla.t[0]), (Vertices{{3, 4}}));

  // Names and folders far beyond a hundred characters.
  const std::string largo(120, 'n');
  const auto hondo = fixture::FicherosMapa("prefijo/" + std::string(150, 'c'),
                                           {{"m.txt", "1 / " + largo + " / 1 1 1 / 0 0 0"},
                                            {largo + ".dat", std::string(200, 'e') + " 002 1 1 1"}});
  Tabla otra;
  ASSERT_TRUE(
      LeerDescripcionMapa(otra.t, (hondo / "m.txt").c_str(), (hondo.string() + "/").c_str(), &x, &y, &r));
  EXPECT_EQ(otra.t[0]->Etiqueta, std::string(200, 'e'));
}

TEST(DescripcionMapa, NoObjectsLeavesOnlyTheStartPose) {
  const auto dir = fixture::FicherosMapa("vacio", {{"mapa.txt", "0 / 100 -200 30.5"}});
  Tabla tabla;
  double x = 0, y = 0, r = 0;
  ASSERT_TRUE(LeerDescripcionMapa(tabla.t, (dir / "mapa.txt").c_str(), "", &x, &y, &r));
  EXPECT_EQ(tabla.Cuenta(), 0);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, -200);
  EXPECT_EQ(r, 30.5);
}

// Every description that cannot be read completely is refused whole: nothing in the table, the
// pose as the caller had it, and one line naming the file. Leaks show under the sanitizers.
TEST(DescripcionMapa, RejectsWholeADescriptionItCannotReadCompletely) {
  struct Caso {
    const char* nombre;
    std::string descripcion;
    std::string objeto = "o 002 2 0 0 5 5";  // b.dat; a.dat is always a good boundary
    const char* motivo;                      // part of the line
  };
  const std::vector<Caso> casos = {
      {.nombre = "sin-objeto", .descripcion = "2 / a / falta / 1 1 1 / 0 0 0", .motivo = "falta.dat"},
      {.nombre = "n-no-numero", .descripcion = "dos / a / 0 0 0", .motivo = "not a number"},
      {.nombre = "n-negativo", .descripcion = "-1 / 0 0 0", .motivo = "-1 objects"},
      {.nombre = "n-31", .descripcion = "31 / a / 0 0 0", .motivo = "31 objects"},
      {.nombre = "n-enorme", .descripcion = "99999999999 / 0 0 0", .motivo = "does not fit"},
      {.nombre = "pose-corta",
       .descripcion = "2 / a / b / 1 1 / 0 0 0",
       .motivo = "ends before the start pose"},
      {.nombre = "pose-nan", .descripcion = "2 / a / b / nan 1 1 / 0 0 0", .motivo = "finite"},
      {.nombre = "pose-inf", .descripcion = "2 / a / b / 1 1 1 / 0 inf 0", .motivo = "finite"},
      {.nombre = "pose-grande", .descripcion = "2 / a / b / 1e999 1 1 / 0 0 0", .motivo = "does not fit"},
      {.nombre = "sin-pose-final", .descripcion = "2 / a / b / 1 1 1", .motivo = "start pose"},
      {.nombre = "pose-final-corta", .descripcion = "1 / a / 5 5", .motivo = "start pose"},
      {.nombre = "faltan-nombres", .descripcion = "2 / a", .motivo = "object name"},
      {.nombre = "m-cero",
       .descripcion = "2 / a / b / 1 1 1 / 0 0 0",
       .objeto = "o 002 0",
       .motivo = "b.dat"},
      {.nombre = "m-negativo",
       .descripcion = "2 / a / b / 1 1 1 / 0 0 0",
       .objeto = "o 002 -3 1 1",
       .motivo = "vertex count"},
      {.nombre = "vertice-real",
       .descripcion = "2 / a / b / 1 1 1 / 0 0 0",
       .objeto = "o 002 1 1.5 2",
       .motivo = "\"1.5\""},
      {.nombre = "vertice-enorme",
       .descripcion = "2 / a / b / 1 1 1 / 0 0 0",
       .objeto = "o 002 1 1 3000000000",
       .motivo = "does not fit"},
      {.nombre = "faltan-vertices",
       .descripcion = "2 / a / b / 1 1 1 / 0 0 0",
       .objeto = "o 002 3 0 0 1 1",
       .motivo = "vertex"},
      {.nombre = "sin-tipo", .descripcion = "2 / a / b / 1 1 1 / 0 0 0", .objeto = "o", .motivo = "type"},
      {.nombre = "objeto-vacio", .descripcion = "2 / a / b / 1 1 1 / 0 0 0", .objeto = "", .motivo = "label"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto dir = fixture::FicherosMapa(
        std::string("roto/") + c.nombre,
        {{"mapa.txt", c.descripcion}, {"a.dat", "sala 001 4 0 0 100 0 100 100 0 100"}, {"b.dat", c.objeto}});
    Tabla tabla;
    double x = 11, y = 22, r = 33;
    const std::string fichero = (dir / "mapa.txt").string();
    testing::internal::CaptureStderr();
    const bool leido =
        LeerDescripcionMapa(tabla.t, fichero.c_str(), (dir.string() + "/").c_str(), &x, &y, &r);
    const std::string salida = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(leido);
    EXPECT_EQ(tabla.Cuenta(), 0);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 22);
    EXPECT_EQ(r, 33);
    EXPECT_NE(salida.find(fichero), std::string::npos) << salida;
    EXPECT_NE(salida.find(c.motivo), std::string::npos) << salida;
    EXPECT_EQ(std::count(salida.begin(), salida.end(), '\n'), 1) << salida;
  }
}

TEST(DescripcionMapa, RejectsAMissingDescriptionAndNullNames) {
  Tabla tabla;
  double x = 1, y = 2, r = 3;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LeerDescripcionMapa(tabla.t, (fixture::Carpeta() / "no-existe.txt").c_str(), "", &x, &y, &r));
  EXPECT_FALSE(LeerDescripcionMapa(tabla.t, nullptr, "", &x, &y, &r));
  EXPECT_FALSE(LeerDescripcionMapa(tabla.t, "x", nullptr, &x, &y, &r));
  const std::string salida = testing::internal::GetCapturedStderr();
  EXPECT_NE(salida.find("no-existe.txt\" rejected: cannot be opened"), std::string::npos) << salida;
  EXPECT_EQ(tabla.Cuenta(), 0);
  EXPECT_EQ(x, 1);
}

// Whatever the source of files does when it cannot read one (says why, or throws as a file
// stream does on a folder), the description is refused whole with one line naming file and reason.
TEST(DescripcionMapa, AFileTheSourceCannotReadRejectsTheWholeDescription) {
  const std::map<std::string, std::string> ficheros = {
      {"mapa.txt", "2 sala mesa 1 2 3 0 0 0"},
      {"p/sala.dat", "sala 001 4 0 0 100 0 100 100 0 100"},
      {"p/mesa.dat", "mesa 002 1 0 0"},
  };
  struct Caso {
    const char* nombre;
    const char* falla;  // the file that cannot be read
    bool lanza;         // by an exception, not a refusal
    const char* linea;
  };
  const std::vector<Caso> casos = {
      {"description refused", "mapa.txt", false,
       "\"mapa.txt\" rejected: cannot be opened (no reading today)"},
      {"description throws", "mapa.txt", true,
       "\"mapa.txt\" rejected: cannot be opened (basic_filebuf::underflow error reading the file"},
      {"object refused", "p/mesa.dat", false, "rejected: \"p/mesa.dat\" cannot be opened (no reading today)"},
      {"object throws", "p/mesa.dat", true, "rejected: \"p/mesa.dat\" cannot be opened (basic_filebuf"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const AbridorFicheros abrir = [&](const std::string& nombre, std::string* texto, std::string* motivo) {
      if (nombre == c.falla) {
        if (c.lanza) throw std::ios_base::failure("basic_filebuf::underflow error reading the file");
        *motivo = "no reading today";
        return false;
      }
      *texto = ficheros.at(nombre);
      return true;
    };
    Tabla tabla;
    double x = 11, y = 22, r = 33;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LeerDescripcionMapa(tabla.t, "mapa.txt", "p/", &x, &y, &r, abrir));
    const std::string salida = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tabla.Cuenta(), 0);
    EXPECT_EQ(x, 11);
    EXPECT_NE(salida.find(c.linea), std::string::npos) << salida;
    EXPECT_EQ(std::count(salida.begin(), salida.end(), '\n'), 1) << salida;
  }
}

TEST(DescripcionMapa, EveryBundledMapReads) {
  for (const char* mapa : {"sala", "oficina", "pasillo", "nave"}) {
    SCOPED_TRACE(mapa);
    const std::string dir = std::string(RUTA_MAPAS) + "/" + mapa + "/";
    Tabla tabla;
    double x = 0, y = 0, r = 0;
    EXPECT_TRUE(LeerDescripcionMapa(tabla.t, (dir + mapa + ".txt").c_str(), dir.c_str(), &x, &y, &r));
    ASSERT_GT(tabla.Cuenta(), 1);
    EXPECT_EQ(Clase(*tabla.t[0]), ClaseObjeto::Limite);
  }
}
