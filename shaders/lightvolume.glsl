// Local lights drawn as light volumes over the G-buffer (targets: colour,
// normal, parameters; see README.md): point, spot and cylinder, each in a
// full, low and specular form, and the spot with its shadow.
//
//! vertex lightvolume.vso
//! pixel lightvolume.pso POINT SPEC
//! pixel lightvolumelow.pso POINT
//! pixel lightvolumespec.pso POINT SPEC
//! pixel lightvolumespot.pso SPOT SPEC
//! pixel lightvolumesimplespot.pso SPOT SPEC SHADOW
//! pixel lightvolumespotlow.pso SPOT
//! pixel lightvolumespotspec.pso SPOT SPEC
//! pixel lightvolumecylinder.pso CYLINDER SPEC
//! pixel lightvolumecylinderlow.pso CYLINDER
//! pixel lightvolumecylinderspec.pso CYLINDER SPEC
//! constant vertex float4x4 g_ViewProj c8
//! constant vertex float4x4 g_WorldViewProj c16
//! sampler pixel sampler2D g_AlbedoSampler s0
//! sampler pixel sampler2D g_NormalSampler s1
//! sampler pixel sampler2D g_SpecMaskSampler s2 when SPEC
//! sampler pixel sampler2D g_SpecPowSampler s4 when SPEC
//! sampler pixel sampler2D g_ZSampler s5
//! sampler pixel sampler2D g_ShadowSampler s6 when SHADOW
//! constant pixel float4 g_PointLightCol c40 when POINT
//! constant pixel float4 g_PointLightPos c41 when POINT
//! constant pixel float4 g_SpotLightCol c40 when SPOT
//! constant pixel float4 g_SpotLightPos c41 when SPOT
//! constant pixel float4 g_spot_param c42 when SPOT
//! constant pixel float4 g_spot_angle c43 when SPOT
//! constant pixel float4 g_otherParam c44 when SPOT
//! constant pixel float4 g_LightCol c40 when CYLINDER
//! constant pixel float4 g_CylinderPos0 c41 when CYLINDER
//! constant pixel float4 g_CylinderPos1 c42 when CYLINDER
//! constant pixel float4x4 g_InvViewProj c100

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
layout(location = 0) out vec4 vClip;
void main()
{
    vec3 w = (vec4(aPosition, 1.0) * g_WorldViewProj).xyz;
    gl_Position = vec4(w, 1.0) * g_ViewProj;
    vClip = gl_Position;
}
#endif

#ifdef QTX_PIXEL
layout(location = 0) in vec4 vClip;
void main()
{
    vec2 ndc = vClip.xy / vClip.w;
    vec2 uv = ndc * vec2(0.5, -0.5) + 0.5;
    float z = texture(g_ZSampler, uv).r;
    vec4 wp = vec4(ndc, z, 1.0) * g_InvViewProj;
    vec3 world = wp.xyz / (abs(wp.w) > 1e-6 ? wp.w : 1.0);
    vec3 n = normalize(texture(g_NormalSampler, uv).xyz * 2.0 - 1.0 + vec3(0.0, 0.0, 1e-4));
    vec3 albedo = texture(g_AlbedoSampler, uv).rgb;
#if defined(POINT)
    vec3 toLight = g_PointLightPos.xyz - world;
    float range = max(g_PointLightPos.w, 1e-4);
    vec3 colour = g_PointLightCol.rgb;
    float atten = clamp(1.0 - length(toLight) / range, 0.0, 1.0);
#elif defined(SPOT)
    vec3 toLight = g_SpotLightPos.xyz - world;
    float range = max(g_SpotLightPos.w, 1e-4);
    vec3 colour = g_SpotLightCol.rgb;
    float cone = dot(normalize(-toLight), normalize(g_spot_param.xyz + vec3(0.0, 0.0, 1e-6)));
    float atten = clamp(1.0 - length(toLight) / range, 0.0, 1.0) *
                  clamp((cone - g_spot_angle.x) / max(g_spot_angle.y - g_spot_angle.x, 1e-4), 0.0, 1.0);
#else
    vec3 axis = g_CylinderPos1.xyz - g_CylinderPos0.xyz;
    float t = clamp(dot(world - g_CylinderPos0.xyz, axis) / max(dot(axis, axis), 1e-6), 0.0, 1.0);
    vec3 toLight = g_CylinderPos0.xyz + axis * t - world;
    float range = max(g_CylinderPos0.w, 1e-4);
    vec3 colour = g_LightCol.rgb;
    float atten = clamp(1.0 - length(toLight) / range, 0.0, 1.0);
#endif
    float diffuse = max(dot(n, normalize(toLight + vec3(1e-6))), 0.0);
    vec3 light = colour * albedo * diffuse * atten;
#ifdef SPEC
    float mask = texture(g_SpecMaskSampler, uv).r;
    float power = max(texture(g_SpecPowSampler, uv).r * 128.0, 1.0);
    light += colour * mask * pow(diffuse, power) * atten;
#endif
#ifdef SHADOW
    light *= texture(g_ShadowSampler, uv).r;
#endif
    qtx_FragColor = vec4(light, 1.0);
}
#endif
