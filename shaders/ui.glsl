// The font and UI programs: a quad in clip space through g_WorldMatrix,
// texture coordinates shifted by g_UVOffset (or g_addPos for fonts), a
// texture (g_Sampler0) shaped by the validity rates, the channel selector
// g_param and the colour. The blend variants mix a third texture in; the
// Gaussian program sums eight mirrored taps. Half-pixel values are taken as
// given (GL pixel centres need no shift). Each program declares exactly the
// names its shader class looks up.
//! vertex fontshader.vso FONT COLOR HALFPIXEL ADDPOS PARAM ZSORT S0 S1
//! pixel fontshader.pso FONT COLOR HALFPIXEL ADDPOS PARAM ZSORT S0 S1
//! vertex fontoverlayshader.vso FONT COLOR HALFPIXEL ADDPOS PARAM S0 S1 S2 BLEND=1
//! pixel fontoverlayshader.pso FONT COLOR HALFPIXEL ADDPOS PARAM S0 S1 S2 BLEND=1
//! vertex fontdodgeshader.vso FONT COLOR HALFPIXEL ADDPOS PARAM S0 S1 S2 BLEND=2
//! pixel fontdodgeshader.pso FONT COLOR HALFPIXEL ADDPOS PARAM S0 S1 S2 BLEND=2
//! vertex fontscreenshader.vso FONT COLOR HALFPIXEL ADDPOS PARAM S0 S1 S2 BLEND=3
//! pixel fontscreenshader.pso FONT COLOR HALFPIXEL ADDPOS PARAM S0 S1 S2 BLEND=3
//! vertex fontcustomobjshader.vso FONT COLOR HALFPIXEL ADDPOS PARAM ZSORT RED GRID S0 S1 S2
//! pixel fontcustomobjshader.pso FONT COLOR HALFPIXEL ADDPOS PARAM ZSORT RED GRID S0 S1 S2
//! vertex fontcustomobjlightshader.vso FONT COLOR HALFPIXEL ADDPOS PARAM ZSORT RED S0 S1
//! pixel fontcustomobjlightshader.pso FONT COLOR HALFPIXEL ADDPOS PARAM ZSORT RED S0 S1
//! vertex uibaseshader.vso COLOR UV HALFPIXEL VALID PARAM ZSORT S0 S1
//! pixel uibaseshader.pso COLOR UV HALFPIXEL VALID PARAM ZSORT S0 S1
//! vertex uioverlayshader.vso COLOR UV HALFPIXEL VALID PARAM S0 S1 S2 BLEND=1
//! pixel uioverlayshader.pso COLOR UV HALFPIXEL VALID PARAM S0 S1 S2 BLEND=1
//! vertex uidodgeshader.vso COLOR UV HALFPIXEL VALID PARAM S0 S1 S2 BLEND=2
//! pixel uidodgeshader.pso COLOR UV HALFPIXEL VALID PARAM S0 S1 S2 BLEND=2
//! vertex uiscreenshader.vso COLOR UV HALFPIXEL VALID PARAM S0 S1 S2 BLEND=3
//! pixel uiscreenshader.pso COLOR UV HALFPIXEL VALID PARAM S0 S1 S2 BLEND=3
//! vertex uiblackalphashader.vso COLOR UV HALFPIXEL VALID ZSORT S0 S1 BLACKALPHA
//! pixel uiblackalphashader.pso COLOR UV HALFPIXEL VALID ZSORT S0 S1 BLACKALPHA
//! vertex uigaussshader.vso COLOR GAUSS S0
//! pixel uigaussshader.pso COLOR GAUSS S0
//! vertex uipunchthrough.vso PUNCH
//! pixel uipunchthrough.pso PUNCH
//! vertex uicolorslideshader.vso COLOR HALFPIXEL VALID RED SLIDE S0 S1
//! pixel uicolorslideshader.pso COLOR HALFPIXEL VALID RED SLIDE S0 S1
//! vertex uicustomobjshader.vso COLOR UV HALFPIXEL VALID PARAM ZSORT RED GRID S0 S1 S2
//! pixel uicustomobjshader.pso COLOR UV HALFPIXEL VALID PARAM ZSORT RED GRID S0 S1 S2
//! vertex uicustomobjblackalphashader.vso COLOR UV HALFPIXEL VALID PARAM ZSORT RED GRID S0 S1 S2 BLACKALPHA
//! pixel uicustomobjblackalphashader.pso COLOR UV HALFPIXEL VALID PARAM ZSORT RED GRID S0 S1 S2 BLACKALPHA
//! vertex uicustomobjlightshader.vso COLOR UV HALFPIXEL VALID PARAM ZSORT RED S0 S1
//! pixel uicustomobjlightshader.pso COLOR UV HALFPIXEL VALID PARAM ZSORT RED S0 S1
//! vertex uicustomobjlightblackalphashader.vso COLOR UV HALFPIXEL VALID PARAM ZSORT RED S0 S1 BLACKALPHA
//! pixel uicustomobjlightblackalphashader.pso COLOR UV HALFPIXEL VALID PARAM ZSORT RED S0 S1 BLACKALPHA
//! vertex uicustomobjmodelradioshader.vso COLOR UV HALFPIXEL ZSORT RED RADIO S0 S1 S2
//! pixel uicustomobjmodelradioshader.pso COLOR UV HALFPIXEL ZSORT RED RADIO S0 S1 S2
//! constant vertex float4x4 g_WorldMatrix c0
//! constant vertex float2 g_HalfPixel c4 when HALFPIXEL
//! constant vertex float2 g_halfPixel c4 when PUNCH
//! constant vertex float2 g_addPos c5 when ADDPOS
//! constant vertex float2 g_UVOffset c6 when UV
//! constant vertex float g_ZSortOffset c7 when ZSORT
//! constant vertex float g_Grid3DOffset c8 when GRID
//! constant vertex float2 g_GridScale c9 when GRID
//! constant pixel float4 g_Color c0 when COLOR
//! constant pixel float4 g_color c0 when PUNCH
//! constant pixel float4 g_param c1 when PARAM
//! constant pixel float4 g_TexValidRate c2 when VALID
//! constant pixel float4 g_ColorAddRate c3 when VALID
//! constant pixel float2 g_RedOffset c4 when RED
//! constant pixel float2 g_GreenOffset c5 when SLIDE
//! constant pixel float2 g_BlueOffset c6 when SLIDE
//! constant pixel float2 g_LineRate c7 when RADIO
//! constant pixel float2 g_OverlayPower c8 when RADIO
//! constant pixel float2 g_Threshold c9 when PUNCH
//! constant pixel float2 g_TotalOffset c10 when GAUSS
//! constant pixel float2 g_TexelOffsets0 c11 when GAUSS
//! constant pixel float2 g_TexelOffsets1 c12 when GAUSS
//! constant pixel float2 g_TexelOffsets2 c13 when GAUSS
//! constant pixel float2 g_TexelOffsets3 c14 when GAUSS
//! constant pixel float2 g_TexelOffsets4 c15 when GAUSS
//! constant pixel float2 g_TexelOffsets5 c16 when GAUSS
//! constant pixel float2 g_TexelOffsets6 c17 when GAUSS
//! constant pixel float2 g_TexelOffsets7 c18 when GAUSS
//! constant pixel float g_TexelWeights0 c19 when GAUSS
//! constant pixel float g_TexelWeights1 c20 when GAUSS
//! constant pixel float g_TexelWeights2 c21 when GAUSS
//! constant pixel float g_TexelWeights3 c22 when GAUSS
//! constant pixel float g_TexelWeights4 c23 when GAUSS
//! constant pixel float g_TexelWeights5 c24 when GAUSS
//! constant pixel float g_TexelWeights6 c25 when GAUSS
//! constant pixel float g_TexelWeights7 c26 when GAUSS
//! sampler pixel sampler2D g_Sampler0 s0 when S0
//! sampler pixel sampler2D g_Sampler1 s1 when S1
//! sampler pixel sampler2D g_Sampler2 s2 when S2
//! sampler pixel sampler2D g_sampler0 s0 when PUNCH
//! sampler pixel sampler2D g_sampler1 s1 when PUNCH

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
layout(location = QTX_IN_TEXCOORD0) in vec2 aTexCoord;
layout(location = 0) out vec2 vTexCoord;
void main()
{
    vec4 p = vec4(aPosition, 1.0) * g_WorldMatrix;
#ifdef ZSORT
    // Sorted layers are pushed a little towards the viewer.
    p.z -= g_ZSortOffset * 0.0001 * p.w;
#endif
    gl_Position = p;
    vec2 uv = aTexCoord;
#ifdef UV
    uv += g_UVOffset;
#endif
#ifdef ADDPOS
    uv += g_addPos;
#endif
    vTexCoord = uv;
}
#endif

#ifdef QTX_PIXEL
layout(location = 0) in vec2 vTexCoord;

#if BLEND == 1
vec3 blend(vec3 a, vec3 b) { return mix(2.0 * a * b, 1.0 - 2.0 * (1.0 - a) * (1.0 - b), step(0.5, a)); }
#elif BLEND == 2
vec3 blend(vec3 a, vec3 b) { return min(a / max(1.0 - b, vec3(1.0 / 255.0)), 1.0); }
#elif BLEND == 3
vec3 blend(vec3 a, vec3 b) { return 1.0 - (1.0 - a) * (1.0 - b); }
#endif

void main()
{
#if defined(GAUSS)
#define QTX_TAP(i, j) (g_TexelWeights##i * (texture(g_Sampler0, vTexCoord + g_TexelOffsets##i) + \
                      texture(g_Sampler0, vTexCoord + g_TotalOffset + g_TexelOffsets##j)))
    vec4 sum = QTX_TAP(0, 7) + QTX_TAP(1, 6) + QTX_TAP(2, 5) + QTX_TAP(3, 4) + QTX_TAP(4, 3) + QTX_TAP(5, 2) +
               QTX_TAP(6, 1) + QTX_TAP(7, 0);
    qtx_FragColor = sum * g_Color;
#elif defined(PUNCH)
    // Cut out where the mask lies between the two thresholds.
    vec4 c = texture(g_sampler0, vTexCoord);
    float m = texture(g_sampler1, vTexCoord).r;
    if (m < g_Threshold.x || m > g_Threshold.y) discard;
    qtx_FragColor = c * g_color;
#else
    vec4 t = texture(g_Sampler0, vTexCoord);
#ifdef SLIDE
    t.r = texture(g_Sampler0, vTexCoord + g_RedOffset).r;
    t.g = texture(g_Sampler0, vTexCoord + g_GreenOffset).g;
    t.b = texture(g_Sampler0, vTexCoord + g_BlueOffset).b;
#elif defined(RED)
    t.r = texture(g_Sampler0, vTexCoord + g_RedOffset).r;
#endif
#ifdef VALID
    t = t * g_TexValidRate + g_ColorAddRate;
#endif
#if defined(FONT)
    // Three glyph sets share the texture, one per colour channel.
    t = vec4(1.0, 1.0, 1.0, dot(t.rgb, g_param.xyz));
#elif defined(PARAM)
    // The alpha comes from the texture's alpha or one of its colours.
    t.a = dot(g_param, vec4(t.a, t.r, t.g, t.b));
#endif
#ifdef BLACKALPHA
    // Black counts as transparent.
    t.a *= max(t.r, max(t.g, t.b));
#endif
    vec4 c = t * g_Color;
#ifdef BLEND
    c.rgb = blend(c.rgb, texture(g_Sampler2, vTexCoord).rgb);
#endif
#ifdef RADIO
    // Scan lines and an overlay of the third texture.
    float line = fract(gl_FragCoord.y * g_LineRate.x);
    c.rgb *= mix(1.0, g_LineRate.y, step(0.5, line));
    c.rgb = mix(c.rgb, texture(g_Sampler2, vTexCoord).rgb, clamp(g_OverlayPower.x, 0.0, 1.0));
#endif
    qtx_FragColor = c;
#endif
}
#endif
