/*
 * Runs the renderer against a recording device and checks what reaches it: state values, numbers
 * of calls and lines in trace.txt. The fixture provides an initialised renderer with the device
 * and system behind it; a test typically clears the call log, acts and counts, so a count covers
 * what came after the last clear. Much of this concerns the renderer's state caches: a repeated
 * value must cause no call, yet must arrive again once there is a new device. Initialise makes a
 * new device, so a test that calls it fetches the pointer from the system again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "RenderFixture.h"
#include "render/Font.h"
#include "render/Texture.h"
#include "render/TextureManager.h"

using namespace platform;

namespace {

// Each label is looked up with " - Supported." added and must occur exactly once, so a probe that
// is renamed, dropped or run twice fails the first test.
const char* const kProbeLabels[] = {
    "Stencil Buffer",     "Stencil Fail Keep",  "Stencil Fail Zero",    "Stencil Fail Incr",
    "Stencil Fail Decr",  "Stencil ZFail Keep", "Stencil ZFail Zero",   "Stencil ZFail Incr",
    "Stencil ZFail Decr", "Stencil Pass Keep",  "Stencil Pass Zero",    "Stencil Pass Incr",
    "Stencil Pass Decr",  "Stencil Func Never", "Stencil Func Less",    "Stencil Func Equal",
    "Stencil Func Greater", "Stencil Func Always",
};

// A range test, so it holds only while the stencil states lie next to each other in RenderState,
// with StencilEnable lowest and StencilWriteMask highest. A stencil state numbered outside those
// two would slip past NoStencilTest unnoticed.
bool IsStencilState(uint32_t state) {
    return state >= static_cast<uint32_t>(RenderState::StencilEnable) &&
           state <= static_cast<uint32_t>(RenderState::StencilWriteMask);
}

}  // namespace

using RendererTest = RenderFixture;

// The body never initialises anything: the fixture has done so, and the trace it left is read
// here. Every line is expected once, so a second initialisation into the same trace would fail as
// surely as a missing line.
TEST_F(RendererTest, InitialiseTracesTheDeviceAndEveryStencilProbe) {
    const std::string trace = "trace.txt";
    EXPECT_EQ(CountLines(trace, "Initialising 3D engine using DX API."), 1);
    EXPECT_EQ(CountLines(trace, "= Resolution: 800 x 600 (Windowed)"), 1);
    EXPECT_EQ(CountLines(trace, "= Direct3D object created"), 1);
    EXPECT_EQ(CountLines(trace, "= Direct3D device created. Surface format: ZBuffer-24, Stencil-8."), 1);
    EXPECT_EQ(CountLines(trace, "Direct3D HAL capabilities:"), 1);
    EXPECT_EQ(CountLines(trace, "\t* Support mipmaped textures;"), 1);
    EXPECT_EQ(CountLines(trace, "\t* Support non square textures;"), 1);
    for (const char* label : kProbeLabels)
        EXPECT_EQ(CountLines(trace, std::string(label) + " - Supported."), 1) << label;
    EXPECT_EQ(CountLines(trace, "End initialising 3D engine using DX API."), 1);

    const PresentParameters& p = device->Parameters();
    EXPECT_TRUE(p.windowed);
    EXPECT_EQ(p.autoDepthStencilFormat, Format::D24S8);
    EXPECT_TRUE(renderer->HasStencil());
    // The probes put every state back.
    EXPECT_EQ(RenderState(RenderState::StencilFunc), Cmp::Always);
    // Reading the states back from the device shows what the probes left there, whatever the
    // renderer's own caches say.
    EXPECT_EQ(RenderState(RenderState::StencilPass), StencilOp::Keep);
}

// The steps run in order on one renderer and each starts from the state the step before left
// behind, so rows can't be reordered or removed without working out the later counts again.
TEST_F(RendererTest, BlendReachesTheDeviceOnlyOnChange) {
    struct Step {
        bool enable;
        int src, dest;
        size_t sets;  // AlphaBlendEnable writes this step causes
        uint32_t srcBlend, destBlend;
    };
    // Switching blending off also sets both factors to Zero, and while it is off new factors are
    // ignored: {false, 1, 1} writes nothing and leaves Zero, Zero. While it is on, a changed
    // factor writes AlphaBlendEnable again although its value stays the same, which is why the
    // last two rows count one write each. Source factor 9 comes out as Blend::Zero.
    const Step steps[] = {
        {false, 0, 0, 0, Blend::One, Blend::Zero},  // already off: nothing
        {true, 4, 5, 1, Blend::SrcAlpha, Blend::InvSrcAlpha},
        {true, 4, 5, 0, Blend::SrcAlpha, Blend::InvSrcAlpha},
        {false, 0, 0, 1, Blend::Zero, Blend::Zero},
        {false, 1, 1, 0, Blend::Zero, Blend::Zero},
        {true, 6, 6, 1, Blend::InvSrcColor, Blend::InvSrcColor},
        {true, 9, 1, 1, Blend::Zero, Blend::One},
        {true, 3, 1, 1, Blend::DestColor, Blend::One},
    };
    for (const Step& step : steps) {
        // Clearing the log limits the count to this step. The state values are not cleared with
        // it, so a step with no writes still finds the factors of an earlier one.
        device->ClearCalls();
        renderer->SetBlend(step.enable, static_cast<BlendFactor>(step.src),
                           static_cast<BlendFactor>(step.dest));
        EXPECT_EQ(device->CountRenderStateSets(RenderState::AlphaBlendEnable), step.sets)
            << step.src << "," << step.dest;
        EXPECT_EQ(RenderState(RenderState::SrcBlend), step.srcBlend);
        EXPECT_EQ(RenderState(RenderState::DestBlend), step.destBlend);
    }
}

// Checks three things in turn: which arguments go with an operation on stage 0 and on a later
// stage, that repeating a value stays silent, and that a changed filter gets through.
TEST_F(RendererTest, StageOperationsSetArgumentsPerStageAndCache) {
    // Stage 12 must cause no device call at all. The count that follows has no ClearCalls before
    // it, so it also relies on the log holding no stage write when the test body starts.
    renderer->SetStageColorOp(12, TextureOp::Modulate);
    EXPECT_EQ(device->Count(DeviceCallKind::SetTextureStageState), 0u);

    renderer->SetStageColorOp(1, TextureOp::Modulate);
    EXPECT_EQ(StageState(1, StageState::ColorArg1), StageArg::Diffuse);
    EXPECT_EQ(StageState(1, StageState::ColorArg2), StageArg::Current);
    EXPECT_EQ(StageState(1, StageState::ColorOp), StageOp::Modulate);

    // The second argument depends on the stage: stage 0 takes the texture, while stage 1 above
    // took Current, the result of the stage before it.
    renderer->SetStageColorOp(0, TextureOp::SelectArg2);
    EXPECT_EQ(StageState(0, StageState::ColorArg2), StageArg::Texture);
    EXPECT_EQ(StageState(0, StageState::ColorOp), StageOp::SelectArg2);

    renderer->SetStageAlphaOp(0, TextureOp::Add);
    EXPECT_EQ(StageState(0, StageState::AlphaArg1), StageArg::Diffuse);
    EXPECT_EQ(StageState(0, StageState::AlphaArg2), StageArg::Texture);
    EXPECT_EQ(StageState(0, StageState::AlphaOp), StageOp::Add);
    // An operation number the renderer has no mapping for turns the stage's alpha operation off
    // instead of passing the number on to the device.
    renderer->SetStageAlphaOp(0, static_cast<TextureOp>(17));
    EXPECT_EQ(StageState(0, StageState::AlphaOp), StageOp::Disable);

    // The first two calls repeat values set above, the last two repeat what the renderer starts
    // with: mip filtering on for stage 0 and texture filtering on. None may reach the device.
    device->ClearCalls();
    renderer->SetStageColorOp(1, TextureOp::Modulate);
    renderer->SetStageColorOp(0, TextureOp::SelectArg2);
    renderer->SetMipFilter(0, true);
    renderer->SetTextureFiltering(true);
    EXPECT_EQ(device->Count(DeviceCallKind::SetTextureStageState), 0u);

    renderer->SetMipFilter(0, false);
    EXPECT_EQ(StageState(0, StageState::MipFilter), TexFilter::None);
    // One switch drives both filters. Off gives Point, seen here in the magnifying filter, and on
    // gives Anisotropic, seen in the minifying one.
    renderer->SetTextureFiltering(false);
    EXPECT_EQ(StageState(0, StageState::MagFilter), TexFilter::Point);
    renderer->SetTextureFiltering(true);
    EXPECT_EQ(StageState(0, StageState::MinFilter), TexFilter::Anisotropic);
}

// The bias is subtracted from m[14], the constant added to depth before the divide, so a biased
// surface comes out slightly nearer. With near 0.05 and far 500 the unbiased value is -25 /
// 499.95, about -0.050005, and a bias of 2 takes off 0.00002, that is 0.00001 per unit. The scale
// entries m[0], m[10] and m[11] stay as they are without bias.
TEST_F(RendererTest, DepthBiasMovesTheProjectionTowardsTheCamera) {
    const float nearPlane = 0.05f;
    const float farPlane = 500.0f;
    const float unbiased = -nearPlane * farPlane / (farPlane - nearPlane);
    float m[16];

    renderer->SetDepthBias(2);
    device->GetTransform(TransformType::Projection, m);
    EXPECT_FLOAT_EQ(m[14], unbiased - 0.00002f);
    EXPECT_FLOAT_EQ(m[0], 1.5f);
    EXPECT_FLOAT_EQ(m[11], 1.0f);
    EXPECT_FLOAT_EQ(m[10], farPlane / (farPlane - nearPlane));

    // The bias is 2 at this point, so the first call changes it and sends a matrix; the second
    // finds 0 in the cache and sends none.
    device->ClearCalls();
    renderer->SetDepthBias(0);
    renderer->SetDepthBias(0);
    EXPECT_EQ(device->Count(DeviceCallKind::SetTransform), 1u);
    device->GetTransform(TransformType::Projection, m);
    EXPECT_FLOAT_EQ(m[14], unbiased);

    // Without perspective the three entries read here are those of an identity matrix: scale 1, no
    // depth offset and w left at 1.
    renderer->SetPerspective(false);
    device->GetTransform(TransformType::Projection, m);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[14], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST_F(RendererTest, ProjectionAndViewportFollowTheBackBuffer) {
    // 800 x 600: m22 = 1.5 * W / H with W / H = aspect.
    Matrix4 m = renderer->GetProjectionMatrix();
    // The vertical scale is the horizontal 1.5 times the aspect ratio: 1.5 * 800 / 600 = 2, so a
    // square stays square on the 800 x 600 buffer.
    EXPECT_FLOAT_EQ(m.m[1][1], 1.5f * 800.0f / 600.0f);
    const Viewport& viewport = renderer->GetViewport();
    EXPECT_EQ(viewport.width, 800u);
    EXPECT_EQ(viewport.height, 600u);
    EXPECT_EQ(viewport.y, 0u);
}

// A reset leaves the device with no texture bound, while the renderer may still remember the last
// one. If that memory survived, the same texture would look already bound and the stage would stay
// empty; the third SetStageTexture must therefore reach the device.
TEST_F(RendererTest, StageTextureIsBoundAgainAfterARestore) {
    std::vector<uint32_t> pixels(4, 0xFF102030);
    Texture* t = GetTextureManager()->CreateFromMemory(pixels.data(), 2, 2);
    ASSERT_NE(t->GetD3DTexture(), nullptr);
    device->ClearCalls();
    renderer->SetStageTexture(0, t);
    renderer->SetStageTexture(0, t);
    EXPECT_EQ(device->Count(DeviceCallKind::SetTexture), 1u);

    // The usual way these tests lose a device: BeginFrame fails while it is lost, and the first
    // BeginFrame after RegainDevice resets it and succeeds.
    device->LoseDevice();
    EXPECT_FALSE(renderer->BeginFrame());
    device->RegainDevice();
    EXPECT_TRUE(renderer->BeginFrame());
    DeviceTexture* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);

    device->ClearCalls();
    renderer->SetStageTexture(0, t);
    ASSERT_EQ(device->Count(DeviceCallKind::SetTexture), 1u);
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, t->GetD3DTexture());
    // GetTexture adds a reference to what it returns, so the test gives it back. The earlier call
    // needs no Release, as it is expected to return null.
    if (bound != nullptr) bound->Release();
}

TEST_F(RendererTest, ResetRestoresDeviceDefaultsAndKeepsTheCaches) {
    // Three values that differ from the starting ones, so that after the reset a value kept in a
    // cache can be told from a default.
    renderer->SetDepthBias(3);
    renderer->SetZWrite(false);
    renderer->SetMipFilter(1, false);
    device->SetStrictReset(true);  // every default-pool object must be released first

    device->LoseDevice();
    EXPECT_FALSE(renderer->BeginFrame());
    device->RegainDevice();
    ASSERT_TRUE(renderer->BeginFrame());
    // Two BeginFrame calls but a single reset: while the device is lost, no reset is counted.
    EXPECT_EQ(device->ResetCount(), 1u);

    EXPECT_EQ(StageState(0, StageState::ColorOp), StageOp::Modulate2x);
    EXPECT_EQ(StageState(0, StageState::ColorArg1), StageArg::Texture);
    EXPECT_EQ(StageState(0, StageState::ColorArg2), StageArg::Diffuse);
    EXPECT_EQ(StageState(1, StageState::ColorOp), StageOp::Disable);
    EXPECT_EQ(StageState(1, StageState::ColorArg2), StageArg::Current);
    EXPECT_EQ(StageState(0, StageState::MipFilter), TexFilter::Linear);
    // Only stage 1 had its mip filter switched off before the reset, so it alone comes back as
    // None, with stages 0 and 2 on Linear. The setting was put back from the cache, stage by
    // stage.
    EXPECT_EQ(StageState(1, StageState::MipFilter), TexFilter::None);
    EXPECT_EQ(StageState(2, StageState::MipFilter), TexFilter::Linear);
    EXPECT_EQ(StageState(1, StageState::TexCoordIndex), 1u);
    EXPECT_EQ(StageState(1, StageState::MagFilter), TexFilter::Linear);
    EXPECT_EQ(RenderState(RenderState::StencilEnable), 1u);
    EXPECT_EQ(RenderState(RenderState::StencilMask), 0xFFFFFFFFu);
    EXPECT_EQ(RenderState(RenderState::FillMode), Fill::Solid);
    // Frame states follow the caches, the projection is the unbiased one.
    EXPECT_EQ(RenderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(renderer->GetOptions().cache.depthBias, 3);
    float m[16];
    device->GetTransform(TransformType::Projection, m);
    // Flat index 14 is row 3, column 2 of the matrix: 3 * 4 + 2.
    EXPECT_FLOAT_EQ(m[14], renderer->PerspectiveMatrix(0).m[3][2]);

    const std::string trace = "trace.txt";
    // The counts cover both BeginFrame calls, the one that failed and the one that restored the
    // device. The last line must be absent because the restore worked.
    EXPECT_EQ(CountLines(trace, "Failed to begin render for unknown reason."), 1);
    EXPECT_EQ(CountLines(trace, "Failed to begin render. Try restore."), 1);
    EXPECT_EQ(CountLines(trace, "Begin restoring render surfaces"), 1);
    EXPECT_EQ(CountLines(trace, "End restoring render surfaces"), 1);
    EXPECT_EQ(CountLines(trace, "Failed to begin render after restore."), 0);
}

// Every entry is run three times: to fill the caches, to show that a repeat is silent, and on a
// new device, where it must get through again. An entry is only useful if its value differs from
// the starting one; otherwise the third run would rightly write nothing and the test would fail.
TEST_F(RendererTest, ANewDeviceStartsEveryStateCacheAgain) {
    Texture empty;  // no image: binding it binds none
    // The call kind in reaches is the one whose count must rise on the new device; name only
    // labels a failure.
    struct Switch {
        const char* name;
        std::function<void()> change;
        DeviceCallKind reaches;
    };
    const Switch cached[] = {
        {"colour op", [&] { renderer->SetStageColorOp(3, TextureOp::Add); }, DeviceCallKind::SetTextureStageState},
        {"alpha op", [&] { renderer->SetStageAlphaOp(2, TextureOp::Add); }, DeviceCallKind::SetTextureStageState},
        {"depth writes", [&] { renderer->SetZWrite(false); }, DeviceCallKind::SetRenderState},
        {"mip filter", [&] { renderer->SetMipFilter(4, false); }, DeviceCallKind::SetTextureStageState},
        {"blend", [&] { renderer->SetBlend(true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha); },
         DeviceCallKind::SetRenderState},
        {"filtering", [&] { renderer->SetTextureFiltering(false); }, DeviceCallKind::SetTextureStageState},
        {"depth bias", [&] { renderer->SetDepthBias(5); }, DeviceCallKind::SetTransform},
        {"stage texture", [&] { renderer->SetStageTexture(0, &empty); }, DeviceCallKind::SetTexture},
    };
    for (const Switch& s : cached) s.change();
    // Fill and culling are left out of the table and are checked by their value on the new device
    // instead.
    renderer->SetFillSolid(false);
    renderer->DisableCulling();
    device->ClearCalls();
    for (const Switch& s : cached) s.change();
    ASSERT_EQ(device->Calls().size(), 0u) << "the same values again stay in the caches";

    // Initialise replaces the device, so the fixture's pointer is moved to the new one at once;
    // everything after this must count on that device, not the old one.
    ASSERT_TRUE(renderer->Initialise(nullptr, 800, 600, false, false));
    device = system->LastDevice();
    EXPECT_TRUE(renderer->GetOptions().cache == RenderStateCache{});
    for (const Switch& s : cached) {
        device->ClearCalls();
        s.change();
        EXPECT_GT(device->Count(s.reaches), 0u) << s.name << " did not reach the new device";
    }
    // Fill and culling come back to their defaults on the new device.
    EXPECT_EQ(RenderState(RenderState::FillMode), Fill::Solid);
    // The culling default is checked only after BeginFrame, unlike the fill mode, which is right
    // as soon as Initialise returns.
    ASSERT_TRUE(renderer->BeginFrame());
    EXPECT_EQ(RenderState(RenderState::CullMode), Cull::CCW);
}

// Losing and regaining the device leaves it in need of a reset, and FailNext makes that one reset
// fail. BeginFrame then reports failure so the caller skips the frame; the next call tries again
// and succeeds, because only a single failure was arranged.
TEST_F(RendererTest, FailedResetLeavesTheFrameSkipped) {
    device->LoseDevice();
    device->RegainDevice();
    device->FailNext(DeviceCallKind::Reset, Result::DeviceLost);
    EXPECT_FALSE(renderer->BeginFrame());
    const std::string trace = "trace.txt";
    EXPECT_EQ(CountLines(trace, "Failed to reset D3D Device"), 1);
    EXPECT_EQ(CountLines(trace, "End restoring render surfaces - with errors."), 1);
    EXPECT_EQ(CountLines(trace, "Failed to begin render after restore."), 1);
    EXPECT_TRUE(renderer->BeginFrame());
}

// One whole frame in the order the renderer needs: begin, end, present. Colour, depth and stencil
// are cleared by a single Clear, and the frame number stands at 1 afterwards.
TEST_F(RendererTest, FrameCycleClearsAllBuffersAndCountsFrames) {
    ASSERT_TRUE(renderer->BeginFrame());
    auto clears = device->CallsOf(DeviceCallKind::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].state, ClearFlag::Target | ClearFlag::ZBuffer | ClearFlag::Stencil);
    EXPECT_EQ(RenderState(RenderState::Lighting), 0u);
    EXPECT_EQ(RenderState(RenderState::CullMode), Cull::CCW);
    EXPECT_TRUE(renderer->EndFrame());
    EXPECT_TRUE(renderer->PresentFrame());
    EXPECT_EQ(device->PresentCount(), 1u);
    EXPECT_EQ(renderer->GetStatistics().frameNumber, 1);
}

// The device is lost between begin and end. Both remaining steps must return false and leave a
// trace line, and the present count must stay at 0.
TEST_F(RendererTest, LostDeviceAtPresentIsReportedAndNothingPresented) {
    ASSERT_TRUE(renderer->BeginFrame());
    device->LoseDevice();
    EXPECT_FALSE(renderer->EndFrame());
    EXPECT_FALSE(renderer->PresentFrame());
    EXPECT_EQ(device->PresentCount(), 0u);
    EXPECT_EQ(CountLines("trace.txt", "Failed to end render"), 1);
    EXPECT_EQ(CountLines("trace.txt", "Failed to update window"), 1);
}

class NoStencilTest : public RenderFixture {
protected:
    // The system has to refuse stencil formats before the renderer chooses its depth format, so
    // this is set in the fixture's hook and not in the test body.
    void Configure(RecordingSystem& s) override { s.SetStencilAvailable(false); }
};

TEST_F(NoStencilTest, UsesD16AndTouchesNoStencilState) {
    EXPECT_FALSE(renderer->HasStencil());
    EXPECT_EQ(device->Parameters().autoDepthStencilFormat, Format::D16);
    EXPECT_EQ(CountLines("trace.txt",
                         "= Direct3D device created. Surface format: ZBuffer-16, Stencil-0 (video "
                         "does not support 8bit stencil buffer.."),
              1);

    // Asking Direct3D to clear a stencil buffer that isn't there makes the whole Clear fail,
    // colour and depth included, so the flag must be left out.
    ASSERT_TRUE(renderer->BeginFrame());
    auto clears = device->CallsOf(DeviceCallKind::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].state, ClearFlag::Target | ClearFlag::ZBuffer);

    // Runs all the shadow presets in their drawing order, then goes through every render state
    // written. EndStencilShadows(true) clears the stencil on a device that has one; here it must
    // not call Clear.
    device->ClearCalls();
    renderer->SetShadowVolumeFrontFaces();
    renderer->SetShadowVolumeBackFaces();
    renderer->SetStencilLitPass();
    renderer->SetStencilDrawOnce();
    renderer->EndStencilShadows(true);
    for (const DeviceCall& call : device->CallsOf(DeviceCallKind::SetRenderState))
        EXPECT_FALSE(IsStencilState(call.state)) << call.state;
    EXPECT_EQ(device->Count(DeviceCallKind::Clear), 0u);
    // The presets still set their depth, culling and blending states.
    EXPECT_EQ(RenderState(RenderState::ZFunc), Cmp::LessEqual);
    EXPECT_GT(device->CountRenderStateSets(RenderState::CullMode, Cull::CW), 0u);
    EXPECT_EQ(device->CountRenderStateSets(RenderState::SrcBlend, Blend::One), 1u);
}

TEST_F(RendererTest, ShadowPresetsCountThroughTheStencil) {
    renderer->SetZWrite(false);  // the front-face preset must still write it
    device->ClearCalls();
    renderer->SetShadowVolumeFrontFaces();
    // Two writes with the value ending at 0: the preset turns depth writes on for its own work,
    // then puts back the setting it found.
    EXPECT_EQ(device->CountRenderStateSets(RenderState::ZWriteEnable), 2u);
    EXPECT_EQ(RenderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(RenderState(RenderState::StencilZFail), StencilOp::Incr);
    EXPECT_EQ(RenderState(RenderState::StencilFunc), Cmp::Always);
    // Factors Zero and One multiply the new colour by 0 and the old by 1, so drawing a volume
    // changes the stencil and leaves the picture alone.
    EXPECT_EQ(RenderState(RenderState::SrcBlend), Blend::Zero);
    EXPECT_EQ(RenderState(RenderState::DestBlend), Blend::One);

    // Back faces undo what front faces counted: a pixel where both fail the depth test gets +1 and
    // then -1 and is back at its starting value.
    renderer->SetShadowVolumeBackFaces();
    EXPECT_EQ(RenderState(RenderState::CullMode), Cull::CW);
    EXPECT_EQ(RenderState(RenderState::StencilZFail), StencilOp::Decr);

    // The lit pass only reads the counts: it compares for equality and keeps the stencil on a
    // depth failure. It also turns depth writes on, although the caller had switched them off.
    renderer->SetStencilLitPass();
    EXPECT_EQ(RenderState(RenderState::StencilFunc), Cmp::Equal);
    EXPECT_EQ(RenderState(RenderState::StencilZFail), StencilOp::Keep);
    EXPECT_EQ(RenderState(RenderState::ZWriteEnable), 1u);

    device->ClearCalls();
    renderer->EndStencilShadows(true);
    auto clears = device->CallsOf(DeviceCallKind::Clear);
    ASSERT_EQ(clears.size(), 1u);
    // Only the stencil is cleared, because the frame's colour and depth are still needed by
    // whatever is drawn next.
    EXPECT_EQ(clears[0].state, static_cast<uint32_t>(ClearFlag::Stencil));
    EXPECT_EQ(RenderState(RenderState::StencilEnable), 0u);
    EXPECT_EQ(RenderState(RenderState::AlphaBlendEnable), 0u);
}

// The fourth argument of Initialise asks for full screen, the fifth for antialiasing. With both
// format checks accepted the device gets two samples; when the second is refused it falls back to
// none and still has its stencil.
TEST_F(RendererTest, AntialiasingNeedsTheSecondDepthCheck) {
    ASSERT_TRUE(renderer->Initialise(nullptr, 640, 480, true, true));
    RecordingDevice* first = system->LastDevice();
    EXPECT_EQ(first->Parameters().multiSampleType, MultiSample::Samples2);
    EXPECT_EQ(first->Parameters().backBufferWidth, 640u);
    EXPECT_FALSE(first->Parameters().windowed);
    EXPECT_EQ(first->Parameters().fullScreenPresentationInterval, PresentInterval::Immediate);

    // The answers are used up in the order they are queued: Ok goes to the check for the stencil
    // format, NotAvailable to the one for antialiasing.
    system->QueueDepthStencilResult(Result::Ok);
    system->QueueDepthStencilResult(Result::NotAvailable);
    ASSERT_TRUE(renderer->Initialise(nullptr, 640, 480, false, true));
    RecordingDevice* second = system->LastDevice();
    EXPECT_EQ(second->Parameters().multiSampleType, MultiSample::None);
    EXPECT_TRUE(renderer->HasStencil());
}

namespace {

// Must match the font's vertex layout field for field, since the recorded bytes are cast to it:
// four floats, a colour and two floats, 28 bytes. The rhw field means positions are already in
// pixels.
struct TextVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// The characters a font draw shows, read back from the glyph corners of its quads.
std::string ReadText(const DeviceCall& draw, const Font& font) {
    // A draw counts triangles, two to a glyph, and each glyph takes six vertices with its top left
    // corner second: for two characters the corners are vertices 1 and 7. The texture coordinates
    // are compared exactly, as they should be unaltered copies from the glyph table. A quad that
    // matches no glyph reads as '?'.
    std::string text;
    const TextVertex* v = reinterpret_cast<const TextVertex*>(draw.vertices.data());
    for (uint32_t quad = 0; quad < draw.count / 2; ++quad) {
        const TextVertex& topLeft = v[quad * 6 + 1];
        char found = '?';
        for (int c = Font::kFirstChar; c <= Font::kLastChar; ++c)
            if (font.Glyph(c)[0] == topLeft.u && font.Glyph(c)[1] == topLeft.v) found = static_cast<char>(c);
        text += found;
    }
    return text;
}

}  // namespace

TEST_F(RendererTest, StatisticsLinesShowTimeRateAndCounts) {
    renderer->SetShowStatistics(true);
    ASSERT_TRUE(renderer->BeginFrame());
    // Set after BeginFrame, so nothing it does to the timing can disturb them. 65000 ms is 65
    // seconds, shown as 1:05.
    renderer->GetOptions().totalMilliseconds = 65000;
    renderer->GetOptions().framesPerSecond = 60;
    // The two calls add up to 10 + 5 = 15 triangles and 30 + 15 = 45 vertices, and count as two
    // draw calls.
    renderer->GetStatistics().AddStatic(10, 30);
    renderer->GetStatistics().AddDynamic(5, 15);
    device->ClearCalls();
    ASSERT_TRUE(renderer->EndFrame());

    auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(draws.size(), 7u);
    const std::string frame = "Frame: " + std::to_string(renderer->GetStatistics().frameNumber);
    const std::string expected[] = {"Time: 1:05  FPS: 60", frame,         "Tri: 15/fr", "Vert: 45/fr",
                                    "Dyn Tri: 5",          "Sta Tri: 10", "Calls: 2"};
    // The time stands alone on the left at x 5; the other six lines form a column at x 700, which
    // starts level with it and goes down in steps of 15. Each corner is half a pixel less, so that
    // texels fall exactly on pixels.
    const float expectedY[] = {5, 5, 20, 35, 50, 65, 80};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(ReadText(draws[i], *renderer->GetFont()), expected[i]);
        const TextVertex* v = reinterpret_cast<const TextVertex*>(draws[i].vertices.data());
        EXPECT_FLOAT_EQ(v[1].x, i == 0 ? 4.5f : 699.5f) << i;
        EXPECT_FLOAT_EQ(v[1].y, expectedY[i] - 0.5f) << i;
        EXPECT_EQ(v[1].colour, 0xFF969696u);
    }
    EXPECT_EQ(device->Count(DeviceCallKind::EndScene), 1u);
}

// A created target has a texture, while the one wrapping the current back buffer has only a
// surface. Both can be given to SetRenderTarget.
TEST_F(RendererTest, RenderTargetsAreCreatedAndBound) {
    Texture* target = renderer->CreateRenderTarget();
    ASSERT_NE(target, nullptr);
    SurfaceDesc desc;
    ASSERT_EQ(target->GetD3DTexture()->GetLevelDesc(0, desc), Result::Ok);
    EXPECT_EQ(desc.width, 800u);
    EXPECT_EQ(desc.format, Format::X8R8G8B8);
    EXPECT_EQ(desc.pool, Pool::Default);
    EXPECT_EQ(CountLines("trace.txt", "VorelDXRenderer: Created one render target."), 1);

    Texture* screen = renderer->GetRenderTarget();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->GetSurface(), nullptr);
    EXPECT_EQ(screen->GetD3DTexture(), nullptr);

    EXPECT_TRUE(renderer->SetRenderTarget(target));
    EXPECT_NE(device->CurrentRenderTarget(), screen->GetSurface());
    EXPECT_TRUE(renderer->SetRenderTarget(screen));
    EXPECT_EQ(device->CurrentRenderTarget(), screen->GetSurface());

    // A refused switch returns false and traces the result as a number, 2156 for InvalidCall.
    device->FailNext(DeviceCallKind::SetRenderTarget, Result::InvalidCall);
    EXPECT_FALSE(renderer->SetRenderTarget(target));
    EXPECT_EQ(CountLines("trace.txt", "VorelDXRenderer: Failed to set render target (2156)."), 1);

    // Both textures belong to the caller, who deletes them here while the fixture's device still
    // exists.
    delete target;
    delete screen;
    system->SetRenderTargetTextures(false);
    EXPECT_EQ(renderer->CreateRenderTarget(), nullptr);
}

// Covers the two ways to end up without a device: the system fails to create one, or there is no
// system at all. The frame calls must then return false instead of using a missing device.
TEST_F(RendererTest, InitialiseFailsWithoutSystemOrDevice) {
    system->FailNext(DeviceCallKind::CreateDevice, Result::NotAvailable);
    EXPECT_FALSE(renderer->Initialise(nullptr, 800, 600, false, false));
    EXPECT_EQ(renderer->GetDevice(), nullptr);
    EXPECT_EQ(CountLines("trace.txt", "===ERROR=== : Failed to create Direct3D Device."), 1);
    EXPECT_FALSE(renderer->BeginFrame());

    SetGraphicsSystemFactory([](uint32_t) -> GraphicsSystem* { return nullptr; });
    EXPECT_FALSE(renderer->Initialise(nullptr, 800, 600, false, false));
    EXPECT_EQ(CountLines("trace.txt", "===ERROR=== : Failed to create DirectDraw object."), 1);
    EXPECT_FALSE(renderer->PresentFrame());
    EXPECT_FALSE(renderer->EndFrame());
}

// Each real switch costs one reset, and asking for the mode already in use costs none: three
// calls, two resets. The back buffer keeps its 800 x 600 throughout.
TEST_F(RendererTest, SwitchingToFullScreenAndBackResetsWithTheSameBackBuffer) {
    device->SetStrictReset(true);  // the switch releases the default-pool objects first
    EXPECT_EQ(device->Parameters().backBufferWidth, 800u);  // a window too has a back buffer of its own size

    ASSERT_TRUE(renderer->SetFullScreen(true));
    EXPECT_EQ(device->ResetCount(), 1u);
    EXPECT_FALSE(device->Parameters().windowed);
    EXPECT_EQ(device->Parameters().backBufferWidth, 800u);
    EXPECT_EQ(device->Parameters().backBufferHeight, 600u);
    EXPECT_TRUE(renderer->IsFullScreen());
    int w = 0, h = 0;
    renderer->GetSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);

    ASSERT_TRUE(renderer->SetFullScreen(true));  // already there: nothing to do
    EXPECT_EQ(device->ResetCount(), 1u);
    ASSERT_TRUE(renderer->SetFullScreen(false));
    EXPECT_EQ(device->ResetCount(), 2u);
    EXPECT_TRUE(device->Parameters().windowed);
    EXPECT_FALSE(renderer->IsFullScreen());
    EXPECT_EQ(CountLines("trace.txt", "= Switching to Full Screen"), 1);
    EXPECT_EQ(CountLines("trace.txt", "= Switching to Windowed"), 1);
    EXPECT_EQ(CountLines("trace.txt", "End restoring render surfaces"), 2);
    ASSERT_TRUE(renderer->BeginFrame());
}

// The failed copy must not make PresentFrame fail. The second frame shows that the request is
// dropped even when it could not be met, as the error count stays at 1.
TEST_F(RendererTest, AScreenshotOnADeviceWithoutAScreenIsATraceLineNotAStop) {
    renderer->RequestScreenshot();
    ASSERT_TRUE(renderer->BeginFrame());
    renderer->EndFrame();
    EXPECT_TRUE(renderer->PresentFrame());
    EXPECT_EQ(CountLines("trace.txt", "===ERROR=== : Screenshot not taken: the frame did not reach the screen."),
              1);
    // The request was for one frame only.
    ASSERT_TRUE(renderer->BeginFrame());
    renderer->EndFrame();
    EXPECT_TRUE(renderer->PresentFrame());
    EXPECT_EQ(CountLines("trace.txt", "===ERROR=== : Screenshot not taken: the frame did not reach the screen."),
              1);
}
