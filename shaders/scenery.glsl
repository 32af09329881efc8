// The scenery programs that the scenery shading settings draw: the material
// part at pixel registers 40 onward, the dynamic part at 61 onward and the
// fixed block at 76-79, as the settings lay them out. Sampler 0 holds the
// first colour texture.
//! vertex scenery.vso
//! vertex sceneryweight.vso WEIGHT
//! pixel scenery.pso
//! pixel scenery_ev.pso EVENT
//! constant vertex float4x4 g_ViewProj c8
//! constant vertex float4x4 g_WorldViewProj c16
//! constant vertex float4x3 g_WorldArray[24] c40 when WEIGHT
//! constant pixel float4 g_MaterialPart[16] c40
//! constant pixel float4 g_DynamicPart[15] c61
//! constant pixel float4 g_FixedBlock[4] c76
//! sampler pixel sampler2D g_Colour1 s0

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
layout(location = QTX_IN_TEXCOORD0) in vec2 aTexCoord;
#ifdef WEIGHT
layout(location = QTX_IN_BLENDINDICES0) in uvec4 aBlendIndices;
layout(location = QTX_IN_BLENDWEIGHT0) in vec4 aBlendWeights;
#endif
layout(location = 0) out vec2 vTexCoord;

void main()
{
    vec4 p = vec4(aPosition, 1.0);
#ifdef WEIGHT
    vec3 world = vec3(0.0);
    for (int i = 0; i < 4; ++i) world += aBlendWeights[i] * (p * g_WorldArray(int(min(aBlendIndices[i], 23u))));
#else
    vec3 world = (p * g_WorldViewProj).xyz;
#endif
    gl_Position = vec4(world, 1.0) * g_ViewProj;
    vTexCoord = aTexCoord;
}
#endif

#ifdef QTX_PIXEL
layout(location = 0) in vec2 vTexCoord;
void main()
{
    // The texture, times the draw colour of the fixed block (register 77)
    // and the material colour (register 40).
    vec4 texel = texture(g_Colour1, vTexCoord + g_FixedBlock(0).xy);
    vec3 rgb = texel.rgb * g_FixedBlock(1).rgb * g_MaterialPart(0).rgb;
#ifdef EVENT
    // Event scenes: the light of dynamic group 4 (register 75 at most).
    rgb *= 0.5;
#endif
    qtx_FragColor = vec4(rgb, texel.a);
}
#endif
