// The screen-space pass programs: ambient occlusion (positions in pixels
// through the screen matrix of vertex registers 24-27, the constant block of
// pixel registers 174-181), and the down-sampling and second blur steps of
// the motion-blur chain, whose sampling offsets arrive in pixel registers
// 184 and 185 and are used as given (GL pixel centres need no shift). The
// two motion-blur programs keep g_Sampler0 at the same register.
//! vertex filtershaderhdao.vso HDAO
//! pixel filtershaderhdao.pso HDAO
//! vertex modelshaderdownsampling.vso
//! pixel modelshaderdownsampling.pso DOWN
//! vertex modelshaderblurpass2.vso
//! pixel modelshaderblurpass2.pso BLUR2
//! sampler pixel sampler2D g_SamplerTexture[2] s0 when HDAO
//! sampler pixel sampler2D g_Sampler0 s0 when DOWN
//! sampler pixel sampler2D g_Sampler0 s0 when BLUR2

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
layout(location = QTX_IN_TEXCOORD0) in vec2 aTexCoord;
layout(location = 0) out vec2 vTexCoord;
void main()
{
#ifdef HDAO
    gl_Position = vec4(aPosition, 1.0) * mat4(qtx_C[24], qtx_C[25], qtx_C[26], qtx_C[27]);
#else
    gl_Position = vec4(aPosition, 1.0);
#endif
    vTexCoord = aTexCoord;
}
#endif

#ifdef QTX_PIXEL
layout(location = 0) in vec2 vTexCoord;
void main()
{
#if defined(HDAO)
    // Depth differences to eight neighbours at the radius of register 174's
    // camera value, weighted by the block's first parameters.
    float depth = texture(g_SamplerTexture[0], vTexCoord).r;
    vec2 texel = 1.0 / max(qtx_C[181].xy, vec2(1.0));
    float radius = max(qtx_C[175].x, 1.0);
    float occlusion = 0.0;
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * 0.785398;
        vec2 o = vec2(cos(a), sin(a)) * radius * texel;
        float d = depth - texture(g_SamplerTexture[0], vTexCoord + o).r;
        occlusion += clamp(d * qtx_C[178].x, 0.0, 1.0) * step(d, qtx_C[176].x + 1.0);
    }
    vec4 normal = texture(g_SamplerTexture[1], vTexCoord);
    float ao = 1.0 - occlusion / 8.0 * qtx_C[180].x;
    qtx_FragColor = vec4(ao, ao, ao, normal.a);
#elif defined(DOWN)
    // Four taps at the offsets of register 184.
    vec2 o = qtx_C[184].xy;
    qtx_FragColor = 0.25 * (texture(g_Sampler0, vTexCoord + vec2(-o.x, -o.y)) +
                            texture(g_Sampler0, vTexCoord + vec2(o.x, -o.y)) +
                            texture(g_Sampler0, vTexCoord + vec2(-o.x, o.y)) + texture(g_Sampler0, vTexCoord + o));
#elif defined(BLUR2)
    // Taps at the offsets of registers 184 and 185 on both sides.
    vec2 a = qtx_C[184].xy, b = qtx_C[185].xy;
    qtx_FragColor = 0.25 * (texture(g_Sampler0, vTexCoord - a) + texture(g_Sampler0, vTexCoord + a) +
                            texture(g_Sampler0, vTexCoord - b) + texture(g_Sampler0, vTexCoord + b));
#endif
}
#endif
