// Flat and textured drawing: positions transformed by one matrix, a colour
// constant, and optionally a texture (two samplers, the second unused here
// but kept so lookups of array elements resolve).
//! vertex basic.vso
//! vertex basic_tex.vso TEXTURED
//! pixel basic.pso
//! pixel basic_tex.pso TEXTURED
//! constant vertex float4x4 g_WorldViewProj c0
//! constant pixel float4 g_MatrialColor c0
//! sampler pixel sampler2D g_SamplerTexture[2] s0 when TEXTURED

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
#ifdef TEXTURED
layout(location = QTX_IN_TEXCOORD0) in vec2 aTexCoord;
layout(location = 0) out vec2 vTexCoord;
#endif
void main()
{
    gl_Position = vec4(aPosition, 1.0) * g_WorldViewProj;
#ifdef TEXTURED
    vTexCoord = aTexCoord;
#endif
}
#endif

#ifdef QTX_PIXEL
#ifdef TEXTURED
layout(location = 0) in vec2 vTexCoord;
#endif
void main()
{
    qtx_FragColor = g_MatrialColor;
#ifdef TEXTURED
    qtx_FragColor *= texture(g_SamplerTexture[0], vTexCoord);
#endif
}
#endif
