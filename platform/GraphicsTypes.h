// GraphicsTypes: the enumerations and records of the graphics device.
//
// Contract:
// - Every numeric value is the one the game's drawing code was written
//   against (Direct3D 8 numbering), so that state values written as numbers
//   (FVF 0x142, format 75) mean the same thing here.
// - State keys are scoped enums (RenderState, StageState, TransformType);
//   state values are plain unsigned constants grouped in small namespaces
//   (Cull::CCW, Cmp::LessEqual), because a state value is a 32-bit word.
// - Result::Ok is 0; every failure is a non-zero code. Failed() and
//   Succeeded() test a result.
#pragma once

#include <cstdint>

namespace platform {

enum class Result : uint32_t {
    Ok = 0,
    Fail = 0x80004005u,
    OutOfMemory = 0x8007000Eu,
    InvalidCall = 0x8876086Cu,
    NotAvailable = 0x8876086Au,
    DeviceLost = 0x88760868u,
    DeviceNotReset = 0x88760869u,
    OutOfVideoMemory = 0x8876017Cu,
    WasStillDrawing = 0x8876021Cu,
};

inline bool Failed(Result r) { return r != Result::Ok; }
inline bool Succeeded(Result r) { return r == Result::Ok; }
inline uint32_t ResultCode(Result r) { return static_cast<uint32_t>(r); }

// out = a * b for the device's matrices (16 floats, row-major, row vectors,
// so a point goes through a, then b). out must be neither a nor b.
inline void MultiplyMatrices(const float* a, const float* b, float* out) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[4 * i + k] * b[4 * k + j];
            out[4 * i + j] = sum;
        }
}

enum class RenderState : uint32_t {
    ZEnable = 7,
    FillMode = 8,
    ShadeMode = 9,
    LinePattern = 10,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    LastPixel = 16,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    SpecularEnable = 29,
    ZVisible = 30,
    FogColor = 34,
    FogTableMode = 35,
    FogStart = 36,
    FogEnd = 37,
    FogDensity = 38,
    EdgeAntialias = 40,
    ZBias = 47,
    RangeFogEnable = 48,
    StencilEnable = 52,
    StencilFail = 53,
    StencilZFail = 54,
    StencilPass = 55,
    StencilFunc = 56,
    StencilRef = 57,
    StencilMask = 58,
    StencilWriteMask = 59,
    TextureFactor = 60,
    Wrap0 = 128,
    Clipping = 136,
    Lighting = 137,
    Ambient = 139,
    FogVertexMode = 140,
    ColorVertex = 141,
    LocalViewer = 142,
    NormalizeNormals = 143,
    DiffuseMaterialSource = 145,
    SpecularMaterialSource = 146,
    AmbientMaterialSource = 147,
    EmissiveMaterialSource = 148,
    VertexBlend = 151,
    ClipPlaneEnable = 152,
    SoftwareVertexProcessing = 153,
    PointSize = 154,
    MultisampleAntialias = 161,
    MultisampleMask = 162,
    IndexedVertexBlendEnable = 167,
    ColorWriteEnable = 168,
    BlendOp = 171,
    // With the test on, draws and clears change only the pixels inside the
    // scissor rectangle (GraphicsDevice::SetScissorRect).
    ScissorTestEnable = 174,
    // Two-sided stencil: with the mode on, faces that are counter-clockwise
    // on screen (back faces) take the CCW operations and function.
    TwoSidedStencilMode = 185,
    CcwStencilFail = 186,
    CcwStencilZFail = 187,
    CcwStencilPass = 188,
    CcwStencilFunc = 189,
};
// One past the largest RenderState value: render-state tables have this size.
constexpr uint32_t kRenderStateCount = 190;

enum class StageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    TexCoordIndex = 11,
    AddressU = 13,
    AddressV = 14,
    BorderColor = 15,
    MagFilter = 16,
    MinFilter = 17,
    MipFilter = 18,
    MipMapLodBias = 19,
    MaxMipLevel = 20,
    MaxAnisotropy = 21,
    TextureTransformFlags = 24,
    AddressW = 25,
    ColorArg0 = 26,
    AlphaArg0 = 27,
    ResultArg = 28,
};
constexpr uint32_t kStageStateCount = 29;
// Texture stages the device offers (0 to 7); other stage numbers are invalid.
constexpr uint32_t kMaxTextureStages = 8;

enum class TransformType : uint32_t {
    View = 2,
    Projection = 3,
    Texture0 = 16,
    World = 256,
};

// Values of RenderState::ZEnable.
namespace ZBuffer { enum Value : uint32_t { False = 0, True = 1, UseW = 2 }; }
// Values of RenderState::FillMode.
namespace Fill { enum Value : uint32_t { Point = 1, Wireframe = 2, Solid = 3 }; }
// Values of RenderState::ShadeMode.
namespace Shade { enum Value : uint32_t { Flat = 1, Gouraud = 2, Phong = 3 }; }
// Values of RenderState::CullMode: which screen winding is dropped. Front
// faces are clockwise, so CCW culls back faces.
namespace Cull { enum Value : uint32_t { None = 1, CW = 2, CCW = 3 }; }
// Values of RenderState::SrcBlend and DestBlend.
namespace Blend {
enum Value : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
};
}
// Values of RenderState::BlendOp.
namespace BlendOp { enum Value : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 }; }
// Comparison functions (ZFunc, AlphaFunc, StencilFunc).
namespace Cmp {
enum Value : uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};
}
// Stencil operations. Incr and Decr wrap around; IncrSat and DecrSat clamp.
namespace StencilOp {
enum Value : uint32_t {
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrSat = 4,
    DecrSat = 5,
    Invert = 6,
    Incr = 7,
    Decr = 8,
};
}
// Bits of RenderState::ColorWriteEnable.
namespace ColorWrite { enum Value : uint32_t { Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15 }; }

// Values of StageState::ColorOp and AlphaOp.
namespace StageOp {
enum Value : uint32_t {
    Disable = 1,
    SelectArg1 = 2,
    SelectArg2 = 3,
    Modulate = 4,
    Modulate2x = 5,
    Modulate4x = 6,
    Add = 7,
    AddSigned = 8,
    AddSigned2x = 9,
    Subtract = 10,
    AddSmooth = 11,
    BlendDiffuseAlpha = 12,
    BlendTextureAlpha = 13,
    BlendFactorAlpha = 14,
    BlendCurrentAlpha = 16,
    DotProduct3 = 24,
};
}
// Values of the stage argument states; Complement and AlphaReplicate are
// modifier bits or-ed onto one of the sources.
namespace StageArg {
enum Value : uint32_t {
    Diffuse = 0,
    Current = 1,
    Texture = 2,
    TFactor = 3,
    Specular = 4,
    SelectMask = 0x0F,
    Complement = 0x10,
    AlphaReplicate = 0x20,
};
}
// Values of MagFilter, MinFilter and MipFilter.
namespace TexFilter { enum Value : uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3 }; }
// Values of AddressU / AddressV.
namespace TexAddress { enum Value : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 }; }
// Values of StageState::TextureTransformFlags.
namespace TexTransform { enum Value : uint32_t { Disable = 0 }; }

enum class Format : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    D32 = 71,
    D15S1 = 73,
    D24S8 = 75,
    D24X8 = 77,
    D24X4S4 = 79,
    D16 = 80,
};
// Bytes per texel of a colour format; 0 for depth and unknown formats.
uint32_t FormatBytesPerPixel(Format format);

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2 };

enum class ResourceType : uint32_t { Surface = 1, Volume = 2, Texture = 3, VertexBuffer = 6 };

enum class DeviceType : uint32_t { Hal = 1, Ref = 2, Sw = 3 };

enum class MultiSample : uint32_t { None = 0, Samples2 = 2, Samples4 = 4 };

enum class SwapEffect : uint32_t { Discard = 1, Flip = 2, Copy = 3 };

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};
// Vertices a draw of count primitives of this type reads.
uint32_t VerticesForPrimitives(PrimitiveType type, uint32_t count);

// Usage bits of buffers, textures and format checks.
namespace Usage { enum Value : uint32_t { None = 0, RenderTarget = 1, DepthStencil = 2, WriteOnly = 8, Dynamic = 0x200 }; }
// Lock flags.
namespace LockFlag { enum Value : uint32_t { None = 0, ReadOnly = 0x10, NoSysLock = 0x800, NoOverwrite = 0x1000, Discard = 0x2000 }; }
// Clear flags.
namespace ClearFlag { enum Value : uint32_t { Target = 1, ZBuffer = 2, Stencil = 4 }; }
// Behaviour flags of CreateDevice.
namespace CreateFlag { enum Value : uint32_t { FpuPreserve = 0x2, Multithreaded = 0x4, PureDevice = 0x10, SoftwareVertexProcessing = 0x20, HardwareVertexProcessing = 0x40 }; }
// Presentation intervals.
namespace PresentInterval { enum Value : uint32_t { Default = 0, One = 1, Immediate = 0x80000000u }; }

// Flexible vertex format bits. Supported layouts are XYZ or XYZRHW, then an
// optional normal (XYZ only), diffuse and specular colours, then TEX0..TEX2
// pairs of floats.
namespace Fvf {
enum Value : uint32_t {
    Xyz = 0x002,
    XyzRhw = 0x004,
    PositionMask = 0x00E,
    Normal = 0x010,
    Diffuse = 0x040,
    Specular = 0x080,
    Tex1 = 0x100,
    Tex2 = 0x200,
    TexCountMask = 0xF00,
};
}
// Size in bytes of one vertex of format fvf; 0 when fvf has no position.
uint32_t FvfStride(uint32_t fvf);

// TextureCaps bits of DeviceCaps.
namespace TextureCap {
enum Value : uint32_t {
    Perspective = 0x1,
    Pow2 = 0x2,
    Alpha = 0x4,
    SquareOnly = 0x20,
    NonPow2Conditional = 0x100,
    Projected = 0x400,
    MipMap = 0x4000,
};
}
// StencilCaps bits of DeviceCaps.
namespace StencilCap {
enum Value : uint32_t { Keep = 0x1, Zero = 0x2, Replace = 0x4, IncrSat = 0x8, DecrSat = 0x10, Invert = 0x20, Incr = 0x40, Decr = 0x80 };
}

struct DeviceCaps {
    DeviceType deviceType = DeviceType::Hal;
    uint32_t textureCaps = 0;
    uint32_t stencilCaps = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxTextureBlendStages = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxStreams = 0;
    // 0: no shader programs; 120: programs in GLSL 1.20 text.
    uint32_t shaderVersion = 0;
    // TwoSidedStencilMode is honoured.
    bool twoSidedStencil = false;
};

// Shader programs: a program reads its vertex inputs by register (the
// index of the input in its declaration, named v0, v1, ... in the program
// text) from the streams, and float4 constants c[0 .. kMaxShaderConstants-1]
// that stay set across programs; texture stage i is sampler t<i>.
constexpr uint32_t kMaxShaderConstants = 32;
constexpr uint32_t kMaxShaderInputs = 12;
constexpr uint32_t kMaxStreams = 12;
using ShaderHandle = uint32_t;

enum class ShaderInputType : uint32_t {
    Float2 = 1,
    Float3 = 2,
    // A 32-bit ARGB colour, read as (r, g, b, a) in 0..1.
    Colour = 4,
};

struct ShaderInput {
    uint32_t stream = 0;
    uint32_t offset = 0;  // bytes into each vertex of the stream
    ShaderInputType type = ShaderInputType::Float3;
};

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    Format format = Format::Unknown;
};

struct Viewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::Surface;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    uint32_t size = 0;
    MultiSample multiSampleType = MultiSample::None;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct VertexBufferDesc {
    uint32_t size = 0;
    uint32_t usage = 0;
    uint32_t fvf = 0;
    Pool pool = Pool::Default;
};

struct LockedRect {
    int pitch = 0;
    void* bits = nullptr;
};

// A sub-rectangle of a surface: left/top inclusive, right/bottom exclusive.
struct SurfaceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

}  // namespace platform
