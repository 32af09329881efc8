#pragma once
// Distances of points from lines and segments, between segments, and three
// small direction operations.
#include "system/math/Types.h"

// Squared distance of p from the infinite line through a and b (a zero-length
// line runs along (0, 1, 0) through a); never negative.
float PointLineDistanceSq(const Hw::cVec3& p, const Hw::cVec3& a, const Hw::cVec3& b);
float PointLineDistance(const Hw::cVec3& p, const Hw::cVec3& a, const Hw::cVec3& b);
// Distance of p from the segment a-b; the closest point is written when
// outClosest is not null.
float PointSegmentDistance(const Hw::cVec3& p, const Hw::cVec3& a, const Hw::cVec3& b, Hw::cVec3* outClosest);
// Distance between the segments p0-p1 and q0-q1, exact for every pair,
// including parallel segments and segments of zero length.
float SegmentSegmentDistance(const Hw::cVec3& p0, const Hw::cVec3& p1, const Hw::cVec3& q0, const Hw::cVec3& q1);
// v - 2 (v . n) n for a unit n.
void ReflectVector(Hw::cVec3* out, const Hw::cVec3& v, const Hw::cVec3& n);
// The unit vector halfway between -l and -v.
void HalfVector(Hw::cVec3* out, const Hw::cVec3& l, const Hw::cVec3& v);
// The angle between (a.x, a.y) and (b.x, b.y).
float AngleBetween2D(const Hw::cVec3& a, const Hw::cVec3& b);
