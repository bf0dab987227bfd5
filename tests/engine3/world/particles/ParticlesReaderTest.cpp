// The particle-system reader: the demo files, defaults and limits of every
// element, and the files it refuses with their messages.
#include "common/HostileXml.h"
#include "ParticlesTestSupport.h"

#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/resources/CDX9KelGraphicResources.h"

#include <sstream>

namespace ParticlesTest {
namespace {

using Reader = ParticlesFixture;

// Returns the system's emitter only when the system exists and holds exactly one, so an ASSERT_NE
// on the result checks both that the read succeeded and that it made one emitter.
CDX9KelBasePSEmitter* Only(CDX9KelParticlesSystem* s)
{
    return s && s->m_vEmitters.size() == 1 ? s->m_vEmitters[0] : nullptr;
}

// Finds the first effector of `e` whose name matches and casts it with dynamic_cast, so the result
// is nullptr both when no name matches and when the first match is of another type. Later
// effectors of the same name are never looked at. `e` must not be null.
template <class T>
T* Effector(CDX9KelBasePSEmitter* e, const char* name)
{
    // Null entries in the effector list are skipped rather than dereferenced.
    for (CDX9KelBasePSEffector* f : e->m_vEffectors)
        if (f && f->m_strName == name) return dynamic_cast<T*>(f);
    return nullptr;
}

// Reads three demo files and checks values of each kind of emitter and effector they use: point
// and box emitters, frame grids, textures, blends and colours.
TEST_F(Reader, TheDemoFilesReadWithTheirTexturesFramesAndEffectors)
{
    LinkDemoFolders();
    // LinkDemoFolders is called first, so the demo files and the textures they name can be reached
    // under VORNA_BIN_DIR.
    const std::string dir = std::string(VORNA_BIN_DIR) + "/Particles/";

    CDX9KelBasePSEmitter* smoke = Only(m_manager.CreatePSFromFile((dir + "smoke.xml").c_str(), "smoke"));
    // Log() is streamed on failure so the reader's own complaint shows in the test output.
    ASSERT_NE(smoke, nullptr) << Log();
    EXPECT_EQ(smoke->m_iKind, KEL_PS_EMITTER_POINT);
    EXPECT_EQ(smoke->m_dwMaxParticles, 64u);
    EXPECT_EQ(smoke->m_dwParticlesToCreation, 2u);
    EXPECT_EQ(smoke->m_dwParticlesToRelease, 4u);
    EXPECT_TRUE(smoke->m_bCameraDistanceSort);
    EXPECT_TRUE(smoke->m_bDeflection);
    EXPECT_EQ(smoke->m_iSystemInfluenceToAxes, 0);
    ASSERT_NE(smoke->m_Params.pTexture, nullptr);
    EXPECT_EQ(smoke->m_Params.pTexture->m_dwWidth, 64u);
    EXPECT_NE(smoke->m_Params.pEffect, nullptr);
    EXPECT_FLOAT_EQ(smoke->m_Params.fHalfWidth, 1.0f);
    EXPECT_FLOAT_EQ(smoke->m_Params.fHalfHeightVariation, -1.0f);
    // Colours are stored as byte steps over 255, so 204 in the file reads back as 204/255, close
    // to 0.8.
    EXPECT_FLOAT_EQ(smoke->m_Params.Color.a, 204.0f / 255.0f);
    EXPECT_EQ(smoke->m_vEffectors.size(), 3u);
    auto* grow = Effector<CDX9KelPSEffectorCommonScale>(smoke, "Grow");
    ASSERT_NE(grow, nullptr);
    EXPECT_FLOAT_EQ(grow->m_fEndHalfWidth, 3.0f);

    CDX9KelBasePSEmitter* fire = Only(m_manager.CreatePSFromFile((dir + "fire.xml").c_str(), "fire"));
    ASSERT_NE(fire, nullptr) << Log();
    // ASSERT rather than EXPECT, so the static_cast below only ever runs on an emitter that really
    // is a box.
    ASSERT_EQ(fire->m_iKind, KEL_PS_EMITTER_BOX);
    auto* box = static_cast<CDX9KelPSEmitterBox*>(fire);
    EXPECT_FLOAT_EQ(box->m_vBordersMin.x, -0.6f);
    EXPECT_FLOAT_EQ(box->m_vBordersMax.y, 0.3f);
    EXPECT_EQ(fire->m_dwDestBlend, static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(fire->m_Params.dwFramesCount, 16u);
    EXPECT_EQ(fire->m_Params.dwFrameColumns, 4u);
    EXPECT_EQ(fire->m_Params.dwFrameRows, 4u);
    // 16 frames on a 4 by 4 grid make steps of 1/4; frame 5 is both row 1 and column 1 (5 / 4 = 1,
    // 5 % 4 = 1), so its u0 and v0 are both 0.25, whichever order the grid is filled in.
    ASSERT_EQ(fire->m_Params.vFrames.size(), 16u);
    EXPECT_FLOAT_EQ(fire->m_Params.vFrames[5].u0, 0.25f);
    EXPECT_FLOAT_EQ(fire->m_Params.vFrames[5].v0, 0.25f);
    auto* flicker = Effector<CDX9KelPSEffectorCommonFrames>(fire, "Flicker");
    ASSERT_NE(flicker, nullptr);
    EXPECT_FLOAT_EQ(flicker->m_fEndTime, 1.0f);

    CDX9KelBasePSEmitter* spray = Only(m_manager.CreatePSFromFile((dir + "spray.xml").c_str(), "spray"));
    ASSERT_NE(spray, nullptr) << Log();
    EXPECT_TRUE(spray->m_bVariation);
    EXPECT_FLOAT_EQ(spray->m_fStartVelocityVariation, 2.0f);
    auto* drag = Effector<CDX9KelPSEffectorMovementAccelFromStartSpeed>(spray, "Drag");
    ASSERT_NE(drag, nullptr);
    EXPECT_FLOAT_EQ(drag->m_fAcceleration, -0.5f);
    EXPECT_TRUE(drag->m_bUseParticleDir);
    EXPECT_FLOAT_EQ(drag->m_fEndSpeed, KEL_PS_NO_END_SPEED);
}

TEST_F(Reader, MissingOptionalElementsKeepTheirDefaults)
{
    // The emitter element gets no extra children and no effectors, so every optional value must
    // come from the reader's defaults.
    CDX9KelBasePSEmitter* e = Only(Read(SystemXml(EmitterXml("EmitterPoint", "A", ""))));
    ASSERT_NE(e, nullptr) << Log();
    EXPECT_TRUE(e->m_bEnabled);
    EXPECT_FLOAT_EQ(e->m_fEmitterLife, 0.0f);
    EXPECT_EQ(e->m_iSystemInfluenceToAxes, 1);
    EXPECT_FALSE(e->m_bCameraDistanceSort);
    // 5 and 6 are D3DBLEND_SRCALPHA and D3DBLEND_INVSRCALPHA, ordinary alpha blending.
    EXPECT_EQ(e->m_dwSrcBlend, 5u);
    EXPECT_EQ(e->m_dwDestBlend, 6u);
    EXPECT_EQ(e->m_dwAlphaRef, 0u);
    EXPECT_EQ(e->m_Params.pEffect, nullptr);
    EXPECT_TRUE(e->m_Params.bCameraInfluence);
    EXPECT_FALSE(e->m_Params.bParentInfluence);
    EXPECT_EQ(e->m_Params.iCameraInfluenceType, 0);
    EXPECT_FLOAT_EQ(e->m_Params.ColorVariation.a, 0.0f);
    EXPECT_FALSE(e->m_bDeflection);
    EXPECT_FALSE(e->m_bVariation);
    // No frame elements: the whole texture is the one frame.
    EXPECT_TRUE(e->m_Params.vFrames.empty());
    // FirstFrame spans the whole texture, up to 1 on both axes.
    EXPECT_FLOAT_EQ(e->m_Params.FirstFrame.u1, 1.0f);
    EXPECT_FLOAT_EQ(e->m_Params.FirstFrame.v1, 1.0f);
    EXPECT_FLOAT_EQ(e->m_Params.fHalfWidth, 1.0f);
    EXPECT_FLOAT_EQ(e->m_Params.fHalfHeight, 2.0f);
}

// Each odd value is checked against what the reader keeps in its place: a cap, the default, a
// refusal to zero, or a quantised colour.
TEST_F(Reader, OddValuesAreCappedIgnoredOrQuantisedAsTheFormatSays)
{
    // These children are passed into the emitter element. The last comment on each check below
    // names the rule that applies.
    const std::string extra =
        "<ParticlesToCreation>50</ParticlesToCreation>"
        "<StartVelocity>1</StartVelocity><StartVelocityVariation>3</StartVelocityVariation>"
        "<StartDeflectionMinAngleXoY>4.0</StartDeflectionMinAngleXoY>"
        "<SRCBLEND>99</SRCBLEND><AlphaRef>300</AlphaRef>"
        "<FramesCount>8</FramesCount><FrameWidth>0</FrameWidth><FrameHeight>64</FrameHeight>"
        "<ParticleWidth>-3</ParticleWidth><ParticleHeight>-3</ParticleHeight>"
        "<ParticleHeightVariation>-0.5</ParticleHeightVariation>"
        "<ParticleColor><a>0.5</a><r>2</r><g>-1</g><b>0.2</b></ParticleColor>";
    // The effectors carry an empty end time span, an empty EndSpeed, no colour children and a
    // negative end width.
    const std::string effectors =
        "<CommonFrames Name=\"F\"><StartTime>2</StartTime><EndTime>2</EndTime></CommonFrames>"
        "<UniqueMovementAcellFromStartSpeed Name=\"U\"><Acceleration>2.5</Acceleration><EndSpeed/>"
        "</UniqueMovementAcellFromStartSpeed>"
        "<CommonColor Name=\"C\"/>"
        "<CommonScale Name=\"S\"><ParticleEndWidth>-1</ParticleEndWidth><ParticleEndHeight>3</ParticleEndHeight>"
        "</CommonScale>";
    CDX9KelBasePSEmitter* e = Only(Read(SystemXml(EmitterXml("EmitterPoint", "A", extra, effectors))));
    ASSERT_NE(e, nullptr) << Log();
    // 50 is cut to 20, so the emitter's MaxParticles is 20 and ParticlesToCreation can never
    // exceed it.
    EXPECT_EQ(e->m_dwParticlesToCreation, 20u);      // capped at MaxParticles
    // A variation of 3 against a start velocity of 1 would let the speed go negative, so variation
    // stays off.
    EXPECT_FALSE(e->m_bVariation);                   // variation above the speed
    // 4.0 radians is above pi (about 3.1416), so the bound is ignored and deflection stays off.
    EXPECT_FALSE(e->m_bDeflection);                  // more than pi
    EXPECT_EQ(e->m_dwSrcBlend, 5u);                  // not a blend value
    EXPECT_EQ(e->m_dwAlphaRef, 0u);                  // not a byte
    EXPECT_TRUE(e->m_Params.vFrames.empty());        // zero frame width refused
    EXPECT_FLOAT_EQ(e->m_Params.fHalfWidth, 0.0f);   // negative width refused
    // The -3 height yields a half height of 1.5, half its magnitude, while the -3 width is refused
    // outright to 0.
    EXPECT_FLOAT_EQ(e->m_Params.fHalfHeight, 1.5f);  // height taken as its size
    // The -0.5 height variation is read as -1.0, the same value the smoke file holds.
    EXPECT_FLOAT_EQ(e->m_Params.fHalfHeightVariation, -1.0f);
    // Each channel is clamped to 0..1 and then quantised to a byte: a 0.5 * 255 = 127.5 rounds to
    // 128; r 2 clamps to 1; g -1 clamps to 0; b 0.2 * 255 = 51.
    EXPECT_FLOAT_EQ(e->m_Params.Color.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(e->m_Params.Color.r, 1.0f);
    EXPECT_FLOAT_EQ(e->m_Params.Color.g, 0.0f);
    EXPECT_FLOAT_EQ(e->m_Params.Color.b, 51.0f / 255.0f);
    auto* frames = Effector<CDX9KelPSEffectorCommonFrames>(e, "F");
    ASSERT_NE(frames, nullptr);
    EXPECT_FLOAT_EQ(frames->m_fStartTime, 2.0f);
    // An end time equal to the start time (2 and 2) is not kept; -1 stands in its place.
    EXPECT_FLOAT_EQ(frames->m_fEndTime, -1.0f);
    auto* afss = Effector<CDX9KelPSEffectorMovementAccelFromStartSpeed>(e, "U");
    ASSERT_NE(afss, nullptr);
    EXPECT_FLOAT_EQ(afss->m_fAcceleration, 1.0f);
    // The acceleration of 2.5 in the file comes back as 1.0, and the empty EndSpeed element gives
    // -1.
    EXPECT_FLOAT_EQ(afss->m_fEndSpeed, -1.0f);
    auto* color = Effector<CDX9KelPSEffectorCommonColor>(e, "C");
    ASSERT_NE(color, nullptr);
    // A colour effector with no children ends at full colour, and its end colour stays on the
    // 0..255 scale, unlike m_Params.Color, which is on 0..1.
    EXPECT_FLOAT_EQ(color->m_EndColor.r, 255.0f);
    EXPECT_FLOAT_EQ(color->m_EndColor.a, 255.0f);
    auto* scale = Effector<CDX9KelPSEffectorCommonScale>(e, "S");
    ASSERT_NE(scale, nullptr);
    // The -1 end width becomes 0, and the end height of 3 becomes a half height of 1.5.
    EXPECT_FLOAT_EQ(scale->m_fEndHalfWidth, 0.0f);
    EXPECT_FLOAT_EQ(scale->m_fEndHalfHeight, 1.5f);
}

TEST_F(Reader, DeflectionWithoutTextSwitchesDeflectionOnWithThatBound)
{
    // An empty deflection element, and a BordersMin that gives x and z but no y.
    CDX9KelBasePSEmitter* e = Only(Read(SystemXml(EmitterXml(
        "EmitterBox", "A", "<StartDeflectionMinAngleXoY/><BordersMin x=\"1\" z=\"-2\"/>"))));
    ASSERT_NE(e, nullptr) << Log();
    EXPECT_TRUE(e->m_bDeflection);
    // With no text, deflection still switches on and the lower bound is -1.
    EXPECT_FLOAT_EQ(e->m_fMinXoY, -1.0f);
    auto* box = static_cast<CDX9KelPSEmitterBox*>(e);
    EXPECT_FLOAT_EQ(box->m_vBordersMin.x, 1.0f);
    // The attribute left out of BordersMin reads as 0.
    EXPECT_FLOAT_EQ(box->m_vBordersMin.y, 0.0f);
    EXPECT_FLOAT_EQ(box->m_vBordersMin.z, -2.0f);
}

// One file the reader must refuse. `what` labels the trace, `xml` is the document text, and
// `message` is a piece of text the log must contain.
struct Refusal {
    std::string what;
    std::string xml;
    const char* message;
};

TEST_F(Reader, BadFilesAreRefusedWithTheirMessages)
{
    const char* base = "CDX9KelParticlesSystemsManager::CreateEmitterFromFile() : not load base emitter data";
    const char* pool = "CDX9KelParticlesSystemsManager::CreatePSFromFile() : an emitter asks for more than 1024 "
                       "particles : ";
    const char* emitters = "CDX9KelParticlesSystemsManager::CreatePSFromFile() : more than 16 emitters : ";
    std::vector<Refusal> cases;
    // Each required element in turn is left out of the emitter by naming it as EmitterXml's fifth
    // argument. Every one of them gives the generic base-data message.
    for (const char* required : {"CreationInterval", "ReleaseInterval", "MaxParticles", "ParticlesToCreation",
                                 "ParticlesToRelease", "Texture", "ParticleWidth", "ParticleHeight", "ParticleColor",
                                 "Life", "AnimationSpeed"})
        cases.push_back({required, SystemXml(EmitterXml("EmitterPoint", "A", "", "", required)), base});
    // An empty, zero or negative MaxParticles is a base-data failure, not a pool-limit one.
    for (const char* count : {"<MaxParticles/>", "<MaxParticles>0</MaxParticles>", "<MaxParticles>-5</MaxParticles>"})
        cases.push_back({count, SystemXml(EmitterXml("EmitterPoint", "A", count)), base});
    // Counts above 1024, including one past the 32-bit range, all give the pool message rather
    // than a parse failure.
    for (const char* count : {"<MaxParticles>1025</MaxParticles>", "<MaxParticles>65536</MaxParticles>",
                              "<MaxParticles>100000000</MaxParticles>", "<MaxParticles>99999999999</MaxParticles>"})
        cases.push_back({count, SystemXml(EmitterXml("EmitterPoint", "A", count)), pool});
    cases.push_back({"empty texture", SystemXml(EmitterXml("EmitterPoint", "A", "<Texture></Texture>")), base});
    cases.push_back({"missing texture file",
                     SystemXml(EmitterXml("EmitterPoint", "A", "<Texture>no\\such.tga</Texture>")), base});
    // An element name the reader has no emitter type for.
    cases.push_back({"unknown emitter", SystemXml("<EmitterCone Name=\"A\"/>"),
                     "CDX9KelParticlesSystemsManager::CreateEmitterFromFile() : not found compatible emitter type"});
    cases.push_back({"unnamed emitter", SystemXml(EmitterXml("EmitterPoint", "", "")),
                     "CDX9KelParticlesSystemsManager::CreateEmitterPoint() : not name"});
    cases.push_back({"unknown effector", SystemXml(EmitterXml("EmitterPoint", "A", "", "<CommonWobble Name=\"W\"/>")),
                     "CDX9KelParticlesSystemsManager::CreateEffectorFromFile() : not found compatible effector type"});
    // Two effectors share the name S, so adding the second one fails.
    cases.push_back({"duplicate effector",
                     SystemXml(EmitterXml("EmitterPoint", "A", "", "<CommonScale Name=\"S\"/><CommonColor Name=\"S\"/>")),
                     "CDX9KelParticlesSystemsManager::CreateEffectorCommonColorForEmitter() : AddEffector failed"});
    // The first emitter is fine, but the second leaves out Life, and the whole file is refused.
    cases.push_back({"second emitter fails",
                     SystemXml(EmitterXml("EmitterPoint", "A", "") + EmitterXml("EmitterBox", "B", "", "", "Life")),
                     base});
    cases.push_back({"duplicate emitter name",
                     SystemXml(EmitterXml("EmitterPoint", "A", "") + EmitterXml("EmitterBox", "A", "")),
                     "CDX9KelParticlesSystem::AddEmitter() : not unique name"});
    // Exactly 1024 passes for the first emitter; the refusal comes only from the second emitter's
    // 1025.
    cases.push_back({"a pool above the cap after a good emitter",
                     SystemXml(EmitterXml("EmitterPoint", "A", "<MaxParticles>1024</MaxParticles>") +
                               EmitterXml("EmitterBox", "B", "<MaxParticles>1025</MaxParticles>")),
                     pool});
    // 17 emitters, one above the limit of 16, each with its own name so uniqueness is not what
    // fails.
    std::string seventeen;
    for (int i = 0; i < 17; ++i) seventeen += EmitterXml("EmitterPoint", "E" + std::to_string(i), "");
    cases.push_back({"seventeen emitters", SystemXml(seventeen), emitters});
    // Unclosed elements are not well-formed XML.
    cases.push_back({"not XML", "<ParticlesSystem><Emitters>",
                     "CDX9KelParticlesSystemsManager::CreatePSFromFile() : xml file not read : "});
    // 100 nested opening brackets. Only the shorter text "xml file not read" is required of the
    // log.
    cases.push_back({"too deep", std::string(100, '<') + "a>", "xml file not read"});
    // Each hostile text is built for the root name ParticlesSystem and must fail at the XML stage.
    for (const auto& h : VornaTest::HostileXmlTexts("ParticlesSystem"))
        cases.push_back({h.name, h.text, "CDX9KelParticlesSystemsManager::CreatePSFromFile() : xml file not read : "});

    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // The live resource count is the number of slots minus the free ones. It must be the same
        // after each refusal, so a refused file leaves nothing registered in the manager.
        const std::size_t before = m_manager.m_vResources.size() - m_manager.m_vFreeSlots.size();
        EXPECT_EQ(Read(c.xml), nullptr);
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
        // Nothing of the refused file stays registered.
        EXPECT_EQ(m_manager.m_vResources.size() - m_manager.m_vFreeSlots.size(), before);
    }
    // A document without the root element yields nothing, silently.
    EXPECT_EQ(Read("<Other/>"), nullptr);
}

// The log holds one line naming the limit and the file, and no other warning
// or error.
void ExpectOnlyComplaint(const std::string& log, const std::string& refusal)
{
    // The refusal must appear as a whole line: the prefix, the limit text with the file's path,
    // and the newline.
    EXPECT_NE(log.find("CDX9KelParticlesSystemsManager::CreatePSFromFile() : " + refusal + "\n"), std::string::npos)
        << log;
    std::istringstream lines(log);
    int complaints = 0;
    for (std::string line; std::getline(lines, line);)
        complaints += line.find("| ERROR ") != std::string::npos || line.find("| WARNING ") != std::string::npos;
    // Exactly one ERROR or WARNING line: the refusal itself.
    EXPECT_EQ(complaints, 1) << log;
}

// Every placed copy of a system builds every emitter's pool, so a file keeps
// to 16 emitters whose pools hold at most 1,024 particles together. A file
// above a limit is refused before anything of it is built: its emitters here
// name a missing texture, so the limit's line is the only one the log holds.
TEST_F(Reader, ASystemKeepsTo16EmittersOfAtMost1024ParticlesTogether)
{
    const std::string tooMany = "more than 16 emitters : ", tooLarge = "an emitter asks for more than 1024 particles : ",
                      together = "the emitters ask for more than 1024 particles : ";
    struct Case {
        std::vector<int> pools;
        std::string refusal; // empty: the file is read
    };
    // The sums hit the cap exactly in the accepted rows: 1024, 512 + 512, and 16 * 64. In the
    // refused rows, a 65536 pool gives tooLarge, and 536 emitters of 64 give tooMany even though
    // their pools total 34304. So the per-emitter and count checks are reported before the total.
    const Case cases[] = {
        {{1024}, ""},
        {{512, 512}, ""},
        {std::vector<int>(16, 64), ""},
        {{512, 513}, together},
        {std::vector<int>(16, 1024), together},
        {{1025}, tooLarge},
        {{20, 65536}, tooLarge},
        {std::vector<int>(17, 1), tooMany},
        {std::vector<int>(536, 64), tooMany},
    };
    for (const Case& c : cases) {
        std::string emitters;
        for (std::size_t i = 0; i < c.pools.size(); ++i) {
            std::string extra = "<MaxParticles>" + std::to_string(c.pools[i]) + "</MaxParticles>";
            // Refused cases also name a missing texture, so any emitter built before the limit
            // check would add its own complaint and break ExpectOnlyComplaint.
            if (!c.refusal.empty()) extra += "<Texture>no\\such.tga</Texture>";
            emitters += EmitterXml("EmitterPoint", "E" + std::to_string(i), extra);
        }
        SCOPED_TRACE(std::to_string(c.pools.size()) + " emitters, the last of " + std::to_string(c.pools.back()));
        // The log is reset and reopened for each case, so Log() and the one-complaint count see
        // only this case.
        g_Log.Reset();
        g_Log.Open((m_folder / "Vorna3Log.log").c_str());
        const std::size_t before = m_manager.m_vResources.size() - m_manager.m_vFreeSlots.size();
        // The refusal names m_folder/limits.xml, the file Read is given as "limits".
        CDX9KelParticlesSystem* s = Read(SystemXml(emitters), "limits");
        if (c.refusal.empty()) {
            ASSERT_NE(s, nullptr) << Log();
            EXPECT_EQ(s->m_vEmitters.size(), c.pools.size());
            EXPECT_EQ(s->m_vEmitters.back()->m_dwMaxParticles, static_cast<DWORD>(c.pools.back()));
            // An accepted system is released, so the next case starts from the same live count.
            m_manager.ReleaseResource(s);
            continue;
        }
        EXPECT_EQ(s, nullptr);
        ExpectOnlyComplaint(Log(), c.refusal + (m_folder / "limits.xml").string());
        EXPECT_EQ(m_manager.m_vResources.size() - m_manager.m_vFreeSlots.size(), before);
    }
    // A name too long to be a path is cut as paths are.
    for (const std::vector<int>& pools : {std::vector<int>{2048}, std::vector<int>(17, 1)}) {
        std::string emitters;
        for (std::size_t i = 0; i < pools.size(); ++i)
            emitters += EmitterXml("EmitterPoint", "E" + std::to_string(i),
                                   "<MaxParticles>" + std::to_string(pools[i]) + "</MaxParticles>");
        TiXmlDocument doc;
        // The document is parsed separately so CreatePSFromDocument can be given a
        // 100000-character path that names no file.
        ASSERT_TRUE(ParseParticlesXml(SystemXml(emitters), doc));
        const std::string path(100000, 'p');
        EXPECT_EQ(m_manager.CreatePSFromDocument(doc, "long", path.c_str()), nullptr);
        // The logged path is cut to kPathSize - 1 characters: that prefix is followed by the
        // newline, and no kPathSize-character prefix appears anywhere.
        EXPECT_NE(Log().find(" : " + path.substr(0, CDX9KelUtils::kPathSize - 1) + "\n"), std::string::npos);
        EXPECT_EQ(Log().find(path.substr(0, CDX9KelUtils::kPathSize)), std::string::npos);
    }
}

// `count` effectors of the five kinds a file may name in turn, named
// "F<n>"; with `comments` a comment before each.
std::string EffectorsXml(int count, bool comments = false)
{
    // Kinds cycle with i % 5, so F0 is CommonMovement and F7 is CommonColor (7 % 5 = 2). Names
    // stay unique, so duplicates never cause a refusal.
    static const char* const kinds[] = {"CommonMovement", "CommonScale", "CommonColor", "CommonFrames",
                                        "UniqueMovementAcellFromStartSpeed"};
    std::string xml;
    for (int i = 0; i < count; ++i) {
        if (comments) xml += "<!-- effector -->";
        xml += std::string("<") + kinds[i % 5] + " Name=\"F" + std::to_string(i) + "\"/>";
    }
    return xml;
}

// Each effector runs over every live particle of its emitter at every step,
// in every placed copy of the system, so an emitter of a file keeps to 16
// effectors, and the pools of a system's emitters times their effectors come
// to at most 4,096 together (a full system of 1,024 particles with four
// effectors on each). A file above either is refused before anything of it
// is built, with one line naming the limit and the file; at the limits it is
// read and copied whole. Effects a little larger than the demo's (its largest
// are one emitter of 128 with 3) are read.
TEST_F(Reader, EffectorsKeepTo16AnEmitterAnd4096ParticlesTimesEffectorsASystem)
{
    const std::string tooMany = "an emitter has more than 16 effectors : ",
                      tooMuch = "the emitters ask for more than 4096 particles x effectors : ";
    struct Emitters {
        int count, pool, effectors;
    };
    struct Case {
        const char* what;
        std::vector<Emitters> emitters;
        bool comments;       // a comment before each effector
        std::string refusal; // empty: the file is read
    };
    // Particles times effectors in the accepted rows: 256 * 16 = 4096, 1024 * 4 = 4096, 16 * 64 *
    // 4 = 4096, 8 * 128 * 4 = 4096. The refused totals are 257 * 16 = 4112, 4096 + 1, 1023 * 4 + 5
    // = 4097, and 7 * 128 * 4 + 127 * 4 + 5 = 4097. More than 16 effectors gives tooMany even
    // where the product is also far above 4096.
    const Case cases[] = {
        {"one emitter of 256 with 16", {{1, 256, 16}}, false, ""},
        {"16 with a comment before each", {{1, 256, 16}}, true, ""},
        {"one of 1,024 with 4", {{1, 1024, 4}}, false, ""},
        {"16 of 64 with 4 each", {{16, 64, 4}}, false, ""},
        {"one of 256 with 16, 12 of 64 with none", {{1, 256, 16}, {12, 64, 0}}, false, ""},
        {"the demo's largest with 4, 8 times", {{8, 128, 4}}, false, ""},
        {"the demo's largest, 128 with 3", {{1, 128, 3}}, false, ""},
        {"a wake of 134 with 3", {{1, 134, 3}}, false, ""},
        {"a smoke of 200 with 3", {{1, 200, 3}}, false, ""},
        {"the demo's splash, 128 with 4", {{1, 128, 4}}, false, ""},
        {"16 of 64 with none", {{16, 64, 0}}, false, ""},
        {"one emitter with 17", {{1, 20, 17}}, false, tooMany},
        {"17 with comments", {{1, 20, 17}}, true, tooMany},
        {"16 of 64 with 462 each", {{16, 64, 462}}, false, tooMany},
        {"one of 1,024 with 7,600", {{1, 1024, 7600}}, false, tooMany},
        {"one emitter of 257 with 16", {{1, 257, 16}}, false, tooMuch},
        {"one of 256 with 16, one of 1 with one", {{1, 256, 16}, {1, 1, 1}}, false, tooMuch},
        {"one of 1,023 with 4, one of 1 with 5", {{1, 1023, 4}, {1, 1, 5}}, false, tooMuch},
        {"the demo's largest with 4, 7 times, one of 127 with 4, one of 1 with 5",
         {{7, 128, 4}, {1, 127, 4}, {1, 1, 5}}, false, tooMuch},
        {"16 of 64 with 16 each", {{16, 64, 16}}, false, tooMuch},
        {"one of 1,024 with 5", {{1, 1024, 5}}, false, tooMuch},
    };
    // The identity matrix is the placement passed to CloneParticleSystem below.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string xml;
        std::vector<int> effectors; // per emitter
        for (const Emitters& e : c.emitters) {
            for (int i = 0; i < e.count; ++i) {
                std::string extra = "<MaxParticles>" + std::to_string(e.pool) + "</MaxParticles>";
                if (!c.refusal.empty()) extra += "<Texture>no\\such.tga</Texture>";
                // Emitter names come from the running count, so they stay unique across every
                // group in a case.
                xml += EmitterXml("EmitterPoint", "E" + std::to_string(effectors.size()), extra,
                                  EffectorsXml(e.effectors, c.comments));
                effectors.push_back(e.effectors);
            }
        }
        g_Log.Reset();
        g_Log.Open((m_folder / "Vorna3Log.log").c_str());
        const std::size_t before = m_manager.m_vResources.size() - m_manager.m_vFreeSlots.size();
        CDX9KelParticlesSystem* s = Read(SystemXml(xml), "effectors");
        if (!c.refusal.empty()) {
            EXPECT_EQ(s, nullptr);
            ExpectOnlyComplaint(Log(), c.refusal + (m_folder / "effectors.xml").string());
            EXPECT_EQ(m_manager.m_vResources.size() - m_manager.m_vFreeSlots.size(), before);
            continue;
        }
        ASSERT_NE(s, nullptr) << Log();
        // The copy must hold the same emitters with the same effector counts, so cloning keeps a
        // system at the limits whole.
        CDX9KelParticlesSystem* copy = m_manager.CloneParticleSystem(s, "copy", 1.0f, &identity);
        ASSERT_NE(copy, nullptr) << Log();
        for (CDX9KelParticlesSystem* system : {s, copy}) {
            ASSERT_EQ(system->m_vEmitters.size(), effectors.size());
            for (std::size_t i = 0; i < effectors.size(); ++i)
                EXPECT_EQ(system->m_vEmitters[i]->m_vEffectors.size(), static_cast<std::size_t>(effectors[i]));
        }
        // The limits are the file's: the battle still adds its wind to a
        // placed copy at them.
        EXPECT_NE(m_manager.CreateEffectorCommonMovementForEmitter(copy->m_vEmitters[0], "Wind"), nullptr);
        // Both systems are released before the next case reads a file.
        m_manager.ReleaseResource(copy);
        m_manager.ReleaseResource(s);
    }
}

// Every particle file of the demo is read.
TEST_F(Reader, EveryDemoFileIsRead)
{
    LinkDemoFolders();
    const std::filesystem::path dir = std::filesystem::path(VORNA_BIN_DIR) / "Particles";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".xml") continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        const std::string name = entry.path().stem().string();
        // Each system is named after its file's stem.
        CDX9KelParticlesSystem* s = m_manager.CreatePSFromFile(entry.path().c_str(), name.c_str());
        ASSERT_NE(s, nullptr) << Log();
        ASSERT_FALSE(s->m_vEmitters.empty());
        // Every demo emitter has at least one effector.
        for (const CDX9KelBasePSEmitter* e : s->m_vEmitters) EXPECT_FALSE(e->m_vEffectors.empty());
    }
    // Nine is the smallest number of demo files accepted, so an empty or wrong folder fails here.
    EXPECT_GE(files, 9);
    // Warnings are allowed here; only ERROR lines fail the test.
    EXPECT_EQ(Log().find("| ERROR "), std::string::npos) << Log();
}

TEST_F(Reader, CommentsAreSkippedWhereverChildrenAreWalked)
{
    // Comment nodes sit among the emitters and among the effectors. Neither may be taken for an
    // element or make the read fail.
    CDX9KelParticlesSystem* s = Read(SystemXml("<!-- one -->" + EmitterXml("EmitterPoint", "A", "",
                                                                            "<!-- two --><CommonScale Name=\"S\"/>")));
    ASSERT_NE(s, nullptr) << Log();
    ASSERT_EQ(s->m_vEmitters.size(), 1u);
    EXPECT_EQ(s->m_vEmitters[0]->m_vEffectors.size(), 1u);
}

} // namespace
} // namespace ParticlesTest
