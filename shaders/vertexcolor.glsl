// Pre-transformed positions with a per-vertex colour; the colour constant
// multiplies it and sits at the same register in both stages.
//! vertex vertexcolor.vso
//! pixel vertexcolor.pso
//! constant both float4 g_MatrialColor c8
//! constant vertex float4 g_Offset c9

#ifdef QTX_VERTEX
layout(location = QTX_IN_POSITION0) in vec4 aPosition;
layout(location = QTX_IN_COLOR0) in vec4 aColor;
layout(location = 0) out vec4 vColor;
void main()
{
    gl_Position = aPosition + g_Offset;
    vColor = aColor * g_MatrialColor;
}
#endif

#ifdef QTX_PIXEL
layout(location = 0) in vec4 vColor;
void main() { qtx_FragColor = vColor; }
#endif
