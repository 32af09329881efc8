// The stealth (optical camouflage) and velvet model programs.
//
//! vertex vs_s1wp.vso WEIGHT
//! vertex vs_s1p.vso
//! vertex vs_vw.vso WEIGHT
//! vertex vs_v.vso
//! pixel modelshaderstealth.pso STEALTH
//! pixel modelshadervelvet.pso VELVET
//! constant vertex float4x4 g_ViewProj c8
//! constant vertex float4x4 g_WorldViewProj c16
//! constant vertex float4x3 g_WorldArray[24] c40 when WEIGHT
//! sampler pixel sampler2D Color_1_sampler s0 when STEALTH
//! sampler pixel sampler2D g_Color_1_sampler s0 when VELVET
//! constant pixel float4 g_StealthParam c40 when STEALTH
//! constant pixel float4 g_VelvetColor c40 when VELVET

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
layout(location = QTX_IN_NORMAL0) in vec3 aNormal;
layout(location = QTX_IN_TEXCOORD0) in vec2 aTexCoord;
#ifdef WEIGHT
layout(location = QTX_IN_BLENDINDICES0) in uvec4 aBlendIndices;
layout(location = QTX_IN_BLENDWEIGHT0) in vec4 aBlendWeights;
#endif
layout(location = 0) out vec2 vTexCoord;
layout(location = 1) out vec4 vClip;
layout(location = 2) out vec3 vNormal;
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
    vTexCoord = aTexCoord;
    vClip = gl_Position;
    vNormal = aNormal;
}
#endif

#ifdef QTX_PIXEL
layout(location = 0) in vec2 vTexCoord;
layout(location = 1) in vec4 vClip;
layout(location = 2) in vec3 vNormal;
void main()
{
#ifdef STEALTH
    // The scene behind, shifted by the surface normal.
    vec2 screen = vClip.xy / vClip.w * vec2(0.5, -0.5) + 0.5;
    qtx_FragColor = texture(Color_1_sampler, screen + normalize(vNormal).xy * g_StealthParam.x);
#else
    // Velvet: brighter where the surface turns away from the view.
    float rim = 1.0 - abs(normalize(vNormal).z);
    qtx_FragColor = texture(g_Color_1_sampler, vTexCoord) + g_VelvetColor * rim;
#endif
}
#endif
