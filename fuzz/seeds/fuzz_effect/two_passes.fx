<?xml version="1.0"?>
<Effect>
  <Technique name="Low">
    <Pass name="P0">
      <RenderState name="ZWRITEENABLE" value="0"/>
      <RenderState name="SRCBLEND" value="5"/>
      <RenderState name="DESTBLEND" value="6"/>
      <VertexShader><![CDATA[
in vec3 vPosition;
void main() { gl_Position = vec4(vPosition, 1.0); }
]]></VertexShader>
      <FragmentShader><![CDATA[
out vec4 outColor;
void main() { outColor = vec4(0.2, 0.4, 0.6, 1.0); }
]]></FragmentShader>
    </Pass>
    <Pass name="P1">
      <RenderState name="ZENABLE" value="0"/>
    </Pass>
  </Technique>
  <Technique name="High"/>
</Effect>
