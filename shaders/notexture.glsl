// Model programs of the pass without texture: the mesh's shape only, drawn
// in the colour of pixel register 184 (the pass's draw colour). Camera and
// world registers as in model.glsl.
//
//! vertex modelshadernotexture.vso WEIGHT
//! vertex modelshadernotexturescr.vso
//! vertex modelshadernotexturescr_i.vso
//! pixel modelshadernotexture.pso
//! constant vertex float4x4 g_ViewProj c8
//! constant vertex float4x4 g_WorldViewProj c16
//! constant vertex float4x3 g_WorldArray[24] c40 when WEIGHT
//! constant pixel float4 g_PassColor c184

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
#ifdef WEIGHT
layout(location = QTX_IN_BLENDINDICES0) in uvec4 aBlendIndices;
layout(location = QTX_IN_BLENDWEIGHT0) in vec4 aBlendWeights;
#endif

void main()
{
    vec4 p = vec4(aPosition, 1.0);
#ifdef WEIGHT
    vec3 w = vec3(0.0);
    for (int i = 0; i < 4; ++i) w += aBlendWeights[i] * (p * g_WorldArray(int(min(aBlendIndices[i], 23u))));
#else
    vec3 w = (p * g_WorldViewProj).xyz;
#endif
    gl_Position = vec4(w, 1.0) * g_ViewProj;
}
#endif

#ifdef QTX_PIXEL
void main()
{
    qtx_FragColor = g_PassColor;
}
#endif
