// Instanced drawing: stream 0 carries positions and colours of one shape,
// stream 1 one offset per instance; the colour constant, at the same
// register in both stages, multiplies the vertex colour.
//! vertex instanced.vso
//! pixel instanced.pso
//! constant both float4 g_MatrialColor c0

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec3 aPosition;
layout(location = QTX_IN_COLOR0) in vec4 aColor;
layout(location = QTX_IN_TEXCOORD1) in vec2 aOffset;
layout(location = 0) out vec4 vColor;
void main()
{
    gl_Position = vec4(aPosition.xy + aOffset, aPosition.z, 1.0);
    vColor = aColor * g_MatrialColor;
}
#endif

#ifdef QTX_PIXEL
layout(location = 0) in vec4 vColor;
void main() { qtx_FragColor = vColor * g_MatrialColor; }
#endif
