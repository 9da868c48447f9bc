// Antialiased coverage of pixels by simple shapes, shared by the art tools.
#pragma once

// Coverage (0..1) of pixel (x, y), sampled at its centre, by the rectangle
// (x0, y0)-(x1, y1) with corners rounded by `radius`.
float RoundRectCoverage(float x, float y, float x0, float y0, float x1, float y1, float radius);
