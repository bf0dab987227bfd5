<?xml version="1.0"?>
<Effect>
  <Technique name="Tint">
    <Pass name="P0">
      <RenderState name="ZENABLE" value="1"/>
      <RenderState name="ALPHABLENDENABLE" value="0"/>
      <RenderState name="CULLMODE" value="2"/>
      <Sampler name="g_TextureMain" MinFilter="2" MagFilter="2" MipFilter="2" AddressU="1" AddressV="1"/>
      <VertexShader><![CDATA[
uniform mat4 g_MatrixWorldViewProj;
in vec3 vPosition;
in vec2 vTexCoord0;
out vec2 fUV;
void main() { fUV = vTexCoord0; gl_Position = g_MatrixWorldViewProj * vec4(vPosition, 1.0); }
]]></VertexShader>
      <FragmentShader><![CDATA[
uniform sampler2D g_TextureMain;
uniform vec4 g_Tint;
in vec2 fUV;
out vec4 outColor;
void main() { outColor = texture(g_TextureMain, fUV) * g_Tint; }
]]></FragmentShader>
    </Pass>
  </Technique>
</Effect>
