// The screen-filter programs: the four screen-shot compositions, edge
// detection (its strength from pixel register 184, written by the filter
// draw), the painterly filters (Kuwahara at four radii, oil paint,
// watercolour) over the blur vertex program, and the spot shadow. Screen
// quads arrive in clip space with their texture coordinates; GL pixel
// centres need no half-pixel shift. Each program pair declares exactly the
// names its shader class looks up.
//! vertex filterscrshot.vso SCREEN
//! pixel filterscrshot.pso SHOT1
//! vertex filterscrshot2.vso SCREEN
//! pixel filterscrshot2.pso SHOT2
//! vertex filterscrshot3.vso SCREEN
//! pixel filterscrshot3.pso SHOT3
//! vertex filterscrshot4.vso SCREEN
//! pixel filterscrshot4.pso SHOT4
//! vertex modelshaderblur.vso SCREEN
//! pixel modelshaderblur.pso BLUR
//! pixel filtershaderedgedetection.pso EDGE
//! pixel filtershaderkuwahara.pso KUWAHARA RADIUS=1
//! pixel filtershaderkuwahara_x2.pso KUWAHARA RADIUS=2
//! pixel filtershaderkuwahara_x3.pso KUWAHARA RADIUS=3
//! pixel filtershaderkuwahara_x4.pso KUWAHARA RADIUS=4
//! pixel filtershaderoilpaint.pso OILPAINT
//! pixel filtershaderwatercolor.pso WATERCOLOR
//! vertex filtershaderspotshadow.vso SCREEN
//! pixel filtershaderspotshadow.pso SPOT
//! sampler pixel sampler2D g_Sampler0 s0 when SHOT1
//! sampler pixel sampler2D g_Sampler1 s1 when SHOT1
//! sampler pixel sampler2D g_Sampler0 s0 when SHOT2
//! constant pixel float g_add_alpha c0 when SHOT2
//! constant pixel float g_color_saido c1 when SHOT2
//! constant pixel float g_tone_st c2 when SHOT2
//! constant pixel float g_tone_ed c3 when SHOT2
//! sampler pixel sampler2D g_Sampler0 s0 when SHOT3
//! sampler pixel sampler2D g_Sampler1 s1 when SHOT3
//! sampler pixel sampler2D g_Sampler2 s2 when SHOT3
//! sampler pixel sampler2D g_Sampler3 s3 when SHOT3
//! constant pixel float4 g_MatrialColor c0 when SHOT3
//! constant pixel float g_constant_range c1 when SHOT3
//! constant pixel float g_eff_range c2 when SHOT3
//! constant pixel float g_dv_range c3 when SHOT3
//! sampler pixel sampler2D g_Sampler0 s0 when SHOT4
//! constant pixel float g_add_alpha c0 when SHOT4
//! sampler pixel sampler2D g_Sampler0 s0 when BLUR
//! sampler pixel sampler2D g_Sampler1 s1 when BLUR
//! sampler pixel sampler2D g_Sampler0 s0 when EDGE
//! sampler pixel sampler2D g_Sampler0 s0 when KUWAHARA
//! sampler pixel sampler2D g_SceneSampler s0 when OILPAINT
//! sampler pixel sampler2D g_SceneSampler s0 when WATERCOLOR
//! sampler pixel sampler2D g_Z_sampler s0 when SPOT

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
layout(location = QTX_IN_TEXCOORD0) in vec2 aTexCoord;
layout(location = 0) out vec2 vTexCoord;
void main()
{
    gl_Position = vec4(aPosition, 1.0);
    vTexCoord = aTexCoord;
}
#endif

#ifdef QTX_PIXEL
layout(location = 0) in vec2 vTexCoord;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

#if defined(KUWAHARA)
// Mean of the quadrant (sx, sy) with the least variance wins.
void quadrant(ivec2 at, ivec2 dir, inout vec3 best, inout float bestVariance)
{
    vec3 sum = vec3(0.0), sum2 = vec3(0.0);
    float n = 0.0;
    for (int y = 0; y <= RADIUS; ++y)
        for (int x = 0; x <= RADIUS; ++x) {
            vec3 c = texelFetch(g_Sampler0, clamp(at + dir * ivec2(x, y), ivec2(0), textureSize(g_Sampler0, 0) - 1), 0).rgb;
            sum += c;
            sum2 += c * c;
            n += 1.0;
        }
    vec3 mean = sum / n;
    vec3 v = sum2 / n - mean * mean;
    float variance = v.r + v.g + v.b;
    if (variance < bestVariance) {
        bestVariance = variance;
        best = mean;
    }
}
#endif

void main()
{
#if defined(SHOT1)
    vec4 a = texture(g_Sampler0, vTexCoord), b = texture(g_Sampler1, vTexCoord);
    qtx_FragColor = vec4(mix(a.rgb, b.rgb, b.a), 1.0);
#elif defined(SHOT2)
    vec4 c = texture(g_Sampler0, vTexCoord);
    float l = luma(c.rgb);
    vec3 grey = vec3(smoothstep(g_tone_st, g_tone_ed, l));
    qtx_FragColor = vec4(mix(grey, c.rgb, g_color_saido), clamp(c.a + g_add_alpha, 0.0, 1.0));
#elif defined(SHOT3)
    vec4 base = texture(g_Sampler0, vTexCoord);
    vec4 effect = texture(g_Sampler1, vTexCoord);
    float mask = texture(g_Sampler2, vTexCoord).r;
    float depth = texture(g_Sampler3, vTexCoord).r;
    float k = clamp(g_constant_range + g_eff_range * mask + g_dv_range * depth, 0.0, 1.0);
    qtx_FragColor = vec4(mix(base.rgb, effect.rgb * g_MatrialColor.rgb, k), base.a * g_MatrialColor.a);
#elif defined(SHOT4)
    vec4 c = texture(g_Sampler0, vTexCoord);
    qtx_FragColor = vec4(c.rgb, clamp(c.a + g_add_alpha, 0.0, 1.0));
#elif defined(BLUR)
    qtx_FragColor = texture(g_Sampler0, vTexCoord) * texture(g_Sampler1, vTexCoord).a;
#elif defined(EDGE)
    // Sobel on the luminance; x scales the edge, y is the threshold.
    vec4 param = qtx_C[184];
    ivec2 at = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(g_Sampler0, 0) - 1;
    float s[9];
    for (int i = 0; i < 9; ++i)
        s[i] = luma(texelFetch(g_Sampler0, clamp(at + ivec2(i % 3 - 1, i / 3 - 1), ivec2(0), last), 0).rgb);
    float gx = s[2] + 2.0 * s[5] + s[8] - s[0] - 2.0 * s[3] - s[6];
    float gy = s[6] + 2.0 * s[7] + s[8] - s[0] - 2.0 * s[1] - s[2];
    float edge = step(param.y, length(vec2(gx, gy)) * param.x);
    qtx_FragColor = vec4(texture(g_Sampler0, vTexCoord).rgb * (1.0 - edge), 1.0);
#elif defined(KUWAHARA)
    ivec2 at = ivec2(gl_FragCoord.xy);
    vec3 best = vec3(0.0);
    float bestVariance = 1e30;
    quadrant(at, ivec2(-1, -1), best, bestVariance);
    quadrant(at, ivec2(1, -1), best, bestVariance);
    quadrant(at, ivec2(-1, 1), best, bestVariance);
    quadrant(at, ivec2(1, 1), best, bestVariance);
    qtx_FragColor = vec4(best, 1.0);
#elif defined(OILPAINT)
    // The most frequent of eight intensity levels around the pixel.
    ivec2 at = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(g_SceneSampler, 0) - 1;
    vec3 sums[8];
    float counts[8];
    for (int i = 0; i < 8; ++i) {
        sums[i] = vec3(0.0);
        counts[i] = 0.0;
    }
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) {
            vec3 c = texelFetch(g_SceneSampler, clamp(at + ivec2(x, y), ivec2(0), last), 0).rgb;
            int level = min(int(luma(c) * 8.0), 7);
            sums[level] += c;
            counts[level] += 1.0;
        }
    int best = 0;
    for (int i = 1; i < 8; ++i)
        if (counts[i] > counts[best]) best = i;
    qtx_FragColor = vec4(sums[best] / max(counts[best], 1.0), 1.0);
#elif defined(WATERCOLOR)
    // Flattened colours with darkened edges.
    vec3 c = texture(g_SceneSampler, vTexCoord).rgb;
    vec3 levels = floor(c * 6.0 + 0.5) / 6.0;
    float edge = length(dFdx(c)) + length(dFdy(c));
    qtx_FragColor = vec4(levels * (1.0 - clamp(edge * 2.0, 0.0, 0.5)), 1.0);
#elif defined(SPOT)
    float z = texture(g_Z_sampler, vTexCoord).r;
    qtx_FragColor = vec4(z, z, z, 1.0);
#endif
}
#endif
