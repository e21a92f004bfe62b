// GraphicsDevice: the 3D device the renderer, views, font and texture
// manager draw through, and the graphics system that creates it.
//
// Contract (Direct3D 8 behaviour, our own names; numbers in GraphicsTypes.h):
// - Every operation returns a Result (Ok = 0) and never throws. Object
//   out parameters are null after a failure.
// - Objects (system, device, buffers, textures, surfaces) are reference
//   counted: the creator holds one reference; Release() drops one and frees
//   the object at zero. A surface taken from a texture keeps that texture
//   alive. Objects must be released before the device that made them.
// - States (render states, stage states, transforms, viewport, textures,
//   stream, vertex format) apply at once and read back exactly as they were
//   set. Fresh devices and devices after Reset hold the Direct3D defaults:
//   ZEnable True when an automatic depth buffer exists, FillMode Solid,
//   ShadeMode Gouraud, ZWriteEnable 1, SrcBlend One, DestBlend Zero,
//   CullMode CCW, ZFunc LessEqual, AlphaFunc Always, StencilFunc Always,
//   stencil ops Keep, stencil masks 0xFFFFFFFF, Clipping 1, Lighting 1,
//   ColorWriteEnable 15; stage 0 ColorOp Modulate and AlphaOp SelectArg1,
//   other stages Disable; ColorArg1/AlphaArg1 Texture, ColorArg2/AlphaArg2
//   Current; TexCoordIndex = stage; filters Point / Point / None; all
//   transforms identity; viewport the whole back buffer, depth 0..1;
//   ScissorTestEnable 0 and the scissor rectangle the whole back buffer.
// - Matrices are 16 floats, row-major, row vectors (v' = v * M), left-handed,
//   clip depth 0..1; the device converts for its back end.
// - Front faces are the clockwise ones on screen; Cull::CCW drops the others.
// - Vertices with Fvf::XyzRhw are already in render-target pixels (pixel
//   centres on integer coordinates) and bypass the transforms.
// - A stage whose texture is null samples opaque white, so the stage passes
//   its other argument through Modulate.
// - Stencil::Incr / Decr wrap around 0 and 255.
// - Between BeginStateBlock and EndStateBlock the state calls are recorded
//   into the new block and do not change the device. CaptureStateBlock
//   refreshes the block's values from the device for the states it holds;
//   ApplyStateBlock sets them. Handles are non-zero.
// - Pools: Managed objects survive Reset with their contents. Default-pool
//   objects are the caller's to release before Reset and re-create after;
//   one still alive at Reset loses its contents and its locks fail with
//   DeviceLost from then on.
// - Device loss: TestCooperativeLevel returns DeviceLost while the device
//   cannot draw (window minimised, or full screen and not in front), then
//   DeviceNotReset until Reset succeeds. While lost, draws, clears and
//   Present do nothing; Present returns DeviceLost.
// - Locks: a vertex buffer or texture level has one lock at a time; Discard
//   may hand back fresh memory (old contents undefined), NoOverwrite keeps
//   the contents. Offset 0 with size 0 locks the whole buffer.
#pragma once

#include <cstdint>

#include "platform/GraphicsTypes.h"
#include "platform/Window.h"

namespace platform {

class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    uint32_t AddRef() { return ++references; }
    // Drops one reference; returns the references left (0: the object is gone).
    uint32_t Release() {
        uint32_t left = --references;
        if (left == 0) delete this;
        return left;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    uint32_t references = 1;
};

class VertexBuffer : public RefCounted {
public:
    virtual Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual VertexBufferDesc GetDesc() const = 0;
};

class DeviceSurface : public RefCounted {
public:
    virtual Result GetDesc(SurfaceDesc& out) const = 0;
    // rect null: the whole surface.
    virtual Result LockRect(LockedRect& out, const SurfaceRect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect() = 0;
};

class DeviceTexture : public RefCounted {
public:
    virtual uint32_t GetLevelCount() const = 0;
    virtual Result GetLevelDesc(uint32_t level, SurfaceDesc& out) const = 0;
    // Rows of level `level`, top row first, `pitch` bytes apart.
    virtual Result LockRect(uint32_t level, LockedRect& out, const SurfaceRect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
    // The surface of one level (a new reference).
    virtual Result GetSurfaceLevel(uint32_t level, DeviceSurface** out) = 0;
};

using StateBlockHandle = uint32_t;

struct PresentParameters {
    uint32_t backBufferWidth = 0;  // 0 when windowed: the window's client size
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    uint32_t backBufferCount = 0;
    MultiSample multiSampleType = MultiSample::None;
    SwapEffect swapEffect = SwapEffect::Discard;
    WindowHandle deviceWindow = nullptr;
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = Format::Unknown;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t fullScreenPresentationInterval = 0;
};

class GraphicsDevice : public RefCounted {
public:
    // Frame
    virtual Result TestCooperativeLevel() = 0;
    virtual Result Reset(PresentParameters& parameters) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // flags: ClearFlag bits; colour ARGB; z 0..1; stencil 0..255.
    virtual Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) = 0;
    virtual Result Present() = 0;
    // Present with the swap itself left to the device's next draw, clear,
    // copy, read, present or reset, or to ShowPresented: where the swap
    // would wait on the calling thread for a rasteriser that runs on the
    // processor, the frame is drawn while the caller goes on with the next
    // one. A caller that may then wait or stop drawing calls ShowPresented
    // first. Where nothing is gained this is Present.
    virtual Result PresentLater() { return Present(); }
    virtual void ShowPresented() {}
    // Hands what was drawn so far to the rasteriser and returns without
    // waiting for it: a rasteriser on the processor then draws it while the
    // caller goes on preparing what follows. Nothing drawn changes.
    virtual void Flush() {}

    // States
    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual Result GetRenderState(RenderState state, uint32_t* value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, StageState state, uint32_t value) = 0;
    virtual Result GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) = 0;
    virtual Result SetTransform(TransformType type, const float* matrix16) = 0;
    virtual Result GetTransform(TransformType type, float* matrix16) = 0;
    // InvalidCall when the rectangle is empty or leaves the back buffer, or
    // the depths are not 0 <= minZ <= maxZ <= 1.
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result GetViewport(Viewport* viewport) = 0;
    // Back-buffer pixels [left, right) x [top, bottom); InvalidCall when the
    // rectangle leaves the back buffer or has right < left or bottom < top.
    // Not part of state blocks.
    virtual Result SetScissorRect(const SurfaceRect& rect) = 0;
    virtual Result GetScissorRect(SurfaceRect* rect) = 0;
    // texture null unbinds; the device holds a reference while bound.
    virtual Result SetTexture(uint32_t stage, DeviceTexture* texture) = 0;
    virtual Result GetTexture(uint32_t stage, DeviceTexture** texture) = 0;

    // State blocks
    virtual Result BeginStateBlock() = 0;
    virtual Result EndStateBlock(StateBlockHandle* handle) = 0;
    virtual Result CaptureStateBlock(StateBlockHandle handle) = 0;
    virtual Result ApplyStateBlock(StateBlockHandle handle) = 0;
    virtual Result DeleteStateBlock(StateBlockHandle handle) = 0;

    // Geometry
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      VertexBuffer** out) = 0;
    virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) = 0;
    // The vertex format (an Fvf combination) of the following draws.
    virtual Result SetVertexShader(uint32_t fvf) = 0;
    // InvalidCall when no stream is set, the stream is locked, the count is 0
    // or above DeviceCaps::maxPrimitiveCount, or the vertices run past the
    // end of the buffer.
    virtual Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;

    // Textures and surfaces. levels 0: the full chain down to 1 x 1.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 Format format, Pool pool, DeviceTexture** out) = 0;
    virtual Result GetRenderTarget(DeviceSurface** out) = 0;
    virtual Result GetDepthStencilSurface(DeviceSurface** out) = 0;
    // target null keeps the current one; depthStencil may be null (none).
    virtual Result SetRenderTarget(DeviceSurface* target, DeviceSurface* depthStencil) = 0;

    virtual Result GetDeviceCaps(DeviceCaps* caps) = 0;

    // Shader programs, offered when DeviceCaps::shaderVersion is not 0
    // (NotAvailable otherwise). CreateShaderProgram fails with InvalidCall
    // when the text does not compile or link. With a program set (handle
    // 0: none, the fixed stages), draws run it: the transforms and render
    // states apply as for fixed-function draws, stage states give only the
    // samplers' filters and addressing, and inputs come from the streams of
    // SetStreamSourceAt (a stream without a buffer reads zeroes).
    virtual Result CreateShaderProgram(const ShaderInput* inputs, uint32_t inputCount, const char* vertexText,
                                       const char* fragmentText, ShaderHandle* out) = 0;
    virtual Result DeleteShaderProgram(ShaderHandle handle) = 0;
    virtual Result SetShaderProgram(ShaderHandle handle) = 0;
    // count float4 registers from first; InvalidCall past kMaxShaderConstants.
    virtual Result SetShaderConstants(uint32_t first, const float* values, uint32_t count) = 0;
    // Stream `stream` (below kMaxStreams) of program draws: vertex i of a
    // draw is read at offset + (startVertex + i) * stride. SetStreamSource
    // sets stream 0 with offset 0.
    virtual Result SetStreamSourceAt(uint32_t stream, VertexBuffer* buffer, uint32_t stride, uint32_t offset) = 0;
    // Indexed program draws: `indices` is a vertex buffer of 32-bit vertex
    // numbers (null: none; a reference is held). DrawIndexedPrimitive
    // draws primitiveCount primitives from index firstIndex on, an index k
    // reading vertex k of every stream as DrawPrimitive reads startVertex
    // + k. InvalidCall without a program or indices, for indices past the
    // buffer or naming a vertex past a stream's buffer.
    virtual Result SetIndices(VertexBuffer* indices) = 0;
    virtual Result DrawIndexedPrimitive(PrimitiveType type, uint32_t firstIndex, uint32_t primitiveCount) = 0;
    // Copies the back buffer's top-left corner, as large as level 0 of the
    // texture (at most the back buffer), into level 0. The texture must
    // not be locked.
    virtual Result CopyBackBufferToTexture(DeviceTexture* texture) = 0;
    // Copies the back buffer's pixels in `rect` into the same pixels of
    // level 0 (the part of rect that both hold; nothing when that is empty).
    virtual Result CopyBackBufferRectToTexture(DeviceTexture* texture, const SurfaceRect& rect) = 0;
    // Whether a program draw's fragment at back-buffer pixel (x, y) is that
    // pixel, so that a copy of the back buffer read back at the fragment's
    // position gives what was drawn there. False while the picture is drawn
    // scaled straight into a window of another size (with antialiasing).
    virtual bool FragmentsAreBackBufferPixels() const { return true; }

    // Whether the back buffer, its depth and stencil included, still holds
    // what it held when the last Present showed it: the device knows that
    // its presents keep the back buffer, and nothing has reset, resized or
    // replaced it since. A caller may then draw again only what changed.
    virtual bool BackBufferKept() const { return false; }
    // Drawn rectangles, for such a caller. While tracking is on, every draw
    // and clear the device carries out marks the back-buffer pixels it may
    // have changed, within the viewport (and the scissor rectangle while
    // its test is on): for XYZRHW and XYZ vertices the rectangle round each
    // primitive's corners (nothing for a point, line or triangle of a list
    // whose corners all lie behind the camera, the whole viewport when only
    // some do or a strip's or fan's corner does); for a program draw,
    // whose positions the device does not know, the whole viewport. What is
    // marked is given back as rectangles that hold it (and may hold a
    // little more), none overlapping. Turning it on starts with nothing
    // marked; a reset turns it off.
    virtual Result TrackDrawnRects(bool on) = 0;
    virtual uint32_t DrawnRectCount() const = 0;
    virtual SurfaceRect DrawnRect(uint32_t index) const = 0;
};

// The "Direct3D object": adapter queries and device creation.
class GraphicsSystem : public RefCounted {
public:
    virtual Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) = 0;
    // Ok when depthFormat can go with a render target of renderTargetFormat.
    virtual Result CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                          Format renderTargetFormat, Format depthFormat) = 0;
    // Ok when a resource of checkFormat with usage can be created.
    virtual Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                     ResourceType resource, Format checkFormat) = 0;
    virtual Result GetDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps* caps) = 0;
    // Creates the device presenting to `window`; parameters with a zero
    // back-buffer size take the window's client size (written back).
    virtual Result CreateDevice(uint32_t adapter, DeviceType type, WindowHandle window, uint32_t behaviourFlags,
                                PresentParameters& parameters, GraphicsDevice** out) = 0;
};

constexpr uint32_t kGraphicsSdkVersion = 120;

// The graphics system of this machine (null when none can be made). Tests
// may install a factory that supplies another system (a RecordingSystem);
// nullptr restores the real one.
GraphicsSystem* CreateGraphicsSystem(uint32_t sdkVersion);
using GraphicsSystemFactory = GraphicsSystem* (*)(uint32_t sdkVersion);
void SetGraphicsSystemFactory(GraphicsSystemFactory factory);

}  // namespace platform
