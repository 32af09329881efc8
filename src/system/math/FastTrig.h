#pragma once
// Single-precision sine, cosine, arc tangent and arc sine for the animation
// hot paths (Euler conversions run a dozen of them per bone and frame).
// Polynomial kernels after a Cody-Waite reduction: within a few units in
// the last place of the libm results over the angles animation uses; sines
// and cosines of angles beyond +-8192 (and non-finite ones) go to libm.
// Four lanes at a time through SSE2, which every x86-64 processor has.
#include <emmintrin.h>

#include <cmath>

namespace fasttrig {

inline constexpr float kPi = 3.14159274f;
inline constexpr float kHalfPi = 1.57079637f;
inline constexpr float kQuarterPi = 0.785398185f;

// sin and cos of four angles.
inline void SinCos4(__m128 x, __m128* outSin, __m128* outCos)
{
    const __m128 j = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(0.636619772f))));
    const __m128i q = _mm_cvtps_epi32(j);
    // x - j pi/2 in three parts; the first two products are exact.
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(j, _mm_set1_ps(1.5703125f)));
    r = _mm_sub_ps(r, _mm_mul_ps(j, _mm_set1_ps(4.837512969970703125e-4f)));
    r = _mm_sub_ps(r, _mm_mul_ps(j, _mm_set1_ps(7.54978995489188216e-8f)));
    const __m128 z = _mm_mul_ps(r, r);
    __m128 s = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(-1.9515295891e-4f), z), _mm_set1_ps(8.3321608736e-3f));
    s = _mm_add_ps(_mm_mul_ps(s, z), _mm_set1_ps(-1.6666654611e-1f));
    s = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(s, z), r), r);
    __m128 c = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(2.443315711809948e-5f), z), _mm_set1_ps(-1.388731625493765e-3f));
    c = _mm_add_ps(_mm_mul_ps(c, z), _mm_set1_ps(4.166664568298827e-2f));
    c = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(c, z), z), _mm_mul_ps(_mm_set1_ps(0.5f), z)), _mm_set1_ps(1.0f));
    // Quadrant q: odd quadrants swap sine and cosine; the sine is negated in
    // quadrants 2 and 3, the cosine in 1 and 2.
    const __m128 swap = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(q, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
    const __m128 sinSign = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(q, _mm_set1_epi32(2)), 30));
    const __m128 cosSign =
        _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(_mm_add_epi32(q, _mm_set1_epi32(1)), _mm_set1_epi32(2)), 30));
    const __m128 sv = _mm_or_ps(_mm_and_ps(swap, c), _mm_andnot_ps(swap, s));
    const __m128 cv = _mm_or_ps(_mm_and_ps(swap, s), _mm_andnot_ps(swap, c));
    // A zero angle gives its own zero as the sine (the polynomial loses -0).
    const __m128 zero = _mm_cmpeq_ps(x, _mm_setzero_ps());
    *outSin = _mm_or_ps(_mm_and_ps(zero, x), _mm_andnot_ps(zero, _mm_xor_ps(sv, sinSign)));
    *outCos = _mm_xor_ps(cv, cosSign);
    // Far or non-finite angles (a NaN fails the comparison too).
    const __m128 near = _mm_cmple_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), _mm_set1_ps(8192.0f));
    if (_mm_movemask_ps(near) != 0xF) [[unlikely]] {
        alignas(16) float a[4], sa[4], ca[4];
        _mm_store_ps(a, x);
        _mm_store_ps(sa, *outSin);
        _mm_store_ps(ca, *outCos);
        for (int i = 0; i < 4; ++i)
            if (!(std::fabs(a[i]) <= 8192.0f)) {
                sa[i] = std::sin(a[i]);
                ca[i] = std::cos(a[i]);
            }
        *outSin = _mm_load_ps(sa);
        *outCos = _mm_load_ps(ca);
    }
}

// atan2 of four pairs, with the quadrants and signed zeros of std::atan2;
// lanes holding an infinity or a NaN go to libm.
inline __m128 Atan2_4(__m128 y, __m128 x)
{
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 ax = _mm_andnot_ps(signBit, x), ay = _mm_andnot_ps(signBit, y);
    const __m128 hi = _mm_max_ps(ax, ay), lo = _mm_min_ps(ax, ay);
    // atan(lo / hi), lo / hi in [0, 1]: above tan(pi/8) as pi/4 +
    // atan((lo - hi) / (lo + hi)); one division either way, and 0 / 0 is
    // taken as 0 / 1.
    const __m128 upper = _mm_cmpgt_ps(lo, _mm_mul_ps(_mm_set1_ps(0.414213562f), hi));
    const __m128 zero = _mm_cmpeq_ps(hi, _mm_setzero_ps());
    const __m128 num = _mm_or_ps(_mm_and_ps(upper, _mm_sub_ps(lo, hi)), _mm_andnot_ps(upper, lo));
    const __m128 den = _mm_or_ps(_mm_and_ps(upper, _mm_add_ps(lo, hi)),
                                 _mm_andnot_ps(upper, _mm_or_ps(hi, _mm_and_ps(zero, _mm_set1_ps(1.0f)))));
    const __m128 u = _mm_div_ps(num, den);
    const __m128 z = _mm_mul_ps(u, u);
    __m128 p = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(8.05374449538e-2f), z), _mm_set1_ps(1.38776856032e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(1.99777106478e-1f));
    p = _mm_sub_ps(_mm_mul_ps(p, z), _mm_set1_ps(3.33329491539e-1f));
    p = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, z), u), u);
    __m128 t = _mm_add_ps(p, _mm_and_ps(upper, _mm_set1_ps(kQuarterPi)));
    const __m128 steep = _mm_cmpgt_ps(ay, ax);
    t = _mm_or_ps(_mm_and_ps(steep, _mm_sub_ps(_mm_set1_ps(kHalfPi), t)), _mm_andnot_ps(steep, t));
    const __m128 left = _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(x), 31));
    t = _mm_or_ps(_mm_and_ps(left, _mm_sub_ps(_mm_set1_ps(kPi), t)), _mm_andnot_ps(left, t));
    t = _mm_or_ps(t, _mm_and_ps(signBit, y));  // t >= 0: copysign(t, y)
    const __m128 finite = _mm_and_ps(_mm_cmple_ps(hi, _mm_set1_ps(3.4028235e38f)), _mm_cmpord_ps(x, y));
    if (_mm_movemask_ps(finite) != 0xF) [[unlikely]] {
        alignas(16) float ya[4], xa[4], ta[4];
        _mm_store_ps(ya, y);
        _mm_store_ps(xa, x);
        _mm_store_ps(ta, t);
        for (int i = 0; i < 4; ++i)
            if (!(std::fabs(xa[i]) <= 3.4028235e38f && std::fabs(ya[i]) <= 3.4028235e38f)) ta[i] = std::atan2(ya[i], xa[i]);
        t = _mm_load_ps(ta);
    }
    return t;
}

inline float Atan2(float y, float x)
{
    return _mm_cvtss_f32(Atan2_4(_mm_set_ss(y), _mm_set_ss(x)));
}

// Arc sines of four values as SafeAsin takes them (+-pi/2 at and beyond
// +-1, NaN stays NaN): atan2(v, sqrt((1 - v)(1 + v))).
inline __m128 SafeAsin4(__m128 v)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 c = _mm_max_ps(_mm_set1_ps(-1.0f), _mm_min_ps(one, v));  // keeps a NaN
    return Atan2_4(c, _mm_sqrt_ps(_mm_mul_ps(_mm_sub_ps(one, c), _mm_add_ps(one, c))));
}

// WrapAngle of four angles, with the same results: the step of one turn
// rounded once to single precision; lanes further out take WrapAngle's own
// path through `far`.
template <class Far>
inline __m128 WrapAngle4(__m128 a, Far far)
{
    const __m128 pi = _mm_set1_ps(kPi), twoPi = _mm_set1_ps(6.2831854820251465f);
    const __m128 up = _mm_cmplt_ps(a, _mm_set1_ps(-kPi)), down = _mm_cmpgt_ps(a, pi);
    // One subtraction (of +0 when in range, which keeps a zero's sign).
    const __m128 step = _mm_or_ps(_mm_and_ps(down, twoPi), _mm_and_ps(up, _mm_set1_ps(-6.2831854820251465f)));
    const __m128 f = _mm_sub_ps(a, step);
    const __m128 out = _mm_cmpgt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), f), pi);
    if (_mm_movemask_ps(out)) [[unlikely]] {
        alignas(16) float v[4], r[4];
        _mm_store_ps(v, a);
        _mm_store_ps(r, f);
        for (int i = 0; i < 4; ++i)
            if (std::fabs(r[i]) > kPi) r[i] = far(v[i]);
        return _mm_load_ps(r);
    }
    return f;
}

// Arc cosine of v in [0, 1], without branches: above one half as
// 2 asin(sqrt((1 - v) / 2)), else pi/2 - asin(v), both through one
// arc-sine polynomial on [0, 1/2].
inline float AcosUnit(float v)
{
    const __m128 vv = _mm_set_ss(v);
    const __m128 upper = _mm_cmpgt_ss(vv, _mm_set_ss(0.5f));
    const __m128 h = _mm_sqrt_ss(_mm_mul_ss(_mm_set_ss(0.5f), _mm_sub_ss(_mm_set_ss(1.0f), vv)));
    const __m128 x = _mm_or_ps(_mm_and_ps(upper, h), _mm_andnot_ps(upper, vv));
    const __m128 z = _mm_mul_ss(x, x);
    __m128 p = _mm_add_ss(_mm_mul_ss(_mm_set_ss(4.2163199048e-2f), z), _mm_set_ss(2.4181311049e-2f));
    p = _mm_add_ss(_mm_mul_ss(p, z), _mm_set_ss(4.5470025998e-2f));
    p = _mm_add_ss(_mm_mul_ss(p, z), _mm_set_ss(7.4953002686e-2f));
    p = _mm_add_ss(_mm_mul_ss(p, z), _mm_set_ss(1.6666752422e-1f));
    p = _mm_add_ss(_mm_mul_ss(_mm_mul_ss(p, z), x), x);
    const __m128 r = _mm_or_ps(_mm_and_ps(upper, _mm_add_ss(p, p)),
                               _mm_andnot_ps(upper, _mm_sub_ss(_mm_set_ss(kHalfPi), p)));
    return _mm_cvtss_f32(r);
}

// Arc cosine clamped as SafeAcos: pi at and below -1, 0 at and above 1.
inline float SafeAcos(float v)
{
    if (v <= -1.0f) return kPi;
    if (v >= 1.0f) return 0.0f;
    return v < 0.0f ? kPi - AcosUnit(-v) : AcosUnit(v);
}

}  // namespace fasttrig
