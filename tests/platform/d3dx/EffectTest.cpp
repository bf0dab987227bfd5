// Effects in our XML format on a real GL context: parameters, techniques,
// passes with their render states, and the error text of a broken file.
#include "common/HostileXml.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/OffscreenDevice.h"
#include "platform/d3dx/d3dx9.h"

namespace {

// Builds a two-technique effect around a chosen fragment body. "Low" has one pass that sets
// CULLMODE to 1 and ZENABLE to 0, and its fragment program reads g_Colour and g_Scale. "Other" has
// two passes with no render states. The body is spliced into Low's fragment main, so a bad body
// breaks only that technique's program.
std::string Effect(const std::string& fragmentBody) {
    return R"(<Effect>
 <Technique name="Low"><Pass>
  <RenderState name="CULLMODE" value="1"/>
  <RenderState name="ZENABLE" value="0"/>
  <VertexShader><![CDATA[
uniform mat4 g_MatrixWorldViewProj;
in vec3 vPosition;
void main() { gl_Position = vorna_Clip(g_MatrixWorldViewProj * vec4(vPosition, 1.0)); }
]]></VertexShader>
  <FragmentShader><![CDATA[
uniform vec4 g_Colour;
uniform float g_Scale;
out vec4 outColor;
void main() { )" + fragmentBody + R"( }
]]></FragmentShader>
 </Pass></Technique>
 <Technique name="Other"><Pass>
  <VertexShader><![CDATA[ in vec3 vPosition; void main() { gl_Position = vorna_Clip(vec4(vPosition, 1.0)); } ]]></VertexShader>
  <FragmentShader><![CDATA[ out vec4 outColor; void main() { outColor = vec4(1.0); } ]]></FragmentShader>
 </Pass><Pass>
  <VertexShader><![CDATA[ in vec3 vPosition; void main() { gl_Position = vorna_Clip(vec4(vPosition, 1.0)); } ]]></VertexShader>
  <FragmentShader><![CDATA[ out vec4 outColor; void main() { outColor = vec4(0.5); } ]]></FragmentShader>
 </Pass></Technique>
</Effect>)";
}

TEST(EffectTest, ParametersTechniquesAndPassesDraw) {
    VornaTest::OffscreenDevice gfx;
    // Without a context nothing can be compiled or drawn, so the test is skipped rather than
    // failed.
    if (!gfx.Create())
        GTEST_SKIP() << "no GL context";
    IDirect3DDevice9* dev = gfx.m_pDevice;
    std::string text = Effect("outColor = g_Colour * g_Scale;");
    ID3DXEffect* e = nullptr;
    ID3DXBuffer* errors = nullptr;
    // On success the error buffer stays null (checked next). A failed creation would leave e
    // unusable for every step below.
    ASSERT_EQ(D3DXCreateEffect(dev, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr, &e,
                               &errors),
              D3D_OK);
    EXPECT_EQ(errors, nullptr);
    D3DXHANDLE colour = e->GetParameterByName(nullptr, "g_Colour");
    D3DXHANDLE scale = e->GetParameterByName(nullptr, "g_Scale");
    D3DXHANDLE wvp = e->GetParameterByName(nullptr, "g_MatrixWorldViewProj");
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(scale, nullptr);
    ASSERT_NE(wvp, nullptr);
    // An unknown parameter or technique name gives a null handle, not an error code.
    EXPECT_EQ(e->GetParameterByName(nullptr, "g_Missing"), nullptr);
    EXPECT_EQ(e->GetTechniqueByName("Missing"), nullptr);

    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    D3DXVECTOR4 c(0.0f, 1.0f, 0.0f, 1.0f);
    e->SetMatrix(wvp, &id);
    e->SetVector(colour, &c);
    // Parameters set before Begin are stored by the effect. GetFloat then reads back the stored
    // 1.0 without any drawing.
    e->SetFloat(scale, 1.0f);
    float got = 0;
    EXPECT_EQ(e->GetFloat(scale, &got), D3D_OK);
    EXPECT_FLOAT_EQ(got, 1.0f);

    ASSERT_EQ(e->SetTechnique(e->GetTechniqueByName("Low")), D3D_OK);
    UINT passes = 0;
    DWORD cull = 0;
    // The cull mode is recorded before Begin so the check after End can tell whether the pass's
    // change was undone.
    dev->GetRenderState(D3DRS_CULLMODE, &cull);
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    DWORD inPass = 0;
    // BeginPass applies the pass's render states. The file's CULLMODE value 1 must arrive as
    // D3DCULL_NONE.
    dev->GetRenderState(D3DRS_CULLMODE, &inPass);
    EXPECT_EQ(inPass, static_cast<DWORD>(D3DCULL_NONE));
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // A triangle over the lower-left half of the picture.
    float tri[3][3] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}};
    dev->SetFVF(D3DFVF_XYZ);
    // The stride of 12 is three floats per vertex, matching D3DFVF_XYZ. This triangle draws with
    // scale 1.0, so its colour is pure green.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 12);
    // A parameter changed inside the pass reaches the program on commit.
    e->SetFloat(scale, 0.5f);
    // Without the commit, the second triangle would still draw with the scale of 1.0 held from
    // before the pass.
    e->CommitChanges();
    float tri2[3][3] = {{1, 1, 0.5f}, {1, -1, 0.5f}, {-1, 1, 0.5f}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri2, 12);
    e->EndPass();
    e->End();
    DWORD after = 0;
    dev->GetRenderState(D3DRS_CULLMODE, &after);
    EXPECT_EQ(after, cull); // End restores what the pass changed
    auto px = gfx.Pixels();
    // The first pixel lies under the first triangle, so it is full green. The second lies under
    // the second triangle, where green is 255 × 0.5 = 127.5. That is why the check allows 128 ± 2.
    EXPECT_EQ(gfx.At(px, 10, 118) & 0xFFFFFF, 0x00FF00u);
    EXPECT_NEAR(static_cast<int>((gfx.At(px, 118, 10) >> 8) & 0xFF), 128, 2);

    ASSERT_EQ(e->SetTechnique(e->GetTechniqueByName("Other")), D3D_OK);
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 2u);
    // "Other" has passes 0 and 1, so pass 2 is out of range. End is still called to close the
    // Begin above.
    EXPECT_EQ(e->BeginPass(2), D3DERR_INVALIDCALL);
    e->End();
    e->Release();
}

// Every case must fail creation, leave the effect null, and return an error buffer whose text
// holds the expected word.
TEST(EffectTest, BrokenShaderAndBadXmlGiveAnErrorText) {
    VornaTest::OffscreenDevice gfx;
    if (!gfx.Create())
        GTEST_SKIP() << "no GL context";
    struct Case {
        std::string what;
        std::string text;
        const char* expect;
    };
    // The GLSL case names the failing technique, "Low". The unclosed document reports XML, a
    // technique without a pass says so, and an unknown render-state name is reported.
    std::vector<Case> cases = {
        {"glsl", Effect("outColor = undefined_thing;"), "Low"},
        {"xml", "<Effect><Technique name=\"A\">", "XML"},
        {"no pass", "<Effect><Technique name=\"A\"/></Effect>", "no pass"},
        {"unknown state", "<Effect><Technique name=\"A\"><Pass><RenderState name=\"NOPE\" value=\"1\"/></Pass>"
                          "</Technique></Effect>", "render state"},
        // Nesting deep enough to exhaust the recursive parser's stack.
        {"deep", "<Effect>" + [] {
             std::string deep;
             // The deep case opens 200,000 elements that are never closed.
             for (int i = 0; i < 200000; ++i) deep += "<a>";
             return deep;
         }() + "</Effect>", "nested too deeply"},
    };
    // Nodes that hide end tags from a naive nesting count, and plain nesting.
    for (const auto& h : VornaTest::HostileXmlTexts("Effect")) cases.push_back({h.name, h.text, "nested too deeply"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ID3DXEffect* e = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_TRUE(FAILED(D3DXCreateEffect(gfx.m_pDevice, c.text.data(), static_cast<UINT>(c.text.size()), nullptr,
                                          nullptr, 0, nullptr, &e, &errors)));
        EXPECT_EQ(e, nullptr);
        ASSERT_NE(errors, nullptr);
        // The buffer is read as a NUL-terminated string.
        std::string msg = static_cast<const char*>(errors->GetBufferPointer());
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
        // Only the error buffer needs releasing, since no effect was made.
        errors->Release();
    }
}

} // namespace
