/*
 * Exercises the recording graphics device and the system that creates it. The device keeps states,
 * buffers and textures, checks calls as it takes them, and logs them in a list that the tests read
 * back through Calls, CallsOf and Count. A logged draw carries its vertex bytes and the states at
 * that moment, so it can be judged after the device has moved on. Failures can be injected by kind
 * of call, and device loss is simulated. Objects are reference counted, and several tests end by
 * checking that none are left.
 */
#include "platform/RecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

// Owns the reference that creating the device gives and releases it on any exit from the test,
// including a failed ASSERT. Helpers take d.device; a copy of the holder would release the same
// reference again.
struct DeviceHolder {
    RecordingDevice* device;
    explicit DeviceHolder(const PresentParameters& p = RecordingDevice::DefaultParameters())
        : device(new RecordingDevice(p)) {}
    ~DeviceHolder() { device->Release(); }
    RecordingDevice* operator->() { return device; }
};

// The odd start value makes a getter that returns Ok without writing fail the caller's comparison.
uint32_t RS(RecordingDevice* d, RenderState s) {
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(d->GetRenderState(s, &v), Result::Ok);
    return v;
}

uint32_t TSS(RecordingDevice* d, uint32_t stage, StageState s) {
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(d->GetTextureStageState(stage, s, &v), Result::Ok);
    return v;
}

// 12 bytes of position, 4 of colour and 8 of texture coordinates make 24 bytes, the stride the
// draws below expect.
struct Vertex142 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

}  // namespace

TEST(RecordingDevice, FreshDeviceHoldsTheDefaultStates) {
    DeviceHolder d;
    struct Case {
        RenderState state;
        uint32_t value;
    } cases[] = {
        {RenderState::ZEnable, ZBuffer::True},     {RenderState::FillMode, Fill::Solid},
        {RenderState::ZWriteEnable, 1},            {RenderState::SrcBlend, Blend::One},
        {RenderState::DestBlend, Blend::Zero},     {RenderState::CullMode, Cull::CCW},
        {RenderState::ZFunc, Cmp::LessEqual},      {RenderState::AlphaBlendEnable, 0},
        {RenderState::StencilEnable, 0},           {RenderState::StencilFunc, Cmp::Always},
        {RenderState::StencilZFail, StencilOp::Keep}, {RenderState::StencilMask, 0xFFFFFFFFu},
        {RenderState::StencilWriteMask, 0xFFFFFFFFu}, {RenderState::Lighting, 1},
        {RenderState::ColorWriteEnable, 15},
    };
    // States are read one at a time and named by number in the message, so one wrong default does
    // not hide the others.
    for (const Case& c : cases) EXPECT_EQ(RS(d.device, c.state), c.value) << static_cast<int>(c.state);
    EXPECT_EQ(TSS(d.device, 0, StageState::ColorOp), StageOp::Modulate);
    EXPECT_EQ(TSS(d.device, 1, StageState::ColorOp), StageOp::Disable);
    EXPECT_EQ(TSS(d.device, 0, StageState::AlphaOp), StageOp::SelectArg1);
    EXPECT_EQ(TSS(d.device, 0, StageState::ColorArg1), StageArg::Texture);
    EXPECT_EQ(TSS(d.device, 0, StageState::ColorArg2), StageArg::Current);
    // Taken at stage 3, because this default is the stage's own number; stage 0 would not tell it
    // from a plain 0.
    EXPECT_EQ(TSS(d.device, 3, StageState::TexCoordIndex), 3u);
    EXPECT_EQ(TSS(d.device, 0, StageState::MipFilter), TexFilter::None);
    Viewport vp;
    ASSERT_EQ(d->GetViewport(&vp), Result::Ok);
    EXPECT_EQ(vp.width, 640u);
    EXPECT_EQ(vp.height, 480u);
    float m[16];
    ASSERT_EQ(d->GetTransform(TransformType::Projection, m), Result::Ok);
    // Indices 0, 5, 10 and 15 are the multiples of 5 and form the diagonal, so this is the
    // identity matrix.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f);
}

TEST(RecordingDevice, StatesReadBackAndAreRecordedInOrder) {
    DeviceHolder d;
    // Drops whatever creating the device has logged, so calls[0] is the first call made below.
    d->ClearCalls();
    ASSERT_EQ(d->SetRenderState(RenderState::CullMode, Cull::None), Result::Ok);
    ASSERT_EQ(d->SetTextureStageState(2, StageState::ColorOp, StageOp::Modulate2x), Result::Ok);
    float m[16];
    // The elements all differ, so a transposed or partly copied matrix does not compare equal.
    for (int i = 0; i < 16; ++i) m[i] = float(i) * 0.5f;
    ASSERT_EQ(d->SetTransform(TransformType::View, m), Result::Ok);

    EXPECT_EQ(RS(d.device, RenderState::CullMode), Cull::None);
    EXPECT_EQ(TSS(d.device, 2, StageState::ColorOp), StageOp::Modulate2x);
    float back[16];
    ASSERT_EQ(d->GetTransform(TransformType::View, back), Result::Ok);
    EXPECT_EQ(std::memcmp(m, back, sizeof m), 0);

    const auto& calls = d->Calls();
    // At least three, so the test does not depend on whether the getters above are logged as well.
    // The three setters ran first and hold places 0 to 2 either way.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, DeviceCallKind::SetRenderState);
    EXPECT_EQ(calls[0].state, static_cast<uint32_t>(RenderState::CullMode));
    EXPECT_EQ(calls[0].value, Cull::None);
    EXPECT_EQ(calls[1].kind, DeviceCallKind::SetTextureStageState);
    EXPECT_EQ(calls[1].stage, 2u);
    EXPECT_EQ(calls[2].kind, DeviceCallKind::SetTransform);
    // Element 3 was set to 3 * 0.5.
    EXPECT_EQ(calls[2].matrix[3], 1.5f);
    EXPECT_EQ(d->CountRenderStateSets(RenderState::CullMode, Cull::None), 1u);

    EXPECT_EQ(d->SetTextureStageState(8, StageState::ColorOp, StageOp::Modulate), Result::InvalidCall);
    // 60 + 421 is 481, one row past the 480 of the back buffer; a height of 420 ends exactly on
    // it.
    EXPECT_EQ(d->SetViewport(Viewport{0, 60, 640, 421, 0.0f, 1.0f}), Result::InvalidCall) << "leaves the buffer";
    ASSERT_EQ(d->SetViewport(Viewport{0, 60, 640, 420, 0.0f, 1.0f}), Result::Ok);
    Viewport vp;
    d->GetViewport(&vp);
    EXPECT_EQ(vp.y, 60u);
    EXPECT_EQ(vp.height, 420u);
    // A transform number the device does not know is refused even though the matrix is valid.
    EXPECT_EQ(d->SetTransform(static_cast<TransformType>(99), m), Result::InvalidCall);
}

TEST(RecordingDevice, DrawRecordsVertexBytesStatesAndTexture) {
    DeviceHolder d;
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(6 * sizeof(Vertex142), Usage::WriteOnly | Usage::Dynamic, 0x142, Pool::Default,
                                    &vb),
              Result::Ok);
    uint8_t* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, LockFlag::Discard), Result::Ok);
    Vertex142 verts[6];
    // Both x and the colour carry the vertex number, so the recorded bytes show which vertices a
    // draw has read.
    for (int i = 0; i < 6; ++i) verts[i] = Vertex142{float(i), 2.0f, 3.0f, 0xFF112233u + uint32_t(i), 0.25f, 0.75f};
    std::memcpy(data, verts, sizeof verts);
    ASSERT_EQ(vb->Unlock(), Result::Ok);

    DeviceTexture* tex = nullptr;
    ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &tex), Result::Ok);
    d->SetTexture(0, tex);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetStreamSource(0, vb, sizeof(Vertex142));
    d->SetVertexShader(0x142);
    // Cleared after the bindings, so what the draw reports about states and textures must come
    // from the device and not from calls still in the log.
    d->ClearCalls();
    ASSERT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 3, 1), Result::Ok);

    auto draws = d->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    const DeviceCall& draw = draws[0];
    EXPECT_EQ(draw.count, 1u);
    // For a draw, value holds the first vertex and count the number of triangles.
    EXPECT_EQ(draw.value, 3u);
    EXPECT_EQ(draw.fvf, 0x142u);
    EXPECT_EQ(draw.stride, 24u);
    EXPECT_EQ(draw.textures[0], tex);
    EXPECT_EQ(draw.RenderStateAtDraw(RenderState::AlphaBlendEnable), 1u);
    ASSERT_EQ(draw.vertices.size(), 3 * sizeof(Vertex142));
    // One triangle from vertex 3 is vertices 3 to 5, the second 72 bytes of the buffer, not the
    // whole buffer.
    EXPECT_EQ(std::memcmp(draw.vertices.data(), &verts[3], 3 * sizeof(Vertex142)), 0);

    // Reading past the end of the buffer is refused, also when the vertex
    // count would wrap around 32 bits.
    EXPECT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 4, 1), Result::InvalidCall);
    // 0x55555556 * 3 is 2^32 + 2, which is 2 in 32 bits and would seem to fit in six vertices.
    EXPECT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 0x55555556u), Result::InvalidCall);
    EXPECT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 0), Result::InvalidCall);
    // A locked buffer cannot be drawn from.
    ASSERT_EQ(vb->Lock(0, 0, &data, LockFlag::NoOverwrite), Result::Ok);
    EXPECT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::InvalidCall);
    vb->Unlock();

    // Both bindings go before the releases, so the final count of zero does not depend on
    // references a binding may hold.
    d->SetStreamSource(0, nullptr, 0);
    d->SetTexture(0, nullptr);
    vb->Release();
    tex->Release();
    EXPECT_EQ(d->LiveObjects(), 0u);
}

// A device that keeps no calls still behaves: states read back, draws are
// checked, injected failures land, presents are counted; only the record
// stays empty, and keeping calls again records from there on.
TEST(RecordingDevice, CallsNotKeptLeaveTheRecordEmptyButTheDeviceWorking) {
    DeviceHolder d;
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(6 * sizeof(Vertex142), Usage::WriteOnly, 0x142, Pool::Managed, &vb), Result::Ok);
    d->ClearCalls();
    // Makes sure that keeping calls is the default, so the switch below really changes something.
    ASSERT_TRUE(d->KeepsCalls());
    d->SetKeepCalls(false);
    EXPECT_FALSE(d->KeepsCalls());

    EXPECT_EQ(d->SetRenderState(RenderState::AlphaBlendEnable, 1), Result::Ok);
    EXPECT_EQ(RS(d.device, RenderState::AlphaBlendEnable), 1u);
    d->SetStreamSource(0, vb, sizeof(Vertex142));
    d->SetVertexShader(0x142);
    EXPECT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 3, 1), Result::Ok);
    // Still checked against the buffer: vertex 6 does not exist.
    EXPECT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 4, 1), Result::InvalidCall);
    d->FailNext(DeviceCallKind::DrawPrimitive, Result::Fail);
    // The injected failure applies to a draw that is otherwise valid, and is used up by it; the
    // same draw succeeds on the next line.
    EXPECT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Fail);
    EXPECT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
    ASSERT_EQ(d->BeginScene(), Result::Ok);
    ASSERT_EQ(d->EndScene(), Result::Ok);
    ASSERT_EQ(d->Present(), Result::Ok);
    EXPECT_EQ(d->PresentCount(), 1u);
    EXPECT_TRUE(d->Calls().empty());
    // Count works from the log, so draws made while it is off stay uncounted, unlike presents,
    // which have a counter of their own.
    EXPECT_EQ(d->Count(DeviceCallKind::DrawPrimitive), 0u);

    d->SetKeepCalls(true);
    EXPECT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
    auto draws = d->CallsOf(DeviceCallKind::DrawPrimitive);
    // Just the draw made since keeping was switched back on; the earlier ones are not added
    // afterwards.
    ASSERT_EQ(d->Calls().size(), 1u);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices.size(), 3 * sizeof(Vertex142));
    // This state was set while no calls were kept, so the draw takes it from the device's current
    // states.
    EXPECT_EQ(draws[0].RenderStateAtDraw(RenderState::AlphaBlendEnable), 1u);

    d->SetStreamSource(0, nullptr, 0);
    vb->Release();
}

TEST(RecordingDevice, LocksHonourOffsetSizeAndFlags) {
    DeviceHolder d;
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(100, Usage::WriteOnly, 0, Pool::Managed, &vb), Result::Ok);
    uint8_t* p = nullptr;
    // Offset 10 and size 20 cover bytes 10 to 29. The pointer is to byte 10, so the memset starts
    // at 0 of the locked range.
    ASSERT_EQ(vb->Lock(10, 20, &p, LockFlag::NoOverwrite), Result::Ok);
    std::memset(p, 0xAB, 20);
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), Result::InvalidCall) << "second lock while locked";
    vb->Unlock();
    // Offset 0 with size 0 locks the whole buffer, so p now counts from its start and bytes 9 and
    // 30 show that nothing was written beside the range.
    ASSERT_EQ(vb->Lock(0, 0, &p, LockFlag::ReadOnly), Result::Ok);
    EXPECT_EQ(p[9], 0);
    EXPECT_EQ(p[10], 0xAB);
    EXPECT_EQ(p[29], 0xAB);
    EXPECT_EQ(p[30], 0);
    vb->Unlock();
    // 90 + 20 is past the end at 100. The refused lock also sets the pointer to null, so the old
    // one cannot be used by mistake.
    EXPECT_EQ(vb->Lock(90, 20, &p, 0), Result::InvalidCall);
    EXPECT_EQ(p, nullptr);
    // The refused lock has not left the buffer locked, so there is nothing to unlock.
    EXPECT_EQ(vb->Unlock(), Result::InvalidCall);

    auto locks = d->CallsOf(DeviceCallKind::LockVertexBuffer);
    // Refused locks are logged too: two of these four failed.
    ASSERT_EQ(locks.size(), 4u);
    // For a lock, state holds the flags, value the offset and count the size.
    EXPECT_EQ(locks[0].state, LockFlag::NoOverwrite);
    EXPECT_EQ(locks[0].value, 10u);
    EXPECT_EQ(locks[0].count, 20u);
    vb->Release();
}

TEST(RecordingDevice, StateBlocksRecordWithoutChangingTheDeviceAndRestore) {
    DeviceHolder d;
    DeviceTexture* atlas = nullptr;
    ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, Format::A4R4G4B4, Pool::Managed, &atlas), Result::Ok);

    StateBlockHandle saved = 0, draw = 0;
    // Records the same states into two blocks. One will take up the caller's values and the other
    // keeps the drawing values, so the pair can switch states and put them back.
    for (StateBlockHandle* h : {&saved, &draw}) {
        ASSERT_EQ(d->BeginStateBlock(), Result::Ok);
        d->SetTexture(0, atlas);
        d->SetRenderState(RenderState::AlphaBlendEnable, 1);
        d->SetRenderState(RenderState::ZEnable, 0);
        d->SetTextureStageState(0, StageState::MinFilter, TexFilter::Point);
        ASSERT_EQ(d->EndStateBlock(h), Result::Ok);
    }
    EXPECT_NE(saved, 0u);
    EXPECT_NE(saved, draw);
    // Recording did not touch the device.
    EXPECT_EQ(RS(d.device, RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(RS(d.device, RenderState::ZEnable), 1u);
    EXPECT_EQ(d->CountRenderStateSets(RenderState::ZEnable), 0u) << "block calls are marked inStateBlock";

    // The caller's states.
    d->SetRenderState(RenderState::ZEnable, 1);
    d->SetTextureStageState(0, StageState::MinFilter, TexFilter::Linear);
    d->SetRenderState(RenderState::CullMode, Cull::None);  // not in the blocks

    // Capturing must come before the draw block is applied. It replaces the recorded values with
    // the device's current ones, for example ZEnable 0 with 1, so applying saved later brings the
    // caller's states back.
    ASSERT_EQ(d->CaptureStateBlock(saved), Result::Ok);
    ASSERT_EQ(d->ApplyStateBlock(draw), Result::Ok);
    EXPECT_EQ(RS(d.device, RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(RS(d.device, RenderState::ZEnable), 0u);
    EXPECT_EQ(TSS(d.device, 0, StageState::MinFilter), TexFilter::Point);
    DeviceTexture* bound = nullptr;
    d->GetTexture(0, &bound);
    EXPECT_EQ(bound, atlas);
    // GetTexture gives the caller a reference, which has to be released or the count at the end
    // would not reach zero.
    if (bound) bound->Release();

    ASSERT_EQ(d->ApplyStateBlock(saved), Result::Ok);
    EXPECT_EQ(RS(d.device, RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(RS(d.device, RenderState::ZEnable), 1u);
    EXPECT_EQ(TSS(d.device, 0, StageState::MinFilter), TexFilter::Linear);
    // Set outside both blocks, so applying them leaves it alone.
    EXPECT_EQ(RS(d.device, RenderState::CullMode), Cull::None);
    d->GetTexture(0, &bound);
    // No texture was bound when saved was captured, and restoring that unbinds the atlas.
    EXPECT_EQ(bound, nullptr);

    EXPECT_EQ(d->DeleteStateBlock(saved), Result::Ok);
    // A deleted handle is refused, not ignored.
    EXPECT_EQ(d->ApplyStateBlock(saved), Result::InvalidCall);
    EXPECT_EQ(d->DeleteStateBlock(draw), Result::Ok);
    atlas->Release();
    EXPECT_EQ(d->LiveObjects(), 0u) << "blocks drop their texture references";
}

TEST(RecordingDevice, InjectedFailuresHitTheNamedCallsOnly) {
    DeviceHolder d;
    VertexBuffer* vb = nullptr;
    d->FailNext(DeviceCallKind::CreateVertexBuffer, Result::OutOfVideoMemory);
    EXPECT_EQ(d->CreateVertexBuffer(64, 0, 0x142, Pool::Default, &vb), Result::OutOfVideoMemory);
    // The injected failure leaves the output pointer null, so no object was half created.
    EXPECT_EQ(vb, nullptr);
    ASSERT_EQ(d->CreateVertexBuffer(64, 0, 0x142, Pool::Default, &vb), Result::Ok) << "only the next one fails";

    // Stays in force until ClearFailures, unlike FailNext, which is used up.
    d->FailAlways(DeviceCallKind::LockVertexBuffer);
    // Starts as something other than null, so the check below proves that the failing lock writes
    // null itself.
    uint8_t* p = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), Result::Fail);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), Result::Fail);
    DeviceTexture* tex = nullptr;
    ASSERT_EQ(d->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &tex), Result::Ok);
    LockedRect lr;
    EXPECT_EQ(tex->LockRect(0, lr, nullptr, 0), Result::Ok) << "texture locks are a kind of their own";
    tex->UnlockRect(0);
    d->ClearFailures();
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), Result::Ok);
    vb->Unlock();

    // The third argument is the number of calls to fail: the first two creations fail and the
    // third succeeds.
    d->FailNext(DeviceCallKind::CreateTexture, Result::Fail, 2);
    DeviceTexture* t2 = nullptr;
    EXPECT_EQ(d->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &t2), Result::Fail);
    EXPECT_EQ(d->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &t2), Result::Fail);
    EXPECT_EQ(d->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed, &t2), Result::Ok);
    t2->Release();
    tex->Release();
    vb->Release();
}

// Walks through the whole cycle: lost, where even a reset is refused; regained but not reset; and
// working again after a successful reset. Default-pool contents do not survive it, managed
// contents do.
TEST(RecordingDevice, LossAndResetDropDefaultPoolContentsAndRestoreDefaults) {
    DeviceHolder d;
    VertexBuffer* dynamicVb = nullptr;
    VertexBuffer* managedVb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(16, Usage::Dynamic, 0, Pool::Default, &dynamicVb), Result::Ok);
    ASSERT_EQ(d->CreateVertexBuffer(16, 0, 0, Pool::Managed, &managedVb), Result::Ok);
    // Both buffers get the same bytes, so any difference after the reset comes from the pool
    // alone.
    for (VertexBuffer* vb : {dynamicVb, managedVb}) {
        uint8_t* p;
        ASSERT_EQ(vb->Lock(0, 0, &p, 0), Result::Ok);
        std::memset(p, 0x5A, 16);
        vb->Unlock();
    }
    d->SetRenderState(RenderState::CullMode, Cull::None);
    EXPECT_EQ(d->LiveDefaultPoolObjects(), 1u);

    d->LoseDevice();
    EXPECT_EQ(d->TestCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(d->Present(), Result::DeviceLost);
    PresentParameters p = d->Parameters();
    // The program can only wait at this point; RegainDevice stands for the moment the system gives
    // the device back.
    EXPECT_EQ(d->Reset(p), Result::DeviceLost) << "no reset while still lost";
    d->RegainDevice();
    EXPECT_EQ(d->TestCooperativeLevel(), Result::DeviceNotReset);

    // Without a result argument the injected failure is Result::Fail. The device must stay in the
    // not-reset state, so that the program can simply try again.
    d->FailNext(DeviceCallKind::Reset);
    EXPECT_EQ(d->Reset(p), Result::Fail);
    EXPECT_EQ(d->TestCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(RS(d.device, RenderState::CullMode), Cull::None) << "a failed reset changes no state";

    ASSERT_EQ(d->Reset(p), Result::Ok);
    EXPECT_EQ(d->TestCooperativeLevel(), Result::Ok);
    // Only the successful reset counts, out of three attempts.
    EXPECT_EQ(d->ResetCount(), 1u);
    EXPECT_EQ(RS(d.device, RenderState::CullMode), Cull::CCW) << "defaults after reset";

    uint8_t* bytes = nullptr;
    // The old default-pool buffer stays refused even though the device works again. It is still an
    // object, so its reference has to be released below.
    EXPECT_EQ(dynamicVb->Lock(0, 0, &bytes, 0), Result::DeviceLost);
    ASSERT_EQ(managedVb->Lock(0, 0, &bytes, 0), Result::Ok);
    EXPECT_EQ(bytes[0], 0x5A);
    EXPECT_EQ(bytes[15], 0x5A);
    managedVb->Unlock();
    // Already zero before dynamicVb is released: the reset has taken the buffer out of this count.
    EXPECT_EQ(d->LiveDefaultPoolObjects(), 0u);
    dynamicVb->Release();
    managedVb->Release();
}

TEST(RecordingDevice, ADrawFromABufferTheResetEmptiedRecordsZeroes) {
    DeviceHolder d;
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(3 * sizeof(Vertex142), Usage::Dynamic, 0x142, Pool::Default, &vb), Result::Ok);
    uint8_t* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), Result::Ok);
    std::memset(p, 0x5A, 3 * sizeof(Vertex142));
    vb->Unlock();
    PresentParameters pp = d->Parameters();
    // Resets a device that was never lost; this empties default-pool buffers as well.
    ASSERT_EQ(d->Reset(pp), Result::Ok);

    d->SetStreamSource(0, vb, sizeof(Vertex142));
    d->SetVertexShader(0x142);
    ASSERT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
    // Copied, so it does not depend on how long the list from CallsOf lives.
    const DeviceCall draw = d->CallsOf(DeviceCallKind::DrawPrimitive).back();
    // The size matters as much as the zeroes: the draw succeeds and still records three full
    // vertices.
    ASSERT_EQ(draw.vertices.size(), 3 * sizeof(Vertex142));
    EXPECT_TRUE(std::all_of(draw.vertices.begin(), draw.vertices.end(), [](uint8_t b) { return b == 0; }));
    d->SetStreamSource(0, nullptr, 0);
    vb->Release();
}

TEST(RecordingDevice, ObjectsOutlivingTheirDeviceKeepTheirMemory) {
    // Uses no DeviceHolder, because the device has to go in the middle of the test.
    auto* device = new RecordingDevice();
    VertexBuffer* vb = nullptr;
    DeviceTexture* t = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(16, 0, 0, Pool::Managed, &vb), Result::Ok);
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Ok);
    uint8_t* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), Result::Ok);
    p[7] = 0x3C;
    vb->Unlock();
    // Only the device's reference ends here; the buffer and texture are still held and must not
    // reach back into the freed device.
    device->Release();

    ASSERT_EQ(vb->Lock(4, 4, &p, LockFlag::NoOverwrite), Result::Ok);
    // The lock starts at byte 4, so p[3] is byte 7, written while the device existed.
    EXPECT_EQ(p[3], 0x3C);
    EXPECT_EQ(vb->Unlock(), Result::Ok);
    LockedRect lr;
    // Level count 0 asked for the full chain of 8, 4, 2 and 1, so level 3 is a single texel with a
    // pitch of 4 bytes.
    ASSERT_EQ(t->LockRect(3, lr, nullptr, 0), Result::Ok);
    EXPECT_EQ(lr.pitch, 4);
    EXPECT_EQ(t->LockRect(3, lr, nullptr, 0), Result::InvalidCall) << "still one lock at a time";
    EXPECT_EQ(t->UnlockRect(3), Result::Ok);
    vb->Release();
    t->Release();
}

// With strict reset on, a live default-pool object blocks the reset, and releasing it is enough to
// let the same reset through. The tests that leave it off reset with such a buffer still alive.
TEST(RecordingDevice, StrictResetRefusesWhileDefaultPoolObjectsLive) {
    DeviceHolder d;
    d->SetStrictReset(true);
    DeviceTexture* target = nullptr;
    ASSERT_EQ(d->CreateTexture(64, 64, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &target),
              Result::Ok);
    PresentParameters p = d->Parameters();
    EXPECT_EQ(d->Reset(p), Result::InvalidCall);
    target->Release();
    EXPECT_EQ(d->Reset(p), Result::Ok);
}

TEST(RecordingDevice, TexturesHaveFullChainsAndWritableLevels) {
    DeviceHolder d;
    DeviceTexture* t = nullptr;
    // Level count 0 asks for the full chain, which is as long as the larger side needs: 256 halves
    // eight times down to 1.
    ASSERT_EQ(d->CreateTexture(256, 64, 0, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Ok);
    ASSERT_EQ(t->GetLevelCount(), 9u);  // 256 .. 1
    SurfaceDesc desc;
    ASSERT_EQ(t->GetLevelDesc(0, desc), Result::Ok);
    EXPECT_EQ(desc.width, 256u);
    EXPECT_EQ(desc.height, 64u);
    EXPECT_EQ(desc.format, Format::A8R8G8B8);
    ASSERT_EQ(t->GetLevelDesc(7, desc), Result::Ok);
    // 256 >> 7 is 2, while 64 >> 7 would be 0 and is held at 1.
    EXPECT_EQ(desc.width, 2u);
    EXPECT_EQ(desc.height, 1u);
    EXPECT_EQ(t->GetLevelDesc(9, desc), Result::InvalidCall);

    LockedRect lr;
    ASSERT_EQ(t->LockRect(0, lr, nullptr, 0), Result::Ok);
    EXPECT_EQ(lr.pitch, 256 * 4);
    // Steps one pitch in bytes before the cast, which lands on row 1; element 5 is then the texel
    // at x = 5, y = 1.
    auto* row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + lr.pitch);
    row1[5] = 0xFF00FF00u;
    ASSERT_EQ(t->UnlockRect(0), Result::Ok);
    // Right and bottom are exclusive, so this is the single texel written above, and bits must
    // point at it and not at the texture's corner.
    SurfaceRect r{5, 1, 6, 2};
    ASSERT_EQ(t->LockRect(0, lr, &r, LockFlag::ReadOnly), Result::Ok);
    EXPECT_EQ(*static_cast<uint32_t*>(lr.bits), 0xFF00FF00u);
    t->UnlockRect(0);

    DeviceSurface* s = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(2, &s), Result::Ok);
    t->Release();  // the surface keeps the texture alive
    ASSERT_EQ(s->GetDesc(desc), Result::Ok);
    EXPECT_EQ(desc.width, 64u);
    ASSERT_EQ(s->LockRect(lr, nullptr, 0), Result::Ok);
    EXPECT_EQ(lr.pitch, 64 * 4);
    s->UnlockRect();
    // Drops the last reference, so the texture goes with its surface and the count is zero.
    s->Release();
    EXPECT_EQ(d->LiveObjects(), 0u);

    DeviceTexture* bad = nullptr;
    // The strict reset test creates the same target in the default pool; the managed pool alone
    // makes it invalid.
    EXPECT_EQ(d->CreateTexture(64, 64, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Managed, &bad),
              Result::InvalidCall);
    EXPECT_EQ(d->CreateTexture(4096, 64, 1, 0, Format::A8R8G8B8, Pool::Managed, &bad), Result::InvalidCall);
    DeviceTexture* a4 = nullptr;
    ASSERT_EQ(d->CreateTexture(16, 16, 1, 0, Format::A4R4G4B4, Pool::Managed, &a4), Result::Ok);
    ASSERT_EQ(a4->LockRect(0, lr, nullptr, 0), Result::Ok);
    // 16 texels of 2 bytes, against 4 bytes in the formats above.
    EXPECT_EQ(lr.pitch, 32);
    a4->UnlockRect(0);
    a4->Release();
}

TEST(RecordingDevice, ClearsNeedTheBuffersTheyTouch) {
    PresentParameters noStencil = RecordingDevice::DefaultParameters();
    // A depth format without stencil bits, so clearing colour and depth works while a stencil
    // clear has nothing to act on.
    noStencil.autoDepthStencilFormat = Format::D16;
    DeviceHolder d(noStencil);
    EXPECT_FALSE(d->HasStencil());
    EXPECT_EQ(d->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF102030u, 1.0f, 0), Result::Ok);
    EXPECT_EQ(d->Clear(ClearFlag::Stencil, 0, 1.0f, 0), Result::InvalidCall);
    auto clears = d->CallsOf(DeviceCallKind::Clear);
    // The refused clear is logged as well; the first entry is the one that succeeded.
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0].state, ClearFlag::Target | ClearFlag::ZBuffer);
    EXPECT_EQ(clears[0].value, 0xFF102030u);
    EXPECT_EQ(clears[0].z, 1.0f);
}

TEST(RecordingSystem, AnswersFormatChecksAndCreatesDevices) {
    auto* system = new RecordingSystem();
    system->SetStencilAvailable(false);
    // Only the answer for the stencil format changes; plain D16 stays available.
    EXPECT_NE(system->CheckDepthStencilMatch(0, DeviceType::Hal, Format::X8R8G8B8, Format::X8R8G8B8, Format::D24S8),
              Result::Ok);
    EXPECT_EQ(system->CheckDepthStencilMatch(0, DeviceType::Hal, Format::X8R8G8B8, Format::X8R8G8B8, Format::D16),
              Result::Ok);
    system->SetStencilAvailable(true);
    // Queued answers are used up one per check, in order. The third check below finds the queue
    // empty and gets the usual answer.
    system->QueueDepthStencilResult(Result::Ok);
    system->QueueDepthStencilResult(Result::NotAvailable);
    EXPECT_EQ(system->CheckDepthStencilMatch(0, DeviceType::Hal, Format::X8R8G8B8, Format::X8R8G8B8, Format::D24S8),
              Result::Ok);
    EXPECT_EQ(system->CheckDepthStencilMatch(0, DeviceType::Hal, Format::X8R8G8B8, Format::X8R8G8B8, Format::D24S8),
              Result::NotAvailable)
        << "the second check fails as queued";
    EXPECT_EQ(system->CheckDepthStencilMatch(0, DeviceType::Hal, Format::X8R8G8B8, Format::X8R8G8B8, Format::D24S8),
              Result::Ok);

    EXPECT_EQ(system->CheckDeviceFormat(0, DeviceType::Hal, Format::X8R8G8B8, Usage::RenderTarget,
                                        ResourceType::Texture, Format::X8R8G8B8),
              Result::Ok);
    system->SetRenderTargetTextures(false);
    EXPECT_NE(system->CheckDeviceFormat(0, DeviceType::Hal, Format::X8R8G8B8, Usage::RenderTarget,
                                        ResourceType::Texture, Format::X8R8G8B8),
              Result::Ok);

    // Windowed: the back buffer follows the client area.
    system->SetClientSize(800, 600);
    // Width and height are left at their defaults; the checks below expect the client size in
    // their place.
    PresentParameters p;
    p.windowed = true;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = Format::D24S8;
    p.multiSampleType = MultiSample::Samples2;
    GraphicsDevice* device = nullptr;
    ASSERT_EQ(system->CreateDevice(0, DeviceType::Hal, nullptr, CreateFlag::SoftwareVertexProcessing, p, &device),
              Result::Ok);
    ASSERT_EQ(system->LastDevice(), device);
    EXPECT_EQ(system->LastDevice()->BackBufferWidth(), 800u);
    EXPECT_EQ(system->LastDevice()->BackBufferHeight(), 600u);
    EXPECT_TRUE(system->LastDevice()->HasStencil());
    auto created = system->CallsOf(DeviceCallKind::CreateDevice);
    ASSERT_EQ(created.size(), 1u);
    // For a device creation, count holds the multisample setting.
    EXPECT_EQ(created[0].count, static_cast<uint32_t>(MultiSample::Samples2));
    // The device is released before the system that created it, and LastDevice is not used after
    // this.
    device->Release();

    system->FailNext(DeviceCallKind::CreateDevice);
    GraphicsDevice* none = nullptr;
    EXPECT_EQ(system->CreateDevice(0, DeviceType::Hal, nullptr, 0, p, &none), Result::Fail);
    EXPECT_EQ(none, nullptr);
    system->Release();
}

TEST(RecordingSystem, CanStandInForTheRealSystem) {
    auto* system = new RecordingSystem();
    UseRecordingSystem(system);
    GraphicsSystem* got = CreateGraphicsSystem(kGraphicsSdkVersion);
    EXPECT_EQ(got, system);
    // Taken out before the ASSERT that could end the test, so later code is not handed this
    // system.
    UseRecordingSystem(nullptr);
    ASSERT_NE(got, nullptr);
    // Creating handed out a second reference to the same object, so one release leaves 1 and the
    // other destroys it.
    EXPECT_EQ(got->Release(), 1u);
    EXPECT_EQ(system->Release(), 0u);
}

TEST(RecordingDevice, ProgramsNeedTheCapsAndCheckTheirStreams) {
    DeviceHolder d;
    const ShaderInput inputs[] = {{0, 0, ShaderInputType::Float3}, {1, 12, ShaderInputType::Colour}};
    // Starts at 7, so the check after the refusal proves that the handle is set to 0.
    ShaderHandle program = 7;
    EXPECT_EQ(Result::NotAvailable, d->CreateShaderProgram(inputs, 2, "v", "f", &program));
    EXPECT_EQ(0u, program);

    // Reads the caps, changes one field and writes them back, so the other limits stay as they
    // were. Programs are refused until this is done.
    DeviceCaps caps;
    d->GetDeviceCaps(&caps);
    caps.shaderVersion = 120;
    d->SetCaps(caps);
    ASSERT_EQ(Result::Ok, d->CreateShaderProgram(inputs, 2, "v", "f", &program));
    EXPECT_NE(0u, program);
    // Streams count from 0, so kMaxStreams is the first number past the last one.
    const ShaderInput offStream[] = {{kMaxStreams, 0, ShaderInputType::Float2}};
    ShaderHandle bad = 0;
    EXPECT_EQ(Result::InvalidCall, d->CreateShaderProgram(offStream, 1, "v", "f", &bad));
    EXPECT_EQ(Result::InvalidCall, d->SetShaderProgram(program + 100));

    float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A constant is four floats, so the eight values fill the last two slots. Starting one later
    // would need a slot past the end.
    EXPECT_EQ(Result::Ok, d->SetShaderConstants(kMaxShaderConstants - 2, values, 2));
    EXPECT_EQ(Result::InvalidCall, d->SetShaderConstants(kMaxShaderConstants - 1, values, 2));

    // Six 24-byte vertices; stream 1 starts 48 bytes in, so it holds four.
    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(Result::Ok, d->CreateVertexBuffer(6 * 24, 0, 0x142, Pool::Managed, &buffer));
    ASSERT_EQ(Result::Ok, d->SetShaderProgram(program));
    d->SetStreamSourceAt(0, buffer, 24, 0);
    d->SetStreamSourceAt(1, buffer, 24, 48);
    // Vertices 1 to 3 are within both streams, since stream 1 has (144 - 48) / 24 = 4. Starting at
    // 2 needs vertex 4, which only stream 0 holds.
    EXPECT_EQ(Result::Ok, d->DrawPrimitive(PrimitiveType::TriangleList, 1, 1));
    EXPECT_EQ(Result::InvalidCall, d->DrawPrimitive(PrimitiveType::TriangleList, 2, 1));
    // A stream without a buffer reads zeroes: the draw is fine.
    d->SetStreamSourceAt(1, nullptr, 0, 0);
    // Vertices 3 to 5 would be too many for stream 1 as it was, and fit stream 0 exactly.
    EXPECT_EQ(Result::Ok, d->DrawPrimitive(PrimitiveType::TriangleList, 3, 1));
    const DeviceCall draw = d->CallsOf(DeviceCallKind::DrawPrimitive).back();
    EXPECT_EQ(program, draw.program);
    EXPECT_EQ(buffer, draw.statesAtDraw->streams[0].buffer);
    EXPECT_EQ(nullptr, draw.statesAtDraw->streams[1].buffer);
    // The last float of the last constant, written at the start of the test. The refused write has
    // not disturbed it.
    EXPECT_EQ(8.0f, draw.statesAtDraw->constants[kMaxShaderConstants * 4 - 1]);

    // SetStreamSource is stream 0 at offset 0; without a program draws read it.
    d->SetStreamSource(0, buffer, 24);
    EXPECT_EQ(0u, d->StreamAt(0).offset);
    d->SetShaderProgram(0);
    // Two triangles read six vertices, the whole buffer from offset 0.
    EXPECT_EQ(Result::Ok, d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2));
    EXPECT_EQ(0u, d->CallsOf(DeviceCallKind::DrawPrimitive).back().program);
    // Deleted once no program is set; the handle is refused afterwards.
    EXPECT_EQ(Result::Ok, d->DeleteShaderProgram(program));
    EXPECT_EQ(Result::InvalidCall, d->SetShaderProgram(program));
    d->SetStreamSource(0, nullptr, 0);
    buffer->Release();
}

TEST(RecordingDevice, IndexedDrawsCheckTheirIndicesAndRecordThem) {
    DeviceHolder d;
    DeviceCaps caps;
    d->GetDeviceCaps(&caps);
    caps.shaderVersion = 120;
    d->SetCaps(caps);
    const ShaderInput inputs[] = {{0, 0, ShaderInputType::Float3}};
    ShaderHandle program = 0;
    ASSERT_EQ(Result::Ok, d->CreateShaderProgram(inputs, 1, "v", "f", &program));
    VertexBuffer* vertices = nullptr;  // four 12-byte vertices
    VertexBuffer* indices = nullptr;   // six indices
    ASSERT_EQ(Result::Ok, d->CreateVertexBuffer(4 * 12, 0, 0, Pool::Managed, &vertices));
    // Indices live in an ordinary vertex buffer, as 32-bit values.
    ASSERT_EQ(Result::Ok, d->CreateVertexBuffer(6 * 4, 0, 0, Pool::Managed, &indices));
    uint8_t* bytes = nullptr;
    ASSERT_EQ(Result::Ok, indices->Lock(0, 0, &bytes, 0));
    const uint32_t values[6] = {0, 1, 2, 2, 1, 4};  // the last names a fifth vertex
    std::memcpy(bytes, values, sizeof values);
    indices->Unlock();
    d->SetStreamSourceAt(0, vertices, 12, 0);

    struct Case {
        const char* what;
        bool program, indices;
        // The first field counts indices, not triangles, so 3 starts at the second triangle.
        uint32_t first, triangles;
        Result expected;
    } cases[] = {
        {"the first triangle", true, true, 0, 1, Result::Ok},
        {"without a program", false, true, 0, 1, Result::InvalidCall},
        {"without indices", true, false, 0, 1, Result::InvalidCall},
        {"past the index buffer", true, true, 3, 2, Result::InvalidCall},
        {"an index past the stream", true, true, 3, 1, Result::InvalidCall},
    };
    // Program and indices are set anew for each case, so a case does not inherit what the one
    // before it left out. From index 3, two triangles need indices 3 to 8 of six, while one reads
    // 2, 1 and 4, and vertex 4 is past the stream's four.
    for (const Case& c : cases) {
        d->SetShaderProgram(c.program ? program : 0);
        d->SetIndices(c.indices ? indices : nullptr);
        EXPECT_EQ(c.expected, d->DrawIndexedPrimitive(PrimitiveType::TriangleList, c.first, c.triangles)) << c.what;
    }
    d->SetShaderProgram(program);
    d->SetIndices(indices);
    // Draws the valid triangle again, so that the last logged draw is a successful one.
    ASSERT_EQ(Result::Ok, d->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 1));
    const DeviceCall draw = d->CallsOf(DeviceCallKind::DrawIndexedPrimitive).back();
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), draw.indices);
    EXPECT_EQ(program, draw.program);
    EXPECT_EQ(vertices, draw.statesAtDraw->streams[0].buffer);
    d->SetIndices(nullptr);
    d->SetShaderProgram(0);
    d->SetStreamSourceAt(0, nullptr, 0, 0);
    vertices->Release();
    indices->Release();
}

// The scissor rectangle: refused where it leaves the back buffer or is
// turned inside out, the whole buffer after a reset, and recorded with the
// draws and clears it limits (a clear with the test off is not limited).
TEST(RecordingDevice, TheScissorRectangleIsCheckedAndGoesWithDrawsAndClears) {
    DeviceHolder d;
    SurfaceRect whole;
    ASSERT_EQ(d->GetScissorRect(&whole), Result::Ok);
    EXPECT_EQ(whole.right, 640);
    EXPECT_EQ(whole.bottom, 480);
    EXPECT_EQ(RS(d.device, RenderState::ScissorTestEnable), 0u);
    const struct {
        SurfaceRect rect;
        Result expected;
    } cases[] = {
        {{10, 20, 30, 40}, Result::Ok},       {{0, 0, 640, 480}, Result::Ok},
        {{5, 5, 5, 5}, Result::Ok},           // empty: nothing passes
        {{-1, 0, 10, 10}, Result::InvalidCall}, {{0, 0, 641, 10}, Result::InvalidCall},
        {{0, 0, 10, 481}, Result::InvalidCall}, {{20, 0, 10, 10}, Result::InvalidCall},
        {{0, 20, 10, 10}, Result::InvalidCall},
    };
    for (const auto& c : cases) {
        // Read before the call, because a refused rectangle must leave the earlier one in place,
        // whatever the previous case set.
        const SurfaceRect before = [&] {
            SurfaceRect r;
            d->GetScissorRect(&r);
            return r;
        }();
        EXPECT_EQ(d->SetScissorRect(c.rect), c.expected) << c.rect.left << "," << c.rect.top;
        SurfaceRect now;
        d->GetScissorRect(&now);
        const SurfaceRect& held = c.expected == Result::Ok ? c.rect : before;
        EXPECT_TRUE(now.left == held.left && now.top == held.top && now.right == held.right &&
                    now.bottom == held.bottom)
            << c.rect.left << "," << c.rect.top;
    }
    // Set while the test is off, so the first clear shows that the rectangle alone limits nothing.
    d->SetScissorRect(SurfaceRect{10, 20, 30, 40});
    d->Clear(ClearFlag::Target, 0, 1.0f, 0);
    d->SetRenderState(RenderState::ScissorTestEnable, 1);
    d->Clear(ClearFlag::Target, 0, 1.0f, 0);
    const auto clears = d->CallsOf(DeviceCallKind::Clear);
    ASSERT_EQ(clears.size(), 2u);
    // An unlimited clear is logged with a zero rectangle, not with the viewport's size.
    EXPECT_EQ(clears[0].rect.right, 0);  // the test off: the whole viewport
    EXPECT_EQ(clears[1].rect.left, 10);
    EXPECT_EQ(clears[1].rect.bottom, 40);

    VertexBuffer* vb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(3 * sizeof(Vertex142), 0, 0x142, Pool::Managed, &vb), Result::Ok);
    d->SetStreamSource(0, vb, sizeof(Vertex142));
    d->SetVertexShader(0x142);
    ASSERT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
    const auto draws = d->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].RenderStateAtDraw(RenderState::ScissorTestEnable), 1u);
    // The draw carries the rectangle among its own states, so later changes to the device do not
    // alter it.
    EXPECT_EQ(draws[0].statesAtDraw->scissor.top, 20);
    EXPECT_EQ(draws[0].statesAtDraw->scissor.right, 30);
    vb->Release();

    // The rectangle and the switch are both still set here, so the checks show that the reset puts
    // back each of them.
    PresentParameters p = RecordingDevice::DefaultParameters();
    ASSERT_EQ(d->Reset(p), Result::Ok);
    SurfaceRect afterReset;
    d->GetScissorRect(&afterReset);
    EXPECT_EQ(afterReset.left, 0);
    EXPECT_EQ(afterReset.right, 640);
    EXPECT_EQ(RS(d.device, RenderState::ScissorTestEnable), 0u);
}

// What a draw may have changed: the rectangle round each primitive's corners
// (three pixels' room for a point size of 1), the whole viewport where the
// device cannot tell, all cut to the viewport and the scissor rectangle, as
// the 8-pixel tiles they meet; nothing while tracking is off.
TEST(RecordingDevice, DrawnRectanglesFollowTheDrawsWhileTrackingIsOn) {
    // Position in pixels plus a depth, rhw and a colour: 20 bytes, used with format 0x44. The
    // device can read such corners without a transform.
    struct Pretransformed {
        float x, y, z, rhw;
        uint32_t colour;
    };
    DeviceHolder d;
    DeviceCaps caps;
    d->GetDeviceCaps(&caps);
    caps.shaderVersion = 120;
    d->SetCaps(caps);
    VertexBuffer* screen = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(3 * sizeof(Pretransformed), 0, 0x44, Pool::Managed, &screen), Result::Ok);
    VertexBuffer* world = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(3 * sizeof(Vertex142), 0, 0x142, Pool::Managed, &world), Result::Ok);
    // An ASSERT needs a function without a result, and leaves only this lambda when it fails. The
    // size passed to the lock must be that of the whole array.
    auto fill = [](VertexBuffer* b, const void* data, uint32_t bytes) {
        uint8_t* at = nullptr;
        ASSERT_EQ(b->Lock(0, bytes, &at, 0), Result::Ok);
        std::memcpy(at, data, bytes);
        b->Unlock();
    };
    // A right-angled triangle whose corners span the given box, so the box is what the device has
    // to find. The buffer is refilled for each draw.
    auto drawScreen = [&](float x0, float y0, float x1, float y1) {
        const Pretransformed v[3] = {{x0, y0, 0.5f, 1, 0}, {x1, y0, 0.5f, 1, 0}, {x0, y1, 0.5f, 1, 0}};
        fill(screen, v, sizeof v);
        d->SetVertexShader(0x44);
        d->SetStreamSource(0, screen, sizeof(Pretransformed));
        ASSERT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
    };
    // Identity transforms: clip space is the world, x right and y up.
    auto drawWorld = [&](float x0, float y0, float x1, float y1, float z) {
        const Vertex142 v[3] = {{x0, y0, z, 0, 0, 0}, {x1, y0, z, 0, 0, 0}, {x0, y1, z, 0, 0, 0}};
        fill(world, v, sizeof v);
        d->SetVertexShader(0x142);
        d->SetStreamSource(0, world, sizeof(Vertex142));
        ASSERT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
    };
    // Turns the device's list into plain arrays. Comparing whole vectors fixes the number and
    // order of the rectangles as well as their edges.
    auto rects = [&]() {
        std::vector<std::array<int, 4>> out;
        for (uint32_t i = 0; i < d->DrawnRectCount(); ++i) {
            const SurfaceRect r = d->DrawnRect(i);
            out.push_back({r.left, r.top, r.right, r.bottom});
        }
        return out;
    };
    using Rects = std::vector<std::array<int, 4>>;

    drawScreen(100, 50, 200, 80);
    EXPECT_TRUE(d->DrawnRectCount() == 0) << "not tracking";

    // Turning tracking on also empties the list, so later parts of the test call it again to start
    // afresh.
    d->TrackDrawnRects(true);
    drawScreen(100, 50, 200, 80);
    drawScreen(120, 60, 130, 70);  // within the same tiles
    drawScreen(630, 470, 700, 500);
    // The first box grows by 3 to 97..203 and 47..83, and then out to multiples of 8: 96..208 and
    // 40..88. The last one grows to 627 and 467, starts at 624 and 464, and is cut at the screen's
    // 640 and 480.
    EXPECT_EQ(rects(), (Rects{{96, 40, 208, 88}, {624, 464, 640, 480}}));

    // One draw of two triangles far apart marks each one's tiles only.
    d->TrackDrawnRects(true);
    {
        const Pretransformed v[6] = {{20, 20, 0.5f, 1, 0}, {40, 20, 0.5f, 1, 0}, {20, 40, 0.5f, 1, 0},
                                     {500, 400, 0.5f, 1, 0}, {520, 400, 0.5f, 1, 0}, {500, 420, 0.5f, 1, 0}};
        VertexBuffer* two = nullptr;
        ASSERT_EQ(d->CreateVertexBuffer(sizeof v, 0, 0x44, Pool::Managed, &two), Result::Ok);
        fill(two, v, sizeof v);
        d->SetVertexShader(0x44);
        d->SetStreamSource(0, two, sizeof(Pretransformed));
        ASSERT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), Result::Ok);
        d->SetStreamSource(0, nullptr, 0);
        two->Release();
    }
    // Around 20..40 the room gives 17..43 and tiles 16..48. One box round both triangles would
    // have covered the space between them.
    EXPECT_EQ(rects(), (Rects{{16, 16, 48, 48}, {496, 392, 528, 424}}));

    d->TrackDrawnRects(true);
    drawWorld(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f);  // the middle half of 640 x 480, y down
    // -0.5 to 0.5 is 160..480 across and 120..360 down; with the room that is 157..483 and
    // 117..363, and the tiles give 152..488 and 112..368.
    EXPECT_EQ(rects(), (Rects{{152, 112, 488, 368}}));
    // w = z - 1: a corner at z below 1 lies behind the camera. A triangle
    // wholly behind it shows nothing; one partly behind may reach any pixel.
    float behind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, -1};
    d->SetTransform(TransformType::Projection, behind);
    // Gives each corner its own depth at the same place on the screen plane, so the cases differ
    // only in w.
    auto drawCorners = [&](float z0, float z1, float z2) {
        const Vertex142 v[3] = {{-0.5f, -0.5f, z0, 0, 0, 0}, {0.5f, -0.5f, z1, 0, 0, 0}, {-0.5f, 0.5f, z2, 0, 0, 0}};
        fill(world, v, sizeof v);
        d->SetVertexShader(0x142);
        d->SetStreamSource(0, world, sizeof(Vertex142));
        ASSERT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
    };
    struct BehindCase {
        const char* name;
        float z[3];
        Rects want;
    } behindCases[] = {
        {"in front (w = 1)", {2, 2, 2}, {{152, 112, 488, 368}}},
        {"wholly behind", {0.5f, 0.25f, 1}, {}},
        {"one corner behind", {2, 2, 0.5f}, {{0, 0, 640, 480}}},
        {"the first corner behind", {0.5f, 2, 2}, {{0, 0, 640, 480}}},
        {"a corner just in front of the camera's plane", {2, 2, 1.0000001f}, {{0, 0, 640, 480}}},
    };
    for (const BehindCase& c : behindCases) {
        d->TrackDrawnRects(true);
        drawCorners(c.z[0], c.z[1], c.z[2]);
        EXPECT_EQ(rects(), c.want) << c.name;
    }
    // A wholly hidden triangle does not hide the next one of the same draw.
    {
        // The first triangle has w = -0.5 and is hidden, the second has w = 1. Stopping at the
        // first would lose the rectangle that is expected here.
        const Vertex142 v[6] = {{-0.5f, -0.5f, 0.5f, 0, 0, 0}, {0.5f, -0.5f, 0.5f, 0, 0, 0}, {-0.5f, 0.5f, 0.5f, 0, 0, 0},
                                {-0.5f, -0.5f, 2, 0, 0, 0},    {0.5f, -0.5f, 2, 0, 0, 0},    {-0.5f, 0.5f, 2, 0, 0, 0}};
        VertexBuffer* two = nullptr;
        ASSERT_EQ(d->CreateVertexBuffer(sizeof v, 0, 0x142, Pool::Managed, &two), Result::Ok);
        fill(two, v, sizeof v);
        d->TrackDrawnRects(true);
        d->SetVertexShader(0x142);
        d->SetStreamSource(0, two, sizeof(Vertex142));
        ASSERT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), Result::Ok);
        d->SetStreamSource(0, nullptr, 0);
        two->Release();
        EXPECT_EQ(rects(), (Rects{{152, 112, 488, 368}}));
    }
    // Put back so that later draws do not go through the projection with w = z - 1.
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    d->SetTransform(TransformType::Projection, identity);

    // The scissor cuts draws and clears; a program draw is the whole
    // viewport, cut the same way.
    d->TrackDrawnRects(true);
    d->SetScissorRect(SurfaceRect{150, 40, 400, 300});
    d->SetRenderState(RenderState::ScissorTestEnable, 1);
    // The scissor cuts this draw's 97..203 to start at 150. Its tiles lie within those of the
    // clear that follows, so the two do not appear separately.
    drawScreen(100, 50, 200, 80);
    d->Clear(ClearFlag::Target, 0, 1.0f, 0);
    const ShaderInput inputs[] = {{0, 0, ShaderInputType::Float3}};
    ShaderHandle program = 0;
    ASSERT_EQ(d->CreateShaderProgram(inputs, 1, "v", "f", &program), Result::Ok);
    // With a program set, the device cannot tell where the corners go, and counts the whole
    // viewport cut by the scissor.
    d->SetShaderProgram(program);
    d->SetStreamSourceAt(0, world, sizeof(Vertex142), 0);
    ASSERT_EQ(d->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
    d->SetShaderProgram(0);
    d->SetStreamSourceAt(0, nullptr, 0, 0);
    // 150..400 and 40..300 grow outwards to tiles, 144..400 and 40..304. The draw, the clear and
    // the program draw all fall into this one rectangle.
    EXPECT_EQ(rects(), (Rects{{144, 40, 400, 304}}));
    d->SetRenderState(RenderState::ScissorTestEnable, 0);

    // A reset ends the tracking.
    PresentParameters p = RecordingDevice::DefaultParameters();
    d->SetStreamSource(0, nullptr, 0);
    ASSERT_EQ(d->Reset(p), Result::Ok);
    EXPECT_EQ(d->DrawnRectCount(), 0u);
    // Draws once more after the reset: the list was not just emptied, tracking itself is off until
    // it is turned on again.
    drawScreen(100, 50, 200, 80);
    EXPECT_EQ(d->DrawnRectCount(), 0u);
    screen->Release();
    world->Release();
}

// A device whose presents keep the back buffer says so from a present until
// the next reset or loss; one whose presents do not, never.
TEST(RecordingDevice, TheBackBufferIsKeptFromAPresentUntilAResetOrALoss) {
    DeviceHolder d;
    d->Present();
    // Off by default, so a present alone promises nothing about the buffer.
    EXPECT_FALSE(d->BackBufferKept());
    d->SetPresentsKeepBackBuffer(true);
    // The setting speaks for presents to come; the one made before it does not count.
    EXPECT_FALSE(d->BackBufferKept()) << "nothing presented since";
    d->Present();
    EXPECT_TRUE(d->BackBufferKept());
    PresentParameters p = RecordingDevice::DefaultParameters();
    ASSERT_EQ(d->Reset(p), Result::Ok);
    EXPECT_FALSE(d->BackBufferKept());
    // The setting outlives the reset, so one more present is enough to have the buffer kept again.
    d->Present();
    EXPECT_TRUE(d->BackBufferKept());
    d->LoseDevice();
    EXPECT_FALSE(d->BackBufferKept());
}
