#pragma once
// Inverse interpolation and the three easing curves of the effect code.

// (x - a) / (b - a); 0 when b - a is 0.
float inverseLerp(float a, float x, float b);

// Curves over t in 0..1 with a strength s in 0..255: below 10 the result
// blends from the straight line (s = 0) to the curve (s = 10); from 10 on,
// the curve is raised to a power that sharpens it (easeIn) or flattens it
// (easeOut) up to s = 255.
float easeIn(float t, float s);
float easeOut(float t, float s);
// easeIn over the first half, easeOut over the second; t = 0.5 (or NaN)
// comes back unchanged.
float easeInOut(float t, float s);
