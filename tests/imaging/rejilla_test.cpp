// Grid maps: each pixel's judgement (negate, thresholds at their boundaries, unknown cells, the
// three modes, 8 and 16 bits), the PNG kinds, the YAML's fields and each bad file's one line, and
// the PGM + YAML writer read back.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/comun/mapas_ascii.h"
#include <imaging/imaging.h>

namespace {

namespace fs = std::filesystem;
using imaging::Desconocido;
using imaging::DescripcionRejilla;
using imaging::MapaRejilla;
using imaging::ModoRejilla;

// One row of a map as text: '#' black (0), '.' white (255).
std::string Fila(const MapaRejilla& m) {
  std::string s;
  for (size_t i = 0; i < m.imagen.rgb.size(); i += 3) {
    const char r = m.imagen.rgb[i];
    EXPECT_TRUE(r == m.imagen.rgb[i + 1] && r == m.imagen.rgb[i + 2]) << "pixel " << i / 3 << " is not grey";
    s.push_back(r == 0 ? '#' : static_cast<unsigned char>(r) == 255 ? '.' : '?');
  }
  return s;
}

std::string P2(const std::vector<int>& valores, int maximo = 255) {
  std::string s = "P2\n# one row\n" + std::to_string(valores.size()) + " 1\n" + std::to_string(maximo) + "\n";
  for (int v : valores) s += std::to_string(v) + " ";
  return s;
}

void Escribir(const fs::path& p, const std::string& datos) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << datos;
}

DescripcionRejilla Descripcion(bool negar, double ocupado, double libre, ModoRejilla modo) {
  DescripcionRejilla d;
  d.resolucion = 0.05;
  d.negar = negar;
  d.umbralOcupado = ocupado;
  d.umbralLibre = libre;
  d.modo = modo;
  return d;
}

struct CasoJuicio {
  const char* que;
  std::string pgm;
  DescripcionRejilla d;
  Desconocido desconocido;
  const char* esperado;
  int64_t libres, ocupadas, desconocidas, parciales;
};

TEST(RejillaJuicio, EachPixelIsOccupiedFreeUnknownOrPartlyOccupiedByTheThresholds) {
  const auto trinario = Descripcion(false, 0.65, 0.196, ModoRejilla::Trinario);
  const CasoJuicio casos[] = {
      // Darkness (255 - v) / 255: 89 -> 0.651 occupied, 90 -> 0.647 and 205 -> 0.196 unknown, 206 free.
      {"trinary, the usual thresholds", P2({0, 89, 90, 205, 206, 255}), trinario, Desconocido::Obstaculo,
       "####..", 2, 2, 2, 0},
      {"unknown cells taken as free", P2({0, 89, 90, 205, 206, 255}), trinario, Desconocido::Libre, "##....",
       2, 2, 2, 0},
      {"negate: occupancy from lightness", P2({0, 89, 90, 205, 206, 255}),
       Descripcion(true, 0.65, 0.196, ModoRejilla::Trinario), Desconocido::Obstaculo, ".#####", 1, 3, 2, 0},
      // 102 is exactly 0.6 dark and 153 exactly 0.4: a threshold itself is neither occupied nor free.
      {"thresholds at their boundaries", P2({101, 102, 153, 154}),
       Descripcion(false, 0.6, 0.4, ModoRejilla::Trinario), Desconocido::Libre, "#...", 1, 1, 2, 0},
      {"equal thresholds leave no unknown band", P2({101, 102, 103}),
       Descripcion(false, 0.6, 0.6, ModoRejilla::Trinario), Desconocido::Libre, "#..", 1, 1, 1, 0},
      {"scale: between the thresholds partly occupied, an obstacle even with unknown free", P2({0, 128, 255}),
       Descripcion(false, 0.65, 0.196, ModoRejilla::Escala), Desconocido::Libre, "##.", 1, 1, 0, 1},
      // Raw: the value is the occupancy in percent; above 100 unknown.
      {"raw", P2({0, 10, 50, 100, 101, 255}), Descripcion(false, 0.65, 0.196, ModoRejilla::Crudo),
       Desconocido::Libre, "..##..", 2, 1, 2, 1},
      {"raw negated", P2({255, 0}), Descripcion(true, 0.65, 0.196, ModoRejilla::Crudo),
       Desconocido::Obstaculo, ".#", 1, 0, 1, 0},
      {"16 bits: the maximum value scales the darkness", P2({0, 40000, 65535}, 65535), trinario,
       Desconocido::Obstaculo, "##.", 1, 1, 1, 0},
      {"a small maximum value", P2({0, 1, 2, 3}, 3), trinario, Desconocido::Obstaculo, "###.", 1, 2, 1, 0},
  };
  for (const CasoJuicio& c : casos) {
    MapaRejilla m;
    std::string error;
    ASSERT_TRUE(imaging::DecodificarRejilla(c.pgm, c.d, c.desconocido, &m, &error)) << c.que << ": " << error;
    EXPECT_EQ(Fila(m), c.esperado) << c.que;
    EXPECT_EQ(m.libres, c.libres) << c.que;
    EXPECT_EQ(m.ocupadas, c.ocupadas) << c.que;
    EXPECT_EQ(m.desconocidas, c.desconocidas) << c.que;
    EXPECT_EQ(m.parciales, c.parciales) << c.que;
  }
}

TEST(RejillaJuicio, BinaryPgmOf8And16BitsReadsRowsTopDown) {
  // 3 x 2, the top row dark to light, the bottom row light to dark; 16 bits big-endian.
  const std::string p5 = std::string("P5 3 2 255\n") + '\0' + '\x80' + '\xff' + '\xff' + '\x80' + '\0';
  std::string p5_16 = "P5\n3 2\n65535\n";
  for (int v : {0, 0x8000, 0xffff, 0xffff, 0x8000, 0}) {
    p5_16.push_back(static_cast<char>(v >> 8));
    p5_16.push_back(static_cast<char>(v & 0xff));
  }
  for (const std::string& pgm : {p5, p5_16}) {
    MapaRejilla m;
    std::string error;
    ASSERT_TRUE(imaging::DecodificarRejilla(pgm, Descripcion(false, 0.65, 0.196, ModoRejilla::Trinario),
                                            Desconocido::Libre, &m, &error))
        << error;
    EXPECT_EQ(m.imagen.ancho, 3);
    EXPECT_EQ(m.imagen.alto, 2);
    EXPECT_EQ(Fila(m), "#....#");
  }
}

// A PNG of one row, written through libpng's simplified writer.
std::string Png(png_uint_32 formato, const std::vector<uint8_t>& pixeles, png_uint_32 ancho,
                const std::vector<uint8_t>& paleta = {}) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = ancho;
  img.height = 1;
  img.format = formato;
  img.colormap_entries = static_cast<png_uint_32>(paleta.size() / 3);
  png_alloc_size_t tamano = 0;
  EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &tamano, 0, pixeles.data(), 0,
                                        paleta.empty() ? nullptr : paleta.data()));
  std::string datos(tamano, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&img, datos.data(), &tamano, 0, pixeles.data(), 0,
                                        paleta.empty() ? nullptr : paleta.data()));
  datos.resize(tamano);
  return datos;
}

TEST(RejillaPng, GreyPaletteRgbAndAlphaPicturesAreJudgedAlike) {
  const auto trinario = Descripcion(false, 0.65, 0.196, ModoRejilla::Trinario);
  const auto escala = Descripcion(false, 0.65, 0.196, ModoRejilla::Escala);
  std::vector<uint16_t> gris16 = {0, 65535, 30000};
  std::vector<uint8_t> bytes16(reinterpret_cast<const uint8_t*>(gris16.data()),
                               reinterpret_cast<const uint8_t*>(gris16.data() + gris16.size()));
  struct Caso {
    const char* que;
    std::string png;
    DescripcionRejilla d;
    const char* esperado;
  } casos[] = {
      // Trinary with unknown cells free: the mid grey is unknown, the red's mean (85) occupied.
      {"grey", Png(PNG_FORMAT_GRAY, {0, 255, 128}, 3), trinario, "#.."},
      {"16-bit grey", Png(PNG_FORMAT_LINEAR_Y, bytes16, 3), trinario, "#.."},
      {"RGB", Png(PNG_FORMAT_RGB, {0, 0, 0, 255, 255, 255, 255, 0, 0}, 3), trinario, "#.#"},
      {"palette",
       Png(PNG_FORMAT_RGB_COLORMAP, {0, 1, 2, 3}, 4, {0, 0, 0, 255, 255, 255, 128, 128, 128, 255, 0, 0}),
       trinario, "#..#"},
      // Scale mode: a mid grey is partly occupied when opaque, unknown when transparent.
      {"grey with alpha", Png(PNG_FORMAT_GA, {0, 255, 255, 255, 128, 255, 128, 0}, 4), escala, "#.#."},
      {"RGB with alpha",
       Png(PNG_FORMAT_RGBA, {0, 0, 0, 255, 255, 255, 255, 255, 128, 128, 128, 255, 128, 128, 128, 0}, 4),
       escala, "#.#."},
  };
  for (const Caso& c : casos) {
    MapaRejilla m;
    std::string error;
    ASSERT_TRUE(imaging::DecodificarRejilla(c.png, c.d, Desconocido::Libre, &m, &error))
        << c.que << ": " << error;
    EXPECT_EQ(Fila(m), c.esperado) << c.que;
  }
}

TEST(RejillaFicheros, AYamlGivesScaleAndOriginAndFindsItsImageBesideIt) {
  const fs::path carpeta = fixture::Carpeta() / "rejilla-bien";
  Escribir(carpeta / "dibujos" / "planta.pgm", "P2 4 2 255\n0 255 255 255\n255 255 255 0\n");
  Escribir(carpeta / "planta.yaml",
           "image: dibujos/planta.pgm\nresolution: 0.05\norigin: [-1.2, 0.8, 0.0]\nnegate: false\n"
           "occupied_thresh: 0.65\nfree_thresh: 0.196\nmode: trinary\nextra: kept out\n");
  // From another folder: the image's path is the YAML's, not the working folder's.
  const fs::path antes = fs::current_path();
  fs::current_path(fs::temp_directory_path());
  MapaRejilla m;
  std::string error;
  const bool ok =
      imaging::CargarMapaRejilla((carpeta / "planta.yaml").string(), 0.0, Desconocido::Obstaculo, &m, &error);
  fs::current_path(antes);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(Fila(m), "#......#");
  EXPECT_EQ(m.mmPorPixel, 50.0);
  EXPECT_EQ(m.origenX, -1200.0);
  EXPECT_EQ(m.origenY, 800.0);

  // A bare picture: the caller's scale, the origin at 0; a bare bitmap by the bitmap rule.
  ASSERT_TRUE(imaging::CargarMapaRejilla((carpeta / "dibujos" / "planta.pgm").string(), 25.0,
                                         Desconocido::Obstaculo, &m, &error))
      << error;
  EXPECT_EQ(m.mmPorPixel, 25.0);
  EXPECT_EQ(m.origenX, 0.0);
  const fs::path bmp = carpeta / "casi-negro.bmp";
  ASSERT_TRUE(imaging::GuardarBmp(bmp.string(), fixture::ImagenDeAscii({"#1."})));
  ASSERT_TRUE(imaging::CargarMapaRejilla(bmp.string(), 25.0, Desconocido::Obstaculo, &m, &error)) << error;
  EXPECT_EQ(Fila(m), "#..");
}

TEST(RejillaFicheros, EachBadFileGivesOneLineNamingItAndWhatIsWrong) {
  const fs::path carpeta = fixture::Carpeta() / "rejilla-mal";
  Escribir(carpeta / "bien.pgm", "P2 1 1 255 255");
  const std::string campos[] = {"image: bien.pgm", "resolution: 0.05",      "origin: [0, 0, 0]",
                                "negate: 0",       "occupied_thresh: 0.65", "free_thresh: 0.196"};
  // The six fields, with field `quitado` left out or replaced by `puesto`.
  auto yaml = [&](int cambiado, const std::string& puesto) {
    std::string s;
    for (int i = 0; i < 6; ++i)
      s += (i == cambiado ? puesto : campos[i]) + (i == cambiado && puesto.empty() ? "" : "\n");
    return s;
  };
  struct Caso {
    const char* nombre;
    std::string texto;  // the YAML (none for the cases that make their own file)
    const char* quien;  // the file the line names
    const char* que;
  } casos[] = {
      {"sin-imagen", yaml(0, ""), "sin-imagen.yaml", "missing field image"},
      {"sin-resolucion", yaml(1, ""), "sin-resolucion.yaml", "missing field resolution"},
      {"sin-origen", yaml(2, ""), "sin-origen.yaml", "missing field origin"},
      {"sin-negate", yaml(3, ""), "sin-negate.yaml", "missing field negate"},
      {"sin-ocupado", yaml(4, ""), "sin-ocupado.yaml", "missing field occupied_thresh"},
      {"sin-libre", yaml(5, ""), "sin-libre.yaml", "missing field free_thresh"},
      {"imagen-lista", yaml(0, "image: [a, b]"), "imagen-lista.yaml", "field image is not a file name"},
      {"resolucion-texto", yaml(1, "resolution: fine"), "resolucion-texto.yaml",
       "field resolution is not a number"},
      {"resolucion-negativa", yaml(1, "resolution: -0.05"), "resolucion-negativa.yaml",
       "resolution -0.05 is not from 0.000001 to 1000 metres a pixel"},
      {"resolucion-nan", yaml(1, "resolution: .nan"), "resolucion-nan.yaml",
       "field resolution is not a number"},
      {"origen-corto", yaml(2, "origin: [1, 2]"), "origen-corto.yaml", "field origin is not [x, y, yaw]"},
      {"origen-texto", yaml(2, "origin: [1, a, 0]"), "origen-texto.yaml", "field origin is not a number"},
      {"origen-girado", yaml(2, "origin: [0, 0, 0.5]"), "origen-girado.yaml",
       "origin yaw 0.5 is not 0: turned maps are not read"},
      {"negate-2", yaml(3, "negate: 2"), "negate-2.yaml", "field negate is not 0 or 1"},
      {"ocupado-alto", yaml(4, "occupied_thresh: 1.5"), "ocupado-alto.yaml",
       "occupied_thresh 1.5 is not from 0 to 1"},
      {"umbrales-al-reves", yaml(5, "free_thresh: 0.7"), "umbrales-al-reves.yaml",
       "free_thresh 0.7 is above occupied_thresh 0.65"},
      {"modo", yaml(5, "free_thresh: 0.196\nmode: fuzzy"), "modo.yaml",
       "mode 'fuzzy' is not trinary, scale or raw"},
      {"modo-dos-lineas", yaml(5, "free_thresh: 0.196\nmode: a\n\n  b"), "modo-dos-lineas.yaml",
       "mode 'a\\x0ab' is not trinary, scale or raw"},
      {"no-yaml", "image: [bien.pgm\n", "no-yaml.yaml", "line 2, column 1: "},
      {"lista", "- image\n- bien.pgm\n", "lista.yaml", "not a map description (no fields)"},
      {"sin-fichero-imagen", yaml(0, "image: falta.pgm"), "falta.pgm (the image of ", "no such file"},
      {"imagen-carpeta", yaml(0, "image: ."), ". (the image of ", "not a regular file"},
      {"imagen-txt", yaml(0, "image: texto.txt"), "texto.txt (the image of ",
       "not a PGM (P5 or P2), PNG or 24-bit bitmap"},
      {"imagen-enorme", yaml(0, "image: enorme.pgm"), "enorme.pgm (the image of ",
       "size 40000 x 40000 is too large for the image buffers"},
      {"imagen-corta", yaml(0, "image: corta.pgm"), "corta.pgm (the image of ", "truncated pixel data"},
      {"imagen-valor", yaml(0, "image: valor.pgm"), "valor.pgm (the image of ",
       "pixel value 300 is above the maximum 255"},
      {"imagen-png-rota", yaml(0, "image: rota.png"), "rota.png (the image of ", "not a readable PNG: "},
  };
  Escribir(carpeta / "texto.txt", "2\nsala\nmesa\n");
  Escribir(carpeta / "enorme.pgm", "P5 40000 40000 255\n");
  Escribir(carpeta / "corta.pgm", "P5 4 4 255\nabc");
  Escribir(carpeta / "valor.pgm", "P2 2 1 255 0 300");
  Escribir(carpeta / "rota.png", Png(PNG_FORMAT_GRAY, {0, 255, 128}, 3).substr(0, 40));
  for (const Caso& c : casos) {
    const fs::path f = carpeta / (std::string(c.nombre) + ".yaml");
    Escribir(f, c.texto);
    MapaRejilla m;
    std::string error;
    EXPECT_FALSE(imaging::CargarMapaRejilla(f.string(), 0.0, Desconocido::Obstaculo, &m, &error)) << c.nombre;
    EXPECT_NE(error.find(c.quien), std::string::npos) << c.nombre << ": " << error;
    EXPECT_NE(error.find(c.que), std::string::npos) << c.nombre << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.nombre << ": " << error;
  }

  // The YAML itself: missing, a folder, a pipe (opened without blocking), too large to be one.
  ASSERT_EQ(::mkfifo((carpeta / "tubo.yaml").c_str(), 0600), 0);
  fs::create_directories(carpeta / "carpeta.yaml");
  Escribir(carpeta / "grande.yaml", std::string(70000, '#'));
  const std::pair<const char*, const char*> ficheros[] = {
      {"falta.yaml", "no such file"},
      {"carpeta.yaml", "not a regular file"},
      {"tubo.yaml", "not a regular file"},
      {"grande.yaml", "larger than 64 KiB: not a map description"}};
  for (const auto& [nombre, que] : ficheros) {
    MapaRejilla m;
    std::string error;
    EXPECT_FALSE(
        imaging::CargarMapaRejilla((carpeta / nombre).string(), 0.0, Desconocido::Obstaculo, &m, &error));
    EXPECT_EQ(error, (carpeta / nombre).string() + ": " + que) << nombre;
  }
}

TEST(RejillaFicheros, WrittenPgmAndYamlReadBackToTheSameMap) {
  // Odd-sized, with near-black pixels that are not black: only all three bands 0 is an obstacle.
  imaging::Imagen img = fixture::ImagenDeAscii({"#..#.", "##...", "..r1#"});
  fixture::PonerPixel(img, 4, 0, 0, 0, 1);
  const fs::path yaml = fixture::Carpeta() / "escrita" / "mapa.yaml";
  fs::create_directories(yaml.parent_path());
  std::string error;
  ASSERT_TRUE(imaging::GuardarMapaRejilla(yaml.string(), img, 37.5, -1250.0, 3000.5, &error)) << error;
  EXPECT_TRUE(fs::is_regular_file(yaml.parent_path() / "mapa.pgm"));
  MapaRejilla m;
  ASSERT_TRUE(imaging::CargarMapaRejilla(yaml.string(), 0.0, Desconocido::Obstaculo, &m, &error)) << error;
  EXPECT_EQ(m.imagen.ancho, 5);
  EXPECT_EQ(m.imagen.alto, 3);
  EXPECT_EQ(Fila(m), "#..#.##.......#");
  EXPECT_EQ(m.mmPorPixel, 37.5);
  EXPECT_EQ(m.origenX, -1250.0);
  EXPECT_EQ(m.origenY, 3000.5);
  EXPECT_FALSE(
      imaging::GuardarMapaRejilla((yaml.parent_path() / "otro.pgm").string(), img, 40, 0, 0, &error));
  // A picture's name that holds a folder: nothing written, the reason names it.
  fs::create_directories(yaml.parent_path() / "ocupado.pgm");
  EXPECT_FALSE(
      imaging::GuardarMapaRejilla((yaml.parent_path() / "ocupado.yaml").string(), img, 40, 0, 0, &error));
  EXPECT_NE(error.find("ocupado.pgm is not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(yaml.parent_path() / "ocupado.yaml"));
  // A name that YAML would read otherwise goes in quotes.
  const fs::path raro = yaml.parent_path() / "planta: \"2\" #a.yaml";
  ASSERT_TRUE(imaging::GuardarMapaRejilla(raro.string(), img, 40, 0, 0, &error)) << error;
  ASSERT_TRUE(imaging::CargarMapaRejilla(raro.string(), 0.0, Desconocido::Obstaculo, &m, &error)) << error;
  EXPECT_EQ(Fila(m), "#..#.##.......#");
}

TEST(RejillaFicheros, NamesReadAsGridsByTheirEnding) {
  for (const char* n : {"a.yaml", "b/C.YML", "c.pgm", "d.PNG"}) EXPECT_TRUE(imaging::EsNombreRejilla(n)) << n;
  for (const char* n : {"a.bmp", "mapa.txt", "pgm", "a.yaml.bak"})
    EXPECT_FALSE(imaging::EsNombreRejilla(n)) << n;
}

}  // namespace
