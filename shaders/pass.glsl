// Model programs of the depth-map, shadow-caster and velocity-map passes,
// plain and cut-out (Nki: the colour texture's alpha keeps holes, its
// coordinates shifted by g_uvOffset), the screen-space direction velocity
// and the shadow receivers. Camera and world registers as in model.glsl.
//
//! vertex modelshaderzmap.vso WEIGHT
//! vertex modelshaderzmapscr.vso
//! vertex modelshaderzmapscr_i.vso
//! vertex modelshaderzmapeff.vso
//! pixel modelshaderzmapscr.pso DEPTH
//! pixel modelshaderzmapscrnki.pso DEPTH CUTOUT
//! vertex modelshadershadowcaster.vso WEIGHT
//! vertex modelshadershadowcasterscr.vso
//! vertex modelshadershadowcasterscr_i.vso
//! vertex modelshadershadowcasternki.vso WEIGHT
//! vertex modelshadershadowcasterscrnki.vso
//! vertex modelshadershadowcasterscrnki_i.vso
//! pixel modelshadershadowcasterscr.pso DEPTH
//! pixel modelshadershadowcasterscrnki.pso DEPTH CUTOUT
//! vertex modelshadershadowblur.vso SCREEN
//! pixel modelshadershadowblur.pso BLUR
//! vertex modelshadervelocitymap.vso WEIGHT
//! vertex modelshadervelocitymapscr.vso
//! vertex modelshadervelocitymapscr_i.vso
//! vertex modelshadervelocitymapnki.vso WEIGHT
//! vertex modelshadervelocitymapscrnki.vso
//! vertex modelshadervelocitymapscrnki_i.vso
//! pixel modelshadervelocitymapscr.pso VELOCITY
//! pixel modelshadervelocitymapscrnki.pso VELOCITY CUTOUT
//! vertex modelshaderdirectionvelocitymap.vso SCREEN
//! pixel modelshaderdirectionvelocitymap.pso DIRECTION
//! vertex modelshadernewshadowreceiver.vso SCREEN
//! pixel modelshadernewshadowreceiver.pso RECEIVER
//! pixel modelshadernewshadowreceiver2.pso RECEIVER
//! pixel modelshadernewshadowreceiver3.pso RECEIVER
//! pixel modelshadernewshadowreceiverfar.pso RECEIVER
//! pixel modelshadernewshadowreceiverfar2.pso RECEIVER
//! pixel modelshadershadowreceiverev.pso RECEIVER
//! constant vertex float4x4 g_ViewProj c8
//! constant vertex float4x4 g_WorldViewProj c16
//! constant vertex float4x3 g_WorldArray[24] c40 when WEIGHT
//! constant vertex float4 g_PrevOffset c184
//! sampler pixel sampler2D g_Sampler0 s0 when CUTOUT
//! constant pixel float4 g_uvOffset c40 when CUTOUT
//! sampler pixel sampler2D g_Sampler0 s0 when DIRECTION
//! sampler pixel sampler2D g_Sampler0 s0 when BLUR
//! constant pixel float4 g_VecRate c180 when DIRECTION
//! constant pixel float4 g_maskStart c181 when DIRECTION
//! constant pixel float4 g_maskEnd c182 when DIRECTION
//! constant pixel float4 g_VelocityProduct c184 when DIRECTION
//! constant pixel float4 g_VelocityScalar0 c185 when DIRECTION
//! constant pixel float4 g_VelocityScalar1 c186 when DIRECTION
//! sampler pixel sampler2D g_Z_sampler s0 when RECEIVER
//! sampler pixel sampler2D Shadow_Tex_sampler s11 when RECEIVER
//! constant pixel float4x4 g_ShadowMtx c100 when RECEIVER

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
layout(location = QTX_IN_TEXCOORD0) in vec2 aTexCoord;
#ifdef WEIGHT
layout(location = QTX_IN_BLENDINDICES0) in uvec4 aBlendIndices;
layout(location = QTX_IN_BLENDWEIGHT0) in vec4 aBlendWeights;
#endif
layout(location = 0) out vec2 vTexCoord;
layout(location = 1) out vec4 vClip;

void main()
{
#ifdef SCREEN
    // Screen passes: positions already in clip space.
    gl_Position = vec4(aPosition, 1.0);
#else
    vec4 p = vec4(aPosition, 1.0);
#ifdef WEIGHT
    vec3 w = vec3(0.0);
    for (int i = 0; i < 4; ++i) w += aBlendWeights[i] * (p * g_WorldArray(int(min(aBlendIndices[i], 23u))));
#else
    vec3 w = (p * g_WorldViewProj).xyz;
#endif
    gl_Position = vec4(w, 1.0) * g_ViewProj;
#endif
    vTexCoord = aTexCoord;
    vClip = gl_Position;
}
#endif

#ifdef QTX_PIXEL
layout(location = 0) in vec2 vTexCoord;
layout(location = 1) in vec4 vClip;
void main()
{
    float alpha = 1.0;
#ifdef CUTOUT
    alpha = texture(g_Sampler0, vTexCoord + g_uvOffset.xy).a;
#endif
#if defined(DEPTH)
    float depth = vClip.z / vClip.w;
    qtx_FragColor = vec4(depth, depth, depth, alpha);
#elif defined(VELOCITY)
    // Still meshes: no motion (0.5 is zero in the biased encoding).
    qtx_FragColor = vec4(0.5, 0.5, 0.0, alpha);
#elif defined(DIRECTION)
    // The screen step: product in x/y, masked between start and end.
    float m = smoothstep(g_maskStart.x, g_maskEnd.x, texture(g_Sampler0, vTexCoord).a);
    qtx_FragColor = vec4(0.5 + g_VelocityProduct.xy * g_VecRate.xy * m, g_VelocityScalar0.x, g_VelocityScalar1.x);
#elif defined(BLUR)
    qtx_FragColor = texture(g_Sampler0, vTexCoord);
#elif defined(RECEIVER)
    float z = texture(g_Z_sampler, vTexCoord).r;
    vec4 s = vec4(vTexCoord, z, 1.0) * g_ShadowMtx;
    float lit = step(s.z / max(s.w, 1e-6), texture(Shadow_Tex_sampler, s.xy / max(s.w, 1e-6)).r + 0.001);
    qtx_FragColor = vec4(lit, lit, lit, 1.0);
#endif
}
#endif
