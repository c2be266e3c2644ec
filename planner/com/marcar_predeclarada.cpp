// Build tool, run on the build machine: what the IDL compiler cannot say in a type library. It
// marks the coclasses pre-declared (TYPEFLAG_FPREDECLID), and gives records the 4-byte alignment
// of automation hosts, whose sizes it is told: type number N is S bytes (its fields' offsets are
// already the packed ones; only the padding at the end of 8-aligned records differs).
//   marcar_predeclarada entrada.tlb salida.tlb [N=S ...]
// The file is the 32-bit format: a header of 0x54 bytes (the type count at 0x20, the help DLL
// flag 0x100 in the flags at 0x14 adding one word), the offsets of the types, then the segment
// directory, whose first segment is the table of type records, 0x64 bytes each: its kind in the
// low nibble of the first word (5, a coclass; 1, a record) and its alignment in bits 11 to 15 of
// it, its type flags at 0x30 and its size at 0x50.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

uint32_t Palabra(const std::vector<unsigned char>& b, size_t i) {
  return b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<uint32_t>(b[i + 3]) << 24;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: marcar_predeclarada input.tlb output.tlb [type=size ...]\n");
    return 2;
  }
  std::ifstream entrada(argv[1], std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
  if (b.size() < 0x54 || Palabra(b, 0) != 0x5446534D) {  // "MSFT"
    std::fprintf(stderr, "%s: not a type library\n", argv[1]);
    return 1;
  }
  const uint32_t tipos = Palabra(b, 0x20);
  const size_t directorio = 0x54 + ((Palabra(b, 0x14) & 0x100) ? 4 : 0) + 4 * size_t{tipos};
  if (directorio + 8 > b.size()) return 1;
  const size_t tabla = Palabra(b, directorio);
  int marcadas = 0;
  for (uint32_t t = 0; t < tipos; ++t) {
    const size_t r = tabla + 0x64 * size_t{t};
    if (r + 0x34 > b.size()) return 1;
    if ((Palabra(b, r) & 0xF) != 5) continue;
    b[r + 0x30] |= 0x08;  // TYPEFLAG_FPREDECLID
    ++marcadas;
  }
  if (marcadas == 0) {
    std::fprintf(stderr, "%s: no coclass\n", argv[1]);
    return 1;
  }
  for (int k = 3; k < argc; ++k) {
    char* fin = nullptr;
    const unsigned long t = std::strtoul(argv[k], &fin, 10);
    const unsigned long tamano = *fin == '=' ? std::strtoul(fin + 1, nullptr, 10) : 0;
    const size_t r = tabla + 0x64 * size_t{t};
    if (t >= tipos || tamano == 0 || (Palabra(b, r) & 0xF) != 1) {
      std::fprintf(stderr, "%s: %s names no record\n", argv[1], argv[k]);
      return 1;
    }
    b[r + 1] = static_cast<unsigned char>((b[r + 1] & 0x07) | 4 << 3);  // alignment 4
    for (int i = 0; i < 4; ++i) b[r + 0x50 + i] = static_cast<unsigned char>(tamano >> 8 * i);
  }
  std::ofstream salida(argv[2], std::ios::binary);
  salida.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return salida ? 0 : 1;
}
