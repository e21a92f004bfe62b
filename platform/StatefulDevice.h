// StatefulDevice: what the real and the recording device share below their
// own work: render and stage states, transforms, viewport, bound textures,
// stream and vertex format, and state blocks, with the defaults and
// read-back rules of GraphicsDevice.h; and the memory of vertex buffers and
// textures, their lock rules and their pools.
//
// Contract for implementers:
// - Derived devices call ResetStates(hasDepthBuffer, width, height) when
//   they are created and after each successful Reset.
// - Current() is the state draws must use; it changes only through the
//   setters here (never while a state block is being recorded).
// - Stage numbers of kMaxTextureStages and above are InvalidCall.
// - SetViewport refuses (InvalidCall) a viewport ViewportFits rejects: an
//   empty one, one leaving the back buffer of the last ResetStates, or
//   depths not 0 <= minZ <= maxZ <= 1.
// - Buffers and textures are system memory, made through NewBuffer and the
//   derived device's own CreateTexture; they register with the device while
//   both live. A lock is granted once at a time and checked as
//   GraphicsDevice.h says; a lock of an object that lost its contents fails
//   with DeviceLost (after the argument checks). Render-target textures
//   cannot be locked.
// - LoseDefaultPool() (for Reset) makes every default-pool object lose its
//   contents; LoseAll() every object. When the device goes, objects still
//   alive keep working on their own memory, without a device.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/GraphicsDevice.h"
#include "platform/ZeroedBytes.h"

namespace platform {

constexpr uint32_t kTransformSlots = 3 + kMaxTextureStages;  // world, view, projection, texture0..7

struct DeviceStateSet {
    std::array<uint32_t, kRenderStateCount> render{};
    std::array<std::array<uint32_t, kStageStateCount>, kMaxTextureStages> stage{};
    std::array<DeviceTexture*, kMaxTextureStages> textures{};  // a reference is held on each
    std::array<std::array<float, 16>, kTransformSlots> transforms{};
    Viewport viewport;
    SurfaceRect scissor;  // kept in the current set only
    uint32_t fvf = 0;
    VertexBuffer* stream = nullptr;  // a reference is held
    uint32_t stride = 0;
};

class StatefulDevice : public GraphicsDevice {
public:
    // What every buffer and texture of a device has: its pool, and whether
    // a reset took its contents.
    class Resource {
    public:
        Resource(const Resource&) = delete;
        Resource& operator=(const Resource&) = delete;
        Pool ResourcePool() const { return pool; }
        bool Lost() const { return lost; }
        // Null once the device is gone.
        StatefulDevice* Owner() const { return device; }

    protected:
        Resource(StatefulDevice* owner, Pool pool);
        virtual ~Resource();
        // The contents are gone; the object stays, marked lost.
        virtual void DropContents() = 0;

    private:
        friend class StatefulDevice;
        StatefulDevice* device;
        Pool pool;
        bool lost = false;
    };

    // A vertex buffer in system memory; draws read Bytes().
    class Buffer : public VertexBuffer, public Resource {
    public:
        Buffer(StatefulDevice* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
        Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override;
        Result Unlock() override;
        VertexBufferDesc GetDesc() const override { return desc; }
        bool Locked() const { return locked; }
        const ZeroedBytes& Bytes() const { return bytes; }

    protected:
        // Frees the memory.
        void DropContents() override;

        ZeroedBytes bytes;

    private:
        VertexBufferDesc desc;
        bool locked = false;
    };

    // A texture whose levels are system memory, rows top first.
    class Texture : public DeviceTexture, public Resource {
    public:
        struct Level {
            uint32_t width;
            uint32_t height;
            uint32_t pitch;
            ZeroedBytes bytes;
            bool locked = false;
        };

        Texture(StatefulDevice* device, uint32_t width, uint32_t height, uint32_t levelCount, uint32_t usage,
                Format format, Pool pool);
        uint32_t GetLevelCount() const override { return static_cast<uint32_t>(levels.size()); }
        Result GetLevelDesc(uint32_t level, SurfaceDesc& out) const override;
        Result LockRect(uint32_t level, LockedRect& out, const SurfaceRect* rect, uint32_t flags) override;
        Result UnlockRect(uint32_t level) override;
        Result GetSurfaceLevel(uint32_t level, DeviceSurface** out) override;

    protected:
        // A lock that may write is about to be granted.
        virtual void WillWrite() {}
        // Frees the memory of every level.
        void DropContents() override;

        uint32_t usage;
        Format format;
        std::vector<Level> levels;
    };

    // A surface: a texture's level (it keeps the texture alive) or a
    // stand-alone back or depth buffer, which cannot be locked.
    class Surface final : public DeviceSurface {
    public:
        Surface(Texture* parent, uint32_t level);
        explicit Surface(const SurfaceDesc& desc) : desc(desc) {}
        ~Surface() override;
        Result GetDesc(SurfaceDesc& out) const override;
        Result LockRect(LockedRect& out, const SurfaceRect* rect, uint32_t flags) override;
        Result UnlockRect() override;
        bool IsTextureLevel() const { return parent != nullptr; }

    private:
        Texture* parent = nullptr;
        uint32_t level = 0;
        SurfaceDesc desc;
    };

    // InvalidCall without out or for length 0; otherwise the buffer NewBuffer makes.
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** out) override;

    Result SetRenderState(RenderState state, uint32_t value) override;
    Result GetRenderState(RenderState state, uint32_t* value) override;
    Result SetTextureStageState(uint32_t stage, StageState state, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) override;
    Result SetTransform(TransformType type, const float* matrix16) override;
    Result GetTransform(TransformType type, float* matrix16) override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport* viewport) override;
    Result SetScissorRect(const SurfaceRect& rect) override;
    Result GetScissorRect(SurfaceRect* rect) override;
    Result SetTexture(uint32_t stage, DeviceTexture* texture) override;
    Result GetTexture(uint32_t stage, DeviceTexture** texture) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override;
    Result SetVertexShader(uint32_t fvf) override;

    // Shader programs: the declarations are kept here; a derived device
    // that runs them compiles in CompileProgram. The program, its constants
    // and the streams are not part of state blocks.
    Result CreateShaderProgram(const ShaderInput* inputs, uint32_t inputCount, const char* vertexText,
                               const char* fragmentText, ShaderHandle* out) override;
    Result DeleteShaderProgram(ShaderHandle handle) override;
    Result SetShaderProgram(ShaderHandle handle) override;
    Result SetShaderConstants(uint32_t first, const float* values, uint32_t count) override;
    Result SetStreamSourceAt(uint32_t stream, VertexBuffer* buffer, uint32_t stride, uint32_t offset) override;
    Result SetIndices(VertexBuffer* indices) override;

    struct Program {
        std::vector<ShaderInput> inputs;
    };
    struct Stream {
        VertexBuffer* buffer = nullptr;  // a reference is held
        uint32_t stride = 0;
        uint32_t offset = 0;
    };
    ShaderHandle CurrentProgram() const { return program; }
    const Program* FindProgram(ShaderHandle handle) const;
    const std::array<float, kMaxShaderConstants * 4>& Constants() const { return constants; }
    const Stream& StreamAt(uint32_t stream) const { return streams[stream]; }
    // InvalidCall unless every stream the current program reads either has
    // no buffer or holds the vertices [start, start + count), unlocked.
    Result CheckProgramDraw(uint32_t startVertex, uint32_t vertexCount) const;
    VertexBuffer* Indices() const { return indices; }
    // InvalidCall unless a program is set and the indices [first, first +
    // count) lie in the index buffer, unlocked, and name vertices every
    // stream holds; the indices are handed out then.
    Result CheckIndexedDraw(uint32_t firstIndex, uint32_t indexCount, const uint32_t** out) const;

    Result TrackDrawnRects(bool on) override;
    uint32_t DrawnRectCount() const override;
    SurfaceRect DrawnRect(uint32_t index) const override;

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
    // Levels of a texture of width x height asked for with `levels`: 0, or
    // more than the full chain down to 1 x 1, gives the full chain.
    static uint32_t ChainLength(uint32_t width, uint32_t height, uint32_t levels);
    bool ViewportFits(const Viewport& viewport) const;

protected:
    StatefulDevice();
    ~StatefulDevice() override;

    void ResetStates(bool hasDepthBuffer, uint32_t width, uint32_t height);
    // Derived devices call these for every draw and clear they carry out,
    // with the vertices a draw reads from the current stream; while
    // tracking is on they mark what each primitive may have changed.
    void NoteDraw(PrimitiveType type, uint32_t startVertex, uint32_t vertexCount);
    void NoteClear();
    // Drops the references the state holds to textures and the stream.
    void ReleaseBoundObjects();

    virtual Buffer* NewBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
    // Whether CreateShaderProgram is offered (NotAvailable otherwise).
    virtual bool OffersShaders() const { return false; }
    // Makes the device's own program for a new handle; a failure is the
    // create's result.
    virtual Result CompileProgram(ShaderHandle, const Program&, const char*, const char*) { return Result::Ok; }
    virtual void ForgetProgram(ShaderHandle) {}
    size_t ResourceCount() const { return resources.size(); }
    // Default-pool objects whose contents are still there.
    size_t LiveDefaultPoolCount() const;
    void LoseDefaultPool();
    void LoseAll();

private:
    // The viewport, cut to the scissor rectangle while its test is on.
    SurfaceRect DrawLimit() const;
    // Marks the tiles the rectangle (cut to the limit) meets.
    void MarkDrawn(const SurfaceRect& rect, const SurfaceRect& limit);
    // The marked tiles as rectangles: runs of a tile row, a run joined with
    // the same run of the rows below it.
    void MakeDrawnRects() const;

    // What was drawn is kept as tiles of kDrawnTile x kDrawnTile pixels, so
    // that a draw of many small, scattered things (sparkles along a path)
    // marks only what it covers.
    static constexpr int kDrawnTile = 8;
    bool trackingDrawn = false;
    int drawnColumns = 0;
    int drawnRows = 0;
    std::vector<uint8_t> drawnTiles;
    mutable std::vector<SurfaceRect> drawnRects;
    mutable std::vector<size_t> openRuns, nextRuns;  // MakeDrawnRects' rows
    mutable bool drawnRectsMade = true;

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
    uint32_t backWidth = 0;
    uint32_t backHeight = 0;
    StateBlock* recording = nullptr;
    std::map<StateBlockHandle, StateBlock*> blocks;
    StateBlockHandle nextHandle = 1;
    std::set<Resource*> resources;
    std::map<ShaderHandle, Program> programs;
    ShaderHandle nextProgram = 1;
    ShaderHandle program = 0;
    std::array<float, kMaxShaderConstants * 4> constants{};
    std::array<Stream, kMaxStreams> streams{};
    VertexBuffer* indices = nullptr;  // a reference is held
};

}  // namespace platform
