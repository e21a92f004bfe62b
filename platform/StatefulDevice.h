// StatefulDevice: the state half of a GraphicsDevice, shared by the real and
// the recording device: render and stage states, transforms, viewport,
// bound textures, stream and vertex format, and state blocks, with the
// defaults and read-back rules of GraphicsDevice.h.
//
// Contract for implementers:
// - Derived devices call ResetStates(hasDepthBuffer, width, height) when
//   they are created and after each successful Reset.
// - Current() is the state draws must use; it changes only through the
//   setters here (never while a state block is being recorded).
// - Stage numbers of kMaxTextureStages and above are InvalidCall.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>

#include "platform/GraphicsDevice.h"

namespace platform {

constexpr uint32_t kTransformSlots = 3 + kMaxTextureStages;  // world, view, projection, texture0..7

struct DeviceStateSet {
    std::array<uint32_t, kRenderStateCount> render{};
    std::array<std::array<uint32_t, kStageStateCount>, kMaxTextureStages> stage{};
    std::array<DeviceTexture*, kMaxTextureStages> textures{};  // a reference is held on each
    std::array<std::array<float, 16>, kTransformSlots> transforms{};
    Viewport viewport;
    uint32_t fvf = 0;
    VertexBuffer* stream = nullptr;  // a reference is held
    uint32_t stride = 0;
};

class StatefulDevice : public GraphicsDevice {
public:
    Result SetRenderState(RenderState state, uint32_t value) override;
    Result GetRenderState(RenderState state, uint32_t* value) override;
    Result SetTextureStageState(uint32_t stage, StageState state, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) override;
    Result SetTransform(TransformType type, const float* matrix16) override;
    Result GetTransform(TransformType type, float* matrix16) override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport* viewport) override;
    Result SetTexture(uint32_t stage, DeviceTexture* texture) override;
    Result GetTexture(uint32_t stage, DeviceTexture** texture) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override;
    Result SetVertexShader(uint32_t fvf) override;

    Result BeginStateBlock() override;
    Result EndStateBlock(StateBlockHandle* handle) override;
    Result CaptureStateBlock(StateBlockHandle handle) override;
    Result ApplyStateBlock(StateBlockHandle handle) override;
    Result DeleteStateBlock(StateBlockHandle handle) override;

    const DeviceStateSet& Current() const { return current; }
    bool RecordingStateBlock() const { return recording != nullptr; }
    size_t StateBlockCount() const { return blocks.size(); }

    // Slot of a transform in DeviceStateSet::transforms, -1 for none.
    static int TransformSlot(TransformType type);

protected:
    StatefulDevice();
    ~StatefulDevice() override;

    void ResetStates(bool hasDepthBuffer, uint32_t width, uint32_t height);
    // Drops the references the state holds to textures and the stream.
    void ReleaseBoundObjects();

private:
    struct StateBlock {
        DeviceStateSet values;
        std::bitset<kRenderStateCount> render;
        std::array<std::bitset<kStageStateCount>, kMaxTextureStages> stage;
        std::bitset<kMaxTextureStages> textures;
        std::bitset<kTransformSlots> transforms;
        bool viewport = false;
        bool fvf = false;
        bool stream = false;
    };

    DeviceStateSet& Target();
    void CopyInto(DeviceStateSet& to, const DeviceStateSet& from, const StateBlock& mask);
    static void ReleaseSet(DeviceStateSet& set, const StateBlock* mask);

    DeviceStateSet current;
    StateBlock* recording = nullptr;
    std::map<StateBlockHandle, StateBlock*> blocks;
    StateBlockHandle nextHandle = 1;
};

}  // namespace platform
