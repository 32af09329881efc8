// Model programs outside the G-buffer materials: the lit pass of rigid and
// skinned meshes, their velocity, depth and event passes, the instanced
// rigid form and the skinned form with sky scattering; and the scenery
// programs that the scenery shading settings draw, which read the material
// part at pixel registers 40 onward, the dynamic part at 61 onward and the
// fixed block at 76-79, with the first colour texture on sampler 0.
//
// The camera comes in registers 0-15 (view, projection, view-projection,
// second projection); a rigid mesh's world matrix in vertex register 16; a
// skinned mesh's bones as 4x3 matrices (three registers each) from vertex
// register 40 (24 bones, up to register 111). Blend indices are integers.
//
//! vertex modelshaderfixed.vso
//! vertex modelshaderfixed_i.vso
//! vertex modelshaderweight.vso WEIGHT
//! vertex modelshaderweight2.vso WEIGHT SCATTER
//! vertex modelshadervelocityfixed.vso VELOCITY
//! vertex modelshadervelocityweight.vso WEIGHT VELOCITY
//! vertex modelshaderfixeddepth.vso DEPTH
//! vertex modelshaderweightdepth.vso WEIGHT DEPTH
//! vertex modelshaderzmapscrnki.vso EVENT
//! vertex modelshaderzmapscrnki_i.vso EVENT
//! vertex modelshaderzmapnki.vso WEIGHT EVENT
//! pixel modelshaderfixed.pso LIT
//! pixel modelshaderweight2.pso LIT SCATTER
//! pixel modelshadervelocityweight.pso VELOCITY
//! pixel modelshaderfixeddepth.pso DEPTH
//! pixel modelshaderweightdepth.pso DEPTH
//! pixel gbufferev_xxxxx.pso EVENT
//! vertex scenery.vso
//! vertex sceneryweight.vso WEIGHT
//! pixel scenery.pso SCENERY
//! pixel scenery_ev.pso SCENERY SCENERY_EVENT
//! constant vertex float4x4 g_ViewProj c8
//! constant vertex float4x4 g_WorldViewProj c16
//! constant vertex float4x3 g_WorldArray[24] c40 when WEIGHT
//! constant vertex float4 g_ScatterParam c184 when SCATTER
//! constant pixel float4 g_MatrialColor c16 when LIT
//! constant pixel float4 g_ScatterColor c185 when SCATTER
//! sampler pixel sampler2D g_Sampler0 s0 when LIT
//! sampler pixel sampler2D g_Sampler0 s0 when VELOCITY
//! sampler pixel sampler2D g_Sampler1 s1 when VELOCITY
//! sampler pixel sampler2D g_Sampler0 s0 when EVENT
//! constant pixel float4 g_MaterialPart[16] c40 when SCENERY
//! constant pixel float4 g_DynamicPart[15] c61 when SCENERY
//! constant pixel float4 g_FixedBlock[4] c76 when SCENERY
//! sampler pixel sampler2D g_Colour1 s0 when SCENERY

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
layout(location = QTX_IN_TEXCOORD0) in vec2 aTexCoord;
#ifdef WEIGHT
layout(location = QTX_IN_BLENDINDICES0) in uvec4 aBlendIndices;
layout(location = QTX_IN_BLENDWEIGHT0) in vec4 aBlendWeights;
#endif
layout(location = 0) out vec2 vTexCoord;
layout(location = 1) out vec4 vClip;
layout(location = 2) out float vScatter;

vec3 worldPosition()
{
    vec4 p = vec4(aPosition, 1.0);
#ifdef WEIGHT
    vec3 w = vec3(0.0);
    for (int i = 0; i < 4; ++i) w += aBlendWeights[i] * (p * g_WorldArray(int(min(aBlendIndices[i], 23u))));
    return w;
#else
    return (p * g_WorldViewProj).xyz;
#endif
}

void main()
{
    vec3 world = worldPosition();
    gl_Position = vec4(world, 1.0) * g_ViewProj;
    vTexCoord = aTexCoord;
    vClip = gl_Position;
    vScatter = 0.0;
#ifdef SCATTER
    // Scattering grows with the distance travelled in the view: x the rate,
    // y the offset, z the most it reaches.
    vScatter = clamp(gl_Position.w * g_ScatterParam.x + g_ScatterParam.y, 0.0, g_ScatterParam.z);
#endif
}
#endif

#ifdef QTX_PIXEL
layout(location = 0) in vec2 vTexCoord;
layout(location = 1) in vec4 vClip;
layout(location = 2) in float vScatter;
void main()
{
#if defined(LIT)
    qtx_FragColor = g_MatrialColor * texture(g_Sampler0, vTexCoord);
#ifdef SCATTER
    qtx_FragColor.rgb = mix(qtx_FragColor.rgb, g_ScatterColor.rgb, vScatter);
#endif
#elif defined(VELOCITY)
    // Meshes drawn with this pass hold still: no motion, the texture's
    // alpha kept for the alpha test.
    qtx_FragColor = vec4(0.5, 0.5, 0.0, texture(g_Sampler0, vTexCoord).a);
#elif defined(DEPTH)
    float depth = vClip.z / vClip.w;
    qtx_FragColor = vec4(depth, depth, depth, 1.0);
#elif defined(EVENT)
    qtx_FragColor = texture(g_Sampler0, vTexCoord);
#elif defined(SCENERY)
    // The texture (moved by the offsets of register 76), times the draw
    // colour (register 77) and the material colour (register 40).
    vec4 texel = texture(g_Colour1, vTexCoord + g_FixedBlock(0).xy);
    vec3 rgb = texel.rgb * g_FixedBlock(1).rgb * g_MaterialPart(0).rgb;
#ifdef SCENERY_EVENT
    rgb *= 0.5;  // event scenes: darker
#endif
    qtx_FragColor = vec4(rgb, texel.a);
#endif
}
#endif
