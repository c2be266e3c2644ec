// The map view's redraw, ActualizarVista, against a plain copy of the same bytes.
//
// Mode 0 composes the view: MapaBase copied into MapaTrabajo, the robot and head (some twenty
// lines), the 100 echo circles, MapaTrabajo copied into MapaVisible. Its cost is mostly the two
// whole-buffer copies, so each case also times std::memcpy of the same bytes (two buffers of
// width × height × 3) in this run. Mode 1 also redraws every object of the map, unfilled, after
// clearing the work buffer: shown on the cluttered hall.
//
// Counters: redraws/s (items_per_second), bytes_per_second of the two copies, and ratio = the
// redraw's bytes per second over memcpy's (goal: at least 0.5 for mode 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <imaging/imaging.h>
#include <robot/robot.h>
#include <rovimo/rovimo.h>

namespace {

// 100 distinct echoes around the robot, so that the circles spread over the map.
void EcosAlrededor() {
  BufferSonar* b = sr_buf;
  for (int i = 0; i < 100; ++i) {
    std::atomic_ref<float>(b->x[i]).store(static_cast<float>(300 + 17 * i));
    std::atomic_ref<float>(b->y[i]).store(static_cast<float>(-800 + 16 * i));
    std::atomic_ref<int32_t>(b->valido[i]).store(1);
  }
  std::atomic_ref<int32_t>(b->cuenta).store(100);
}

// Seconds for `veces` copies of two buffers of `bytes` each.
double SegundosCopia(size_t bytes, int64_t veces) {
  std::vector<uint8_t> a(bytes, 255), b(bytes), c(bytes);
  const auto t0 = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < veces; ++i) {
    std::memcpy(b.data(), a.data(), bytes);
    std::memcpy(c.data(), b.data(), bytes);
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Medir(benchmark::State& state, int ancho, int alto, int modo) {
  const double escala = ancho > 1000 ? 10.0 : 40.0;
  const std::string dir = std::string(RUTA_MAPAS) + "/nave/";
  int32_t display = 0, buffer = 0;
  double x = 0, y = 0, rumbo = 0;
  if (modo == 1) {
    AbrirMapaMIL(nullptr, (dir + "nave.txt").c_str(), dir.c_str(), &alto, &ancho, escala, &x, &y, &rumbo,
                 M_DEFAULT, &display, &buffer);
    x = 10000;
    y = 7500;
  } else {
    NuevoMapaMIL(nullptr, alto, ancho, escala, M_DEFAULT, &display, &buffer);
    x = ancho * escala / 2;
    y = alto * escala / 2;
  }
  PosicionarRobotVirtual(x, y, 30, 45, 0);
  EcosAlrededor();
  ActualizarVista(x, y, 30, 45, modo);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) ActualizarVista(x, y, 30, 45, modo);
  const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const size_t bytes = static_cast<size_t>(ancho) * static_cast<size_t>(alto) * 3;
  const double copia = SegundosCopia(bytes, static_cast<int64_t>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * bytes));
  state.counters["ratio"] = copia / segundos;
  CerrarMapaMIL(display);
}

void BM_ActualizarVista(benchmark::State& state) {
  Medir(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
        static_cast<int>(state.range(2)));
}

}  // namespace

BENCHMARK(BM_ActualizarVista)
    ->ArgNames({"w", "h", "mode"})
    ->Args({640, 480, 0})
    ->Args({2000, 2000, 0})
    ->Args({500, 375, 1})
    ->Args({2000, 2000, 1})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
