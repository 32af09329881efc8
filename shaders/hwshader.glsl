// The device layer's shader presets for immediate primitives. Positions go
// through g_WorldMatrix and g_ViewProjMatrix; g_MatrialColor tints.
//! vertex hwshaderpf.vso
//! vertex hwshaderrotpf.vso ROTATED
//! pixel hwshaderpf.pso
//! vertex hwshaderpfv.vso CORNER
//! pixel hwshaderpfv.pso CORNER
//! vertex hwshaderpft.vso TEXCOORD
//! pixel hwshaderpft.pso TEXCOORD
//! pixel hwshaderpftalp.pso TEXCOORD ALPHAMASK
//! vertex hwshaderpftyuv.vso TEXCOORD
//! pixel hwshaderpftyuv.pso TEXCOORD YUV
//! vertex hwshaderpftyuva.vso TEXCOORD
//! pixel hwshaderpftyuva.pso TEXCOORD YUV YUVA
//! vertex hwshadercharacter.vso CHARACTER
//! pixel hwshadercharacter.pso CHARACTER
//! vertex hwshaderpg.vso COLOUR
//! pixel hwshaderpg.pso COLOUR
//! constant vertex float4x4 g_ViewProjMatrix c0
//! constant vertex float4x4 g_WorldMatrix c4
//! constant both float4 g_MatrialColor c8
//! constant both float4 g_OutLineColor c9 when CORNER
//! constant vertex float4 g_UVPos c10 when CHARACTER
//! sampler pixel sampler2D g_Sampler0 s0 when TEXCOORD
//! sampler pixel sampler2D g_Sampler0 s0 when CHARACTER
//! sampler pixel sampler2D g_Sampler1 s1 when YUV
//! sampler pixel sampler2D g_Sampler2 s2 when YUV
//! sampler pixel sampler2D g_Sampler3 s3 when YUVA

#ifdef QTX_VERTEX
#ifdef CORNER
layout(location = QTX_IN_POSITION0) in vec4 aPosition;
layout(location = 0) out vec3 vCorner;
#else
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
#endif
#ifdef TEXCOORD
layout(location = QTX_IN_TEXCOORD0) in vec2 aTexCoord;
#endif
#if defined(TEXCOORD) || defined(CHARACTER)
layout(location = 1) out vec2 vTexCoord;
#endif
#ifdef COLOUR
layout(location = QTX_IN_COLOR0) in vec4 aColour;
layout(location = 2) out vec4 vColour;
#endif
void main()
{
    vec3 p = aPosition.xyz;
#ifdef ROTATED
    p.xy = vec2(-p.y, p.x);
#endif
    gl_Position = (vec4(p, 1.0) * g_WorldMatrix) * g_ViewProjMatrix;
#ifdef CORNER
    int corner = int(aPosition.w + 0.5);
    vCorner = vec3(corner == 0 ? 1.0 : 0.0, corner == 1 ? 1.0 : 0.0, corner == 2 ? 1.0 : 0.0);
#endif
#ifdef TEXCOORD
    vTexCoord = aTexCoord;
#endif
#ifdef CHARACTER
    vTexCoord = mix(g_UVPos.xy, g_UVPos.zw, aPosition.xy);
#endif
#ifdef COLOUR
    vColour = aColour;
#endif
}
#endif

#ifdef QTX_PIXEL
#ifdef CORNER
layout(location = 0) in vec3 vCorner;
#endif
#if defined(TEXCOORD) || defined(CHARACTER)
layout(location = 1) in vec2 vTexCoord;
#endif
#ifdef COLOUR
layout(location = 2) in vec4 vColour;
#endif
#ifdef YUV
// Limited-range BT.601 planes (the decoder's), A8 textures read as alpha.
vec3 yuvToRgb(float y, float u, float v)
{
    y = (y - 16.0 / 255.0) * (255.0 / 219.0);
    u = (u - 128.0 / 255.0) * (255.0 / 224.0);
    v = (v - 128.0 / 255.0) * (255.0 / 224.0);
    return clamp(vec3(y + 1.402 * v, y - 0.344136 * u - 0.714136 * v, y + 1.772 * u), 0.0, 1.0);
}
#endif
void main()
{
    vec4 c = g_MatrialColor;
#ifdef CORNER
    float edge = min(vCorner.x, min(vCorner.y, vCorner.z));
    if (edge < 0.02) c = g_OutLineColor;
#endif
#if defined(TEXCOORD) && !defined(YUV)
#ifdef ALPHAMASK
    c.a *= texture(g_Sampler0, vTexCoord).a;
#else
    c *= texture(g_Sampler0, vTexCoord);
#endif
#endif
#ifdef CHARACTER
    c *= texture(g_Sampler0, vTexCoord);
#endif
#ifdef YUV
    vec3 rgb = yuvToRgb(texture(g_Sampler0, vTexCoord).a, texture(g_Sampler1, vTexCoord).a,
                        texture(g_Sampler2, vTexCoord).a);
    float alpha = 1.0;
#ifdef YUVA
    alpha = texture(g_Sampler3, vTexCoord).a;
#endif
    c *= vec4(rgb, alpha);
#endif
#ifdef COLOUR
    c *= vColour;
#endif
    qtx_FragColor = c;
}
#endif
