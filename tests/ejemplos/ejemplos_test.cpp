// The README's example programs work when copied: every fenced c or c++ block with a main function
// is cut out of the README, built against this build tree as the README says to (include/, the
// four libraries, their folders written into the program), and run in a folder of its own that
// sees the repository's maps/ as the top folder does. Where the README says "It prints `...`"
// before a block, the program prints exactly that.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Ejemplo {
  std::string lenguaje;  // "c" or "c++"
  std::string codigo;
  std::string dicho;  // what the text before it says it prints, lines joined by spaces; may be empty
};

std::vector<Ejemplo> Ejemplos() {
  std::ifstream f(std::string(FUENTE) + "/README.md");
  std::vector<Ejemplo> r;
  std::string linea, antes, lenguaje, codigo;
  bool dentro = false;
  while (std::getline(f, linea)) {
    if (!dentro && (linea == "```c" || linea == "```c++")) {
      dentro = true;
      lenguaje = linea.substr(3);
      codigo.clear();
    } else if (dentro && linea.starts_with("```")) {
      dentro = false;
      if (codigo.find("int main(") != std::string::npos) {
        std::smatch m;
        const std::string texto = std::regex_replace(antes, std::regex(" +"), " ");
        std::string dicho;
        if (std::regex_search(texto, m, std::regex("It prints `([^`]*)`"))) dicho = m[1];
        r.push_back({lenguaje, codigo, dicho});
      }
      antes.clear();
    } else if (dentro) {
      codigo += linea + "\n";
    } else {
      antes += " " + linea;
    }
  }
  return r;
}

// Runs a shell command in `carpeta`; its exit status, and its standard output in `salida`.
int Correr(const fs::path& carpeta, const std::string& orden, std::string& salida) {
  const std::string completa = "cd '" + carpeta.string() + "' && " + orden;
  FILE* p = popen(completa.c_str(), "r");
  if (p == nullptr) return -1;
  salida.clear();
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) salida.append(buf, n);
  const int estado = pclose(p);
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128;
}

TEST(ReadmeExamples, BuildAgainstTheTreeAndRunAsTheReadmeSays) {
  const std::vector<Ejemplo> ejemplos = Ejemplos();
  ASSERT_GE(ejemplos.size(), 2u) << "the README's C++ host and its C host were expected";
  std::string rpath;
  for (const char* b : {"/planner", "/control", "/bindings/imaging", "/bindings/robot"}) {
    rpath += std::string(" -L'") + ARBOL + b + "' -Wl,-rpath,'" + ARBOL + b + "'";
  }
  for (size_t k = 0; k < ejemplos.size(); ++k) {
    const Ejemplo& e = ejemplos[k];
    SCOPED_TRACE("example " + std::to_string(k + 1) + " (" + e.lenguaje + ")");
    const fs::path carpeta = fs::path(TEMPORAL) / ("ejemplo" + std::to_string(k + 1));
    fs::remove_all(carpeta);
    fs::create_directories(carpeta);
    fs::create_directory_symlink(fs::path(FUENTE) / "maps", carpeta / "maps");
    const bool cpp = e.lenguaje == "c++";
    std::ofstream(carpeta / (cpp ? "host.cpp" : "host.c")) << e.codigo;
    const std::string orden =
        cpp ? std::string(COMPILADOR) + " -std=c++20 " + BANDERAS + " host.cpp -I'" + FUENTE +
                  "/include' -ltrazea-trazea -ltrazea-rovimo -ltrazea-imaging -ltrazea-robot" + rpath +
                  " -o host 2>&1"
            : std::string(COMPILADOR_C) + " " + BANDERAS + " host.c -I'" + FUENTE +
                  "/include' -ltrazea-rovimo" + rpath + " -o host 2>&1";
    std::string salida;
    ASSERT_EQ(Correr(carpeta, orden, salida), 0) << orden << "\n" << salida << "\n" << e.codigo;
    ASSERT_EQ(Correr(carpeta, "./host", salida), 0) << salida;
    if (!e.dicho.empty()) {
      const std::string impreso = std::regex_replace(salida, std::regex("\\s+$"), "");
      EXPECT_EQ(std::regex_replace(impreso, std::regex("\\s+"), " "), e.dicho);
    }
  }
}

}  // namespace
