// What libtrazea-rovimo.so exports: its defined dynamic symbols are exactly the 58 of the export table
// and its extensions, and the version script lists exactly those names.
#include "control/exportaciones.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<char> LeerFichero(const char* ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

template <class T>
T En(const std::vector<char>& datos, uint64_t desplazamiento) {
  T v;
  if (desplazamiento + sizeof(T) > datos.size()) throw std::runtime_error("truncated ELF file");
  std::memcpy(&v, datos.data() + desplazamiento, sizeof(T));
  return v;
}

// The names of the defined global and weak symbols of the dynamic symbol table.
std::set<std::string> SimbolosDinamicosDefinidos(const std::vector<char>& so) {
  const auto cabecera = En<Elf64_Ehdr>(so, 0);
  if (std::memcmp(cabecera.e_ident, ELFMAG, SELFMAG) != 0 || cabecera.e_ident[EI_CLASS] != ELFCLASS64)
    throw std::runtime_error("not a 64-bit ELF file");
  std::set<std::string> nombres;
  for (uint16_t i = 0; i < cabecera.e_shnum; ++i) {
    const auto seccion = En<Elf64_Shdr>(so, cabecera.e_shoff + uint64_t{i} * cabecera.e_shentsize);
    if (seccion.sh_type != SHT_DYNSYM) continue;
    const auto textos =
        En<Elf64_Shdr>(so, cabecera.e_shoff + uint64_t{seccion.sh_link} * cabecera.e_shentsize);
    for (uint64_t s = 0; s < seccion.sh_size / sizeof(Elf64_Sym); ++s) {
      const auto simbolo = En<Elf64_Sym>(so, seccion.sh_offset + s * sizeof(Elf64_Sym));
      const int ligadura = ELF64_ST_BIND(simbolo.st_info);
      if (simbolo.st_shndx == SHN_UNDEF || (ligadura != STB_GLOBAL && ligadura != STB_WEAK)) continue;
      nombres.insert(std::string(so.data() + textos.sh_offset + simbolo.st_name));
    }
  }
  return nombres;
}

std::set<std::string> NombresDeLaTabla() {
  std::set<std::string> nombres;
  for (const auto& e : rovimo::kExportaciones) nombres.insert(e.nombre);
  for (const auto& e : rovimo::kExtensiones) nombres.insert(e.nombre);
  return nombres;
}

TEST(Exportaciones, TheDefinedDynamicSymbolsAreExactlyTheFiftyEightAndTheExtensions) {
  const auto so = LeerFichero(ROVIMO_SO);
  ASSERT_FALSE(so.empty()) << ROVIMO_SO;
  const auto exportados = SimbolosDinamicosDefinidos(so);
  const auto tabla = NombresDeLaTabla();
  for (const auto& s : exportados)
    EXPECT_TRUE(tabla.count(s)) << s << " is exported but is neither one of the 58 nor an extension";
  for (const auto& s : tabla) EXPECT_TRUE(exportados.count(s)) << s << " is listed but is not exported";
}

TEST(Exportaciones, VersionScriptListsExactlyTheTableNames) {
  const auto texto = LeerFichero(ROVIMO_MAP);
  const std::string guion(texto.begin(), texto.end());
  std::set<std::string> nombres;
  const std::regex nombre(R"(^\s+([A-Za-z_][A-Za-z0-9_]*);)", std::regex::multiline);
  for (auto it = std::sregex_iterator(guion.begin(), guion.end(), nombre); it != std::sregex_iterator(); ++it)
    nombres.insert((*it)[1]);
  EXPECT_EQ(nombres, NombresDeLaTabla());
}

}  // namespace
