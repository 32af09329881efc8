// The G-buffer material programs: the vertex family gbuffer_ABCxE (B 'b':
// skinned), the pixel families gbuffer_AxCDE and gbufferacc_AxCDE and the
// special materials. Every pixel program declares the full material set of
// samplers and constants (registers 40-49, inside the material block that
// the shading settings write) so that every material class binds on it.
// Outputs, see README.md: target 0 colour (rgb) and occlusion (a), target
// 1 the normal biased into 0..1 (rgb) and the specular mask (a), target 2
// the parameters: specular power, ambient rate, cube rate, emission.
//
//! vertex gbuffer_xxxxx.vso 
//! vertex gbuffer_xbxxx.vso WEIGHT
//! vertex gbuffer_xxcxx.vso 
//! vertex gbuffer_xbcxx.vso WEIGHT
//! vertex gbuffer_sxxxx.vso 
//! vertex gbuffer_sbxxx.vso WEIGHT
//! vertex gbuffer_sxcxx.vso 
//! vertex gbuffer_sbcxx.vso WEIGHT
//! vertex gbuffer_xxxxb.vso 
//! vertex gbuffer_xbxxb.vso WEIGHT
//! vertex gbuffer_xxcxb.vso 
//! vertex gbuffer_xbcxb.vso WEIGHT
//! vertex gbuffer_sxxxb.vso 
//! vertex gbuffer_sbxxb.vso WEIGHT
//! vertex gbuffer_sxcxb.vso 
//! vertex gbuffer_sbcxb.vso WEIGHT
//! vertex gbuffer_xxxxx_i.vso 
//! vertex gbuffereye_xbxxx.vso WEIGHT
//! vertex gbufferdv_sxxxx.vso 
//! vertex gbufferdv2_sxxxx.vso 
//! vertex gbufferskin_xbxdx.vso WEIGHT
//! vertex gbufferwtr_xxcsn.vso 
//! vertex gbufferwtr_xbcsn.vso WEIGHT
//! vertex gbuffercnsmask_sxxxx.vso 
//! vertex gbuffercnsmask_sxxxx_i.vso 
//! pixel gbuffer_xxxdx.pso MATERIAL
//! pixel gbuffer_xxxdb.pso MATERIAL
//! pixel gbuffer_xxxsx.pso MATERIAL
//! pixel gbuffer_xxxsb.pso MATERIAL
//! pixel gbuffer_xxxox.pso MATERIAL
//! pixel gbuffer_xxxob.pso MATERIAL
//! pixel gbuffer_xxxxx.pso MATERIAL
//! pixel gbuffer_xxxxb.pso MATERIAL
//! pixel gbuffer_xxcdx.pso MATERIAL
//! pixel gbuffer_xxcdb.pso MATERIAL
//! pixel gbuffer_xxcsx.pso MATERIAL
//! pixel gbuffer_xxcsb.pso MATERIAL
//! pixel gbuffer_xxcox.pso MATERIAL
//! pixel gbuffer_xxcob.pso MATERIAL
//! pixel gbuffer_xxcxx.pso MATERIAL
//! pixel gbuffer_xxcxb.pso MATERIAL
//! pixel gbuffer_xxmdx.pso MATERIAL
//! pixel gbuffer_xxmdb.pso MATERIAL
//! pixel gbuffer_xxmsx.pso MATERIAL
//! pixel gbuffer_xxmsb.pso MATERIAL
//! pixel gbuffer_xxmox.pso MATERIAL
//! pixel gbuffer_xxmob.pso MATERIAL
//! pixel gbuffer_xxmxx.pso MATERIAL
//! pixel gbuffer_xxmxb.pso MATERIAL
//! pixel gbuffer_xxddx.pso MATERIAL
//! pixel gbuffer_xxddb.pso MATERIAL
//! pixel gbuffer_xxdsx.pso MATERIAL
//! pixel gbuffer_xxdsb.pso MATERIAL
//! pixel gbuffer_xxdox.pso MATERIAL
//! pixel gbuffer_xxdob.pso MATERIAL
//! pixel gbuffer_xxdxx.pso MATERIAL
//! pixel gbuffer_xxdxb.pso MATERIAL
//! pixel gbuffer_sxxdx.pso MATERIAL
//! pixel gbuffer_sxxdb.pso MATERIAL
//! pixel gbuffer_sxxsx.pso MATERIAL
//! pixel gbuffer_sxxsb.pso MATERIAL
//! pixel gbuffer_sxxox.pso MATERIAL
//! pixel gbuffer_sxxob.pso MATERIAL
//! pixel gbuffer_sxxxx.pso MATERIAL
//! pixel gbuffer_sxxxb.pso MATERIAL
//! pixel gbuffer_sxcdx.pso MATERIAL
//! pixel gbuffer_sxcdb.pso MATERIAL
//! pixel gbuffer_sxcsx.pso MATERIAL
//! pixel gbuffer_sxcsb.pso MATERIAL
//! pixel gbuffer_sxcox.pso MATERIAL
//! pixel gbuffer_sxcob.pso MATERIAL
//! pixel gbuffer_sxcxx.pso MATERIAL
//! pixel gbuffer_sxcxb.pso MATERIAL
//! pixel gbuffer_sxmdx.pso MATERIAL
//! pixel gbuffer_sxmdb.pso MATERIAL
//! pixel gbuffer_sxmsx.pso MATERIAL
//! pixel gbuffer_sxmsb.pso MATERIAL
//! pixel gbuffer_sxmox.pso MATERIAL
//! pixel gbuffer_sxmob.pso MATERIAL
//! pixel gbuffer_sxmxx.pso MATERIAL
//! pixel gbuffer_sxmxb.pso MATERIAL
//! pixel gbuffer_sxddx.pso MATERIAL
//! pixel gbuffer_sxddb.pso MATERIAL
//! pixel gbuffer_sxdsx.pso MATERIAL
//! pixel gbuffer_sxdsb.pso MATERIAL
//! pixel gbuffer_sxdox.pso MATERIAL
//! pixel gbuffer_sxdob.pso MATERIAL
//! pixel gbuffer_sxdxx.pso MATERIAL
//! pixel gbuffer_sxdxb.pso MATERIAL
//! pixel gbuffer_wxxdx.pso MATERIAL
//! pixel gbuffer_wxxdb.pso MATERIAL
//! pixel gbuffer_wxxsx.pso MATERIAL
//! pixel gbuffer_wxxsb.pso MATERIAL
//! pixel gbuffer_wxxox.pso MATERIAL
//! pixel gbuffer_wxxob.pso MATERIAL
//! pixel gbuffer_wxxxx.pso MATERIAL
//! pixel gbuffer_wxxxb.pso MATERIAL
//! pixel gbuffer_wxcdx.pso MATERIAL
//! pixel gbuffer_wxcdb.pso MATERIAL
//! pixel gbuffer_wxcsx.pso MATERIAL
//! pixel gbuffer_wxcsb.pso MATERIAL
//! pixel gbuffer_wxcox.pso MATERIAL
//! pixel gbuffer_wxcob.pso MATERIAL
//! pixel gbuffer_wxcxx.pso MATERIAL
//! pixel gbuffer_wxcxb.pso MATERIAL
//! pixel gbuffer_wxmdx.pso MATERIAL
//! pixel gbuffer_wxmdb.pso MATERIAL
//! pixel gbuffer_wxmsx.pso MATERIAL
//! pixel gbuffer_wxmsb.pso MATERIAL
//! pixel gbuffer_wxmox.pso MATERIAL
//! pixel gbuffer_wxmob.pso MATERIAL
//! pixel gbuffer_wxmxx.pso MATERIAL
//! pixel gbuffer_wxmxb.pso MATERIAL
//! pixel gbuffer_wxddx.pso MATERIAL
//! pixel gbuffer_wxddb.pso MATERIAL
//! pixel gbuffer_wxdsx.pso MATERIAL
//! pixel gbuffer_wxdsb.pso MATERIAL
//! pixel gbuffer_wxdox.pso MATERIAL
//! pixel gbuffer_wxdob.pso MATERIAL
//! pixel gbuffer_wxdxx.pso MATERIAL
//! pixel gbuffer_wxdxb.pso MATERIAL
//! pixel gbufferacc_xxxox.pso MATERIAL ACC
//! pixel gbufferacc_xxxob.pso MATERIAL ACC
//! pixel gbufferacc_xxxxx.pso MATERIAL ACC
//! pixel gbufferacc_xxxxb.pso MATERIAL ACC
//! pixel gbufferacc_xxcox.pso MATERIAL ACC
//! pixel gbufferacc_xxcob.pso MATERIAL ACC
//! pixel gbufferacc_xxcxx.pso MATERIAL ACC
//! pixel gbufferacc_xxcxb.pso MATERIAL ACC
//! pixel gbufferacc_xxmox.pso MATERIAL ACC
//! pixel gbufferacc_xxmob.pso MATERIAL ACC
//! pixel gbufferacc_xxmxx.pso MATERIAL ACC
//! pixel gbufferacc_xxmxb.pso MATERIAL ACC
//! pixel gbufferacc_xxdox.pso MATERIAL ACC
//! pixel gbufferacc_xxdob.pso MATERIAL ACC
//! pixel gbufferacc_xxdxx.pso MATERIAL ACC
//! pixel gbufferacc_xxdxb.pso MATERIAL ACC
//! pixel gbufferacc_sxxox.pso MATERIAL ACC
//! pixel gbufferacc_sxxob.pso MATERIAL ACC
//! pixel gbufferacc_sxxxx.pso MATERIAL ACC
//! pixel gbufferacc_sxxxb.pso MATERIAL ACC
//! pixel gbufferacc_sxcox.pso MATERIAL ACC
//! pixel gbufferacc_sxcob.pso MATERIAL ACC
//! pixel gbufferacc_sxcxx.pso MATERIAL ACC
//! pixel gbufferacc_sxcxb.pso MATERIAL ACC
//! pixel gbufferacc_sxmox.pso MATERIAL ACC
//! pixel gbufferacc_sxmob.pso MATERIAL ACC
//! pixel gbufferacc_sxmxx.pso MATERIAL ACC
//! pixel gbufferacc_sxmxb.pso MATERIAL ACC
//! pixel gbufferacc_sxdox.pso MATERIAL ACC
//! pixel gbufferacc_sxdob.pso MATERIAL ACC
//! pixel gbufferacc_sxdxx.pso MATERIAL ACC
//! pixel gbufferacc_sxdxb.pso MATERIAL ACC
//! pixel gbufferacc_wxxox.pso MATERIAL ACC
//! pixel gbufferacc_wxxob.pso MATERIAL ACC
//! pixel gbufferacc_wxxxx.pso MATERIAL ACC
//! pixel gbufferacc_wxxxb.pso MATERIAL ACC
//! pixel gbufferacc_wxcox.pso MATERIAL ACC
//! pixel gbufferacc_wxcob.pso MATERIAL ACC
//! pixel gbufferacc_wxcxx.pso MATERIAL ACC
//! pixel gbufferacc_wxcxb.pso MATERIAL ACC
//! pixel gbufferacc_wxmox.pso MATERIAL ACC
//! pixel gbufferacc_wxmob.pso MATERIAL ACC
//! pixel gbufferacc_wxmxx.pso MATERIAL ACC
//! pixel gbufferacc_wxmxb.pso MATERIAL ACC
//! pixel gbufferacc_wxdox.pso MATERIAL ACC
//! pixel gbufferacc_wxdob.pso MATERIAL ACC
//! pixel gbufferacc_wxdxx.pso MATERIAL ACC
//! pixel gbufferacc_wxdxb.pso MATERIAL ACC
//! pixel gbufferblend_xxxxx.pso MATERIAL
//! pixel gbuffereye_xbxxx.pso MATERIAL
//! pixel gbufferdv_sxxxx.pso MATERIAL
//! pixel gbufferdv2_sxxxx.pso MATERIAL
//! pixel gbufferskin_xbxdx.pso MATERIAL
//! pixel gbufferskin2_xxxxx.pso MATERIAL
//! pixel gbufferfa_xxxxx.pso MATERIAL
//! pixel gbufferfai_xxxxx.pso MATERIAL
//! pixel gbufferfaa_xxxxx.pso MATERIAL
//! pixel gbufferwtr_xxcsn.pso MATERIAL
//! pixel gbuffercnsmask_sxxxx.pso MATERIAL
//! pixel gbuffersn_xxcdx.pso MATERIAL
//! pixel gbufferevcube.pso MATERIAL
//! pixel gbufferevcubefa.pso MATERIAL
//! pixel gbufferevcubefaa.pso MATERIAL
//! constant vertex float4x4 g_ViewProj c8
//! constant vertex float4x4 g_WorldViewProj c16
//! constant vertex float4x3 g_WorldArray[24] c40 when WEIGHT
//! sampler pixel sampler2D g_Color_1_sampler s0
//! sampler pixel sampler2D g_Color_2_sampler s1
//! sampler pixel sampler2D g_Normalmap_sampler s2
//! sampler pixel sampler2D g_Normalmap2_sampler s3
//! sampler pixel sampler2D g_MaskSampler s4
//! sampler pixel sampler2D g_OcclusionSampler s5
//! sampler pixel samplerCUBE g_CubeSampler s6
//! sampler pixel samplerCUBE g_CubeSampler2 s7
//! sampler pixel sampler2D g_SpePowSampler s8
//! sampler pixel sampler2D g_wightmap_sampler s9
//! sampler pixel sampler2D g_incidence_sampler s10
//! sampler pixel sampler2D g_NormalBlendSampler s11
//! constant pixel float4 g_specParam c40
//! constant pixel float4 g_normalmapRate c41
//! constant pixel float4 g_ambientRate c42
//! constant pixel float4 g_cubeParam c43
//! constant pixel float4 g_otherParam c44
//! constant pixel float4 g_lightDir c45
//! constant pixel float4 g_All_Offset c46
//! constant pixel float4 g_ColorEnhance c47
//! constant pixel float4 g_GroundHemisphereColor c48
//! constant pixel float4 g_SkyHemisphereColor c49

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
layout(location = QTX_IN_NORMAL0) in vec3 aNormal;
layout(location = QTX_IN_TEXCOORD0) in vec2 aTexCoord;
#ifdef WEIGHT
layout(location = QTX_IN_BLENDINDICES0) in uvec4 aBlendIndices;
layout(location = QTX_IN_BLENDWEIGHT0) in vec4 aBlendWeights;
#endif
layout(location = 0) out vec2 vTexCoord;
layout(location = 1) out vec3 vNormal;
void main()
{
    vec4 p = vec4(aPosition, 1.0);
    vec4 n = vec4(aNormal, 0.0);
#ifdef WEIGHT
    vec3 w = vec3(0.0);
    vec3 wn = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        int b = int(min(aBlendIndices[i], 23u));
        w += aBlendWeights[i] * (p * g_WorldArray(b));
        wn += aBlendWeights[i] * (n * g_WorldArray(b));
    }
#else
    vec3 w = (p * g_WorldViewProj).xyz;
    vec3 wn = (n * g_WorldViewProj).xyz;
#endif
    gl_Position = vec4(w, 1.0) * g_ViewProj;
    vTexCoord = aTexCoord;
    vNormal = wn;
}
#endif

#ifdef QTX_PIXEL
layout(location = 0) in vec2 vTexCoord;
layout(location = 1) in vec3 vNormal;
layout(location = 1) out vec4 qtx_GNormal;
layout(location = 2) out vec4 qtx_GParam;
void main()
{
    vec2 uv = vTexCoord + g_All_Offset.xy;
    vec4 colour = texture(g_Color_1_sampler, uv) * g_ColorEnhance;
    vec3 n = normalize(vNormal + vec3(0.0, 0.0, 1e-6));
    vec3 bump = texture(g_Normalmap_sampler, uv).xyz * 2.0 - 1.0;
    n = normalize(n + bump * g_normalmapRate.x);
    float occlusion = texture(g_OcclusionSampler, uv).r;
    vec3 hemisphere = mix(g_GroundHemisphereColor.rgb, g_SkyHemisphereColor.rgb, n.y * 0.5 + 0.5);
    colour.rgb += hemisphere * g_ambientRate.x * 0.0;
    float mask = texture(g_MaskSampler, uv).r * g_specParam.x;
    qtx_FragColor = vec4(colour.rgb, colour.a * occlusion);
    qtx_GNormal = vec4(n * 0.5 + 0.5, mask);
    qtx_GParam = vec4(g_specParam.y, g_ambientRate.x, g_cubeParam.x, g_otherParam.x);
}
#endif
