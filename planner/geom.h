// Boundary scan behind Velmor::Geom, shared with the two-phase builder, which has it write its
// nodes after the start and the goal instead of from row 1.
#pragma once

#include <cstdint>

#include "planner/interno.h"

namespace trazea {

// Scans `mapa` on the grid of step `paso` (vertical lines five steps apart, then horizontal
// lines) and appends a node, set back by paso + rad on the free side, wherever the scan crosses
// an obstacle boundary. Nodes go into rows fila, fila + 1, ... of Vg; Vgcont starts at `fila` and
// always names the next free row, so a fault leaves it at the row that failed. Fault 5 before
// any node is written when the canvas holds no picture, when paso is not a positive finite
// number or so small that the scan would visit more than 16 grid points per pixel of the canvas,
// and when ample or alt is negative or not a number. Yields (Ceder on obj) every 4096 points.
void EscanearBordes(const Velmor& obj, Lienzo& mapa, Matriu& Vg, int32_t& Vgcont, int32_t fila, double ample,
                    double alt, double rad, double paso);

}  // namespace trazea
