/*
 * Checks the geometry, colours and device states that drawing particles produces, by reading them
 * back from a recording device instead of a screen. Particles come from the renderer's own pool,
 * either placed by hand or released by an emitter, and one DrawParticles call turns the visible
 * ones into a triangle list. The recorded calls are cleared just before drawing, so what a test
 * reads afterwards belongs to that draw alone. The six corners of each square, k0 to k5, are
 * compared in a fixed order that the turning, facing and splitting tests share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "RenderFixture.h"
#include "render/ParticleRenderer.h"
#include "render/Texture.h"
#include "render/VorelViewDXSolid.h"
#include "render/VorelViewDXTextured1.h"
#include "scene/Camera.h"
#include "scene/Geometry.h"
#include "scene/ParticleBehaviour.h"
#include "scene/ParticleEmitter.h"
#include "tools/formats/Canvas.h"

using namespace platform;

namespace {

constexpr float kPi = 3.14159265f;

// The tolerance is absolute and applies to each axis; it absorbs the small remainders that sine
// and cosine leave, such as a cosine of kPi / 2 that is not exactly zero.
void ExpectCorner(const Vector3& expected, const ViewVertex& v) {
    EXPECT_NEAR(expected.x, v.x, 1e-5f);
    EXPECT_NEAR(expected.y, v.y, 1e-5f);
    EXPECT_NEAR(expected.z, v.z, 1e-5f);
}

// Views the recorded bytes in place, so the DeviceCall has to outlive the returned pointer. The
// length is left to the caller.
const ViewVertex* Vertices(const DeviceCall& draw) {
    return reinterpret_cast<const ViewVertex*>(draw.vertices.data());
}

}  // namespace

class ParticleRendererTest : public RenderFixture {
protected:
    // The base goes first because it starts the renderer and the recording device. Data is created
    // relative to the working directory, where the tests save the bitmaps they load as textures.
    void SetUp() override {
        RenderFixture::SetUp();
        std::filesystem::create_directory("Data");
    }

    // Takes a particle from the pool and fills it in directly, bypassing emitters, so its place
    // and angle are exact. The pointer is returned so that a test can still change it, for
    // instance to hide it.
    Particle* Add(const Vector3& position, float size, float angle, uint32_t colour) {
        Particle* p = particles.TakeParticle();
        p->position = position;
        p->size = size;
        p->angle = angle;
        p->colour = colour;
        p->life = 1.0f;
        return p;
    }

    // Returns a vector of its own, so a later ClearCalls does not disturb draws that a test still
    // holds.
    std::vector<DeviceCall> Draws() const { return device->CallsOf(DeviceCallKind::DrawPrimitive); }

    // The drawing states are back to what the rest of the frame expects.
    void ExpectStatesRestored() {
        EXPECT_EQ(RenderState(platform::RenderState::ZWriteEnable), 1u);
        EXPECT_EQ(RenderState(platform::RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(StageState(0, StageState::AlphaOp), StageOp::SelectArg2);
        // The cached values are checked beside the device's: if the two drifted apart, code that
        // trusts the cache would act on a state the device does not have.
        EXPECT_EQ(renderer->GetOptions().cache.zWrite, 1);
        EXPECT_EQ(renderer->GetOptions().cache.blendEnabled, 0);
    }

    // Built before SetUp starts the renderer and destroyed after TearDown, as a member of the
    // fixture.
    ParticleRenderer particles;
};

TEST_F(ParticleRendererTest, TexturedParticlesAreQuadsBlendedAdditivelyWithoutDepthWrites) {
    ASSERT_TRUE(Canvas(8, 8, 0xFFFFFFFF).SaveBmp("Data/spark.bmp"));
    ASSERT_TRUE(particles.SetParticleTexture("Data\\spark.bmp"));
    Texture* texture = particles.ParticleTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetD3DTexture(), nullptr);

    Add({0, 0, 0}, 1.0f, 0.0f, 0x80FF8040);
    // The hidden particle sits between two visible ones, so a gap left for it in the vertex buffer
    // would shift the second square away from vertex 6.
    Add({3, 3, 3}, 1.0f, 0.0f, 0xFFFFFFFF)->visible = 0;
    Add({10, 0, 5}, 2.0f, 0.0f, 0x40102030);
    device->ClearCalls();
    particles.DrawParticles();

    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const DeviceCall& draw = draws[0];
    EXPECT_EQ(draw.count, 4u);  // two triangles for each visible particle
    // An assertion rather than an expectation, because the loop below reads twelve vertices
    // through a bare pointer.
    ASSERT_EQ(draw.vertices.size(), 12 * sizeof(ViewVertex));

    // These are the states in force at the moment of the draw. The device's present values would
    // not do, since they have been restored by now.
    EXPECT_EQ(draw.RenderStateAtDraw(platform::RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draw.RenderStateAtDraw(platform::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw.RenderStateAtDraw(platform::RenderState::SrcBlend), Blend::SrcAlpha);
    EXPECT_EQ(draw.RenderStateAtDraw(platform::RenderState::DestBlend), Blend::One);
    EXPECT_EQ(draw.StageStateAtDraw(0, StageState::ColorOp), StageOp::Modulate2x);
    EXPECT_EQ(draw.StageStateAtDraw(0, StageState::AlphaOp), StageOp::SelectArg1);
    EXPECT_EQ(draw.textures[0], texture->GetD3DTexture());

    const ViewVertex* v = Vertices(draw);
    // Two triangles without an index buffer, so k3 repeats k2 and k4 repeats k1. The size is half
    // the side: with size 2 around (10, 0, 5), k0 lands at (12, -2, 5).
    const Vector3 unit[6] = {{1, -1, 0}, {-1, -1, 0}, {1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {-1, 1, 0}};
    // Texture coordinates stop 0.01 short of the image's edges; u grows to the right and v grows
    // upwards.
    const float u[6] = {0.99f, 0.01f, 0.99f, 0.99f, 0.01f, 0.01f};
    const float tv[6] = {0.01f, 0.01f, 0.99f, 0.99f, 0.01f, 0.99f};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ExpectCorner(unit[i], v[i]);
        ExpectCorner(Vector3(10, 0, 5) + unit[i] * 2.0f, v[6 + i]);
        EXPECT_FLOAT_EQ(v[i].u, u[i]);
        EXPECT_FLOAT_EQ(v[i].v, tv[i]);
        EXPECT_FLOAT_EQ(v[6 + i].u, u[i]);
        EXPECT_FLOAT_EQ(v[6 + i].v, tv[i]);
        EXPECT_EQ(v[i].colour, 0x80FF8040u);
        EXPECT_EQ(v[6 + i].colour, 0x40102030u);
    }
    ExpectStatesRestored();
}

TEST_F(ParticleRendererTest, WithoutTextureParticlesDrawInTheirColours) {
    // A null name is reported as false and leaves the renderer untextured, which selects the plain
    // colour operation instead of Modulate2x.
    EXPECT_FALSE(particles.SetParticleTexture(nullptr));
    Add({1, 2, 3}, 0.5f, 0.0f, 0xC0336699);
    device->ClearCalls();
    particles.DrawParticles();

    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 2u);
    EXPECT_EQ(draws[0].StageStateAtDraw(0, StageState::ColorOp), StageOp::SelectArg1);
    EXPECT_EQ(draws[0].StageStateAtDraw(0, StageState::AlphaOp), StageOp::SelectArg1);
    EXPECT_EQ(draws[0].RenderStateAtDraw(platform::RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draws[0].RenderStateAtDraw(platform::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draws[0].RenderStateAtDraw(platform::RenderState::SrcBlend), Blend::SrcAlpha);
    EXPECT_EQ(draws[0].RenderStateAtDraw(platform::RenderState::DestBlend), Blend::One);
    const ViewVertex* v = Vertices(draws[0]);
    // Half a unit right of and below the centre (1, 2, 3) for k0, half a unit left of and above it
    // for k5.
    ExpectCorner({1.5f, 1.5f, 3}, v[0]);
    ExpectCorner({0.5f, 2.5f, 3}, v[5]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i].colour, 0xC0336699u);
    EXPECT_EQ(VorelViewDXTextured1::StagedVertices(), 0);
    ExpectStatesRestored();
}

TEST_F(ParticleRendererTest, TheAngleTurnsTheSquareAboutTheLookAxis) {
    // Both squares share one centre, so vertices 0 to 5 show the quarter turn and 6 to 11 the half
    // turn.
    Add({0, 0, 0}, 1.0f, kPi / 2, 0xFFFFFFFF);
    Add({0, 0, 0}, 1.0f, kPi, 0xFFFFFFFF);
    device->ClearCalls();
    particles.DrawParticles();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const ViewVertex* v = Vertices(draws[0]);
    // A quarter turn: (1, -1) -> (1, 1), (-1, -1) -> (1, -1), (1, 1) -> (-1, 1).
    ExpectCorner({1, 1, 0}, v[0]);
    ExpectCorner({1, -1, 0}, v[1]);
    ExpectCorner({-1, 1, 0}, v[2]);
    ExpectCorner({-1, -1, 0}, v[5]);
    // A half turn mirrors the square through its centre.
    ExpectCorner({-1, 1, 0}, v[6]);
    ExpectCorner({1, 1, 0}, v[7]);
    ExpectCorner({-1, -1, 0}, v[8]);
    ExpectCorner({1, -1, 0}, v[11]);
}

TEST_F(ParticleRendererTest, SquaresFaceTheCamera) {
    Camera turned;
    turned.SetPosition(-5, 1, 0);
    turned.Rotate(Quaternion::FromAngleAxis(kPi / 2, 0, 1, 0));  // looks along +X, right is -Z
    Camera pitched;
    pitched.SetPosition(1, -3, 2);
    pitched.LookAt({9, 6, -4});
    Add({4, 2, 1}, 1.0f, 0.0f, 0xFFFFFFFF);
    Add({6, -1, 2}, 0.25f, 0.0f, 0xFFFFFFFF);

    particles.SetCamera(&turned);
    device->ClearCalls();
    particles.DrawParticles();
    const auto first = Draws();
    ASSERT_EQ(first.size(), 1u);
    const ViewVertex* v = Vertices(first[0]);
    // With right as -Z and up as +Y, k0 is the centre (4, 2, 1) plus (0, -1, -1), and k5 is the
    // centre plus (0, 1, 1).
    ExpectCorner({4, 1, 0}, v[0]);
    ExpectCorner({4, 3, 2}, v[5]);

    // Seen from either camera, each square lies across the view at the
    // particle's depth with k0 at the lower right and k5 at the upper left.
    for (Camera* camera : {&turned, &pitched}) {
        particles.SetCamera(camera);
        device->ClearCalls();
        particles.DrawParticles();
        auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        const ViewVertex* w = Vertices(draws[0]);
        const Vector3 centres[2] = {{4, 2, 1}, {6, -1, 2}};
        const float sizes[2] = {1.0f, 0.25f};
        const float signs[6][2] = {{1, -1}, {-1, -1}, {1, 1}, {1, 1}, {-1, -1}, {-1, 1}};
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(i);
            // Subtracting the centre in view space cancels the camera's position and leaves the
            // corner's offset along the camera's right, up and look axes. A zero z offset means
            // the square is not tilted away from the viewer.
            const Vector3 offset = camera->ToView({w[i].x, w[i].y, w[i].z}) - camera->ToView(centres[i / 6]);
            EXPECT_NEAR(offset.x, signs[i % 6][0] * sizes[i / 6], 1e-4f);
            EXPECT_NEAR(offset.y, signs[i % 6][1] * sizes[i / 6], 1e-4f);
            EXPECT_NEAR(offset.z, 0.0f, 1e-4f);
        }
    }
}

TEST_F(ParticleRendererTest, NothingVisibleDrawsNothingButStillRestoresTheStates) {
    Add({0, 0, 0}, 1.0f, 0.0f, 0xFFFFFFFF)->visible = 0;
    device->ClearCalls();
    particles.DrawParticles();
    EXPECT_EQ(Draws().size(), 0u);
    // Depth writes were switched off even with nothing to draw, so the check that follows proves a
    // real restore.
    EXPECT_GT(device->CountRenderStateSets(platform::RenderState::ZWriteEnable, 0), 0u);
    ExpectStatesRestored();
}

TEST_F(ParticleRendererTest, ManyParticlesShareFullBuffersWithNoStateChangesBetweenThem) {
    ASSERT_TRUE(Canvas(4, 4, 0xFFFFFFFF).SaveBmp("Data/particlesnow.bmp"));
    ASSERT_TRUE(particles.SetParticleTexture("Data\\particlesnow.bmp"));
    for (int i = 0; i < 500; ++i) Add({static_cast<float>(i), 0, 0}, 0.1f, 0.0f, 0xFFFFFFFF);
    device->ClearCalls();
    particles.DrawParticles();
    auto draws = Draws();
    // 500 particles make 1000 triangles. The first draw ends after 799, which is 399 whole squares
    // and the first triangle of square 399.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].count, 799u);
    EXPECT_EQ(draws[1].count, 201u);

    // Between the first and the last draw only the buffer changes hands.
    const auto& calls = device->Calls();
    std::vector<size_t> drawAt;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].kind == DeviceCallKind::DrawPrimitive) drawAt.push_back(i);
    ASSERT_EQ(drawAt.size(), 2u);
    const size_t first = drawAt[0], last = drawAt[1];
    for (size_t i = first; i < last; ++i) {
        EXPECT_NE(calls[i].kind, DeviceCallKind::SetRenderState);
        EXPECT_NE(calls[i].kind, DeviceCallKind::SetTextureStageState);
        EXPECT_NE(calls[i].kind, DeviceCallKind::SetTexture);
    }
    // The particle split over the two draws keeps its corners in order.
    const ViewVertex* tail = Vertices(draws[1]);
    // The second draw therefore opens with k3 and k4 of the particle at x = 399.
    ExpectCorner({399.1f, 0.1f, 0}, tail[0]);
    ExpectCorner({398.9f, -0.1f, 0}, tail[1]);
}

TEST_F(ParticleRendererTest, ParticlesMovedByTheManagerAreDrawnWhereTheyAre) {
    // A fixed seed makes the emitter's random choices repeat from run to run.
    SeedRandom(4);
    auto* e = new PointEmitter();
    e->SetRate(8.0f);
    e->SetLifetime(0.5f);
    e->SetColour(0xFF808080);
    e->SetPosition({0, 10, 0});
    e->SetBehaviour(new BurstBehaviour());
    ASSERT_TRUE(particles.AddEmitter(e, 10.0f));
    particles.Update(0.5f);
    ASSERT_EQ(particles.LiveCount(), 3);
    std::vector<Vector3> positions;
    // Positions are gathered in live list order, the order in which the squares are expected in
    // the buffer.
    for (const Particle* p = particles.FirstLive(); p != nullptr; p = p->Next()) positions.push_back(p->Position());

    device->ClearCalls();
    particles.DrawParticles();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].count, 6u);
    const ViewVertex* v = Vertices(draws[0]);
    for (int i = 0; i < 3; ++i) {
        // The mean of a square's corners k0, k1, k2, k5 is its centre.
        const ViewVertex* q = v + 6 * i;
        EXPECT_NEAR((q[0].x + q[1].x + q[2].x + q[5].x) / 4, positions[i].x, 1e-4f);
        EXPECT_NEAR((q[0].y + q[1].y + q[2].y + q[5].y) / 4, positions[i].y, 1e-4f);
        EXPECT_LT(q[0].colour >> 24, 0xFFu);  // faded since birth
    }

    // Once they have died and gone back to the pool nothing is drawn.
    e->SetRemaining(0.0f);
    // Eight steps of 0.125 add up to one second, twice the particles' lifetime.
    for (int i = 0; i < 8; ++i) particles.Update(0.125f);
    EXPECT_EQ(particles.LiveCount(), 0);
    device->ClearCalls();
    particles.DrawParticles();
    EXPECT_EQ(Draws().size(), 0u);
}
