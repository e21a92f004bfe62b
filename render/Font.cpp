/*
 * Draws printable text as textured quads from a glyph atlas built once per device.
 * CreateDeviceObjects rasterizes each character into the atlas texture and records its UV
 * rectangle; RestoreDeviceObjects then makes the vertex buffer and two state blocks; DrawText
 * needs both steps done and turns characters into batches of triangles. InvalidateDeviceObjects
 * drops what RestoreDeviceObjects made, while DeleteDeviceObjects also drops the atlas and forgets
 * the device. A process-wide list of fonts lets ReleaseAllOn clear every font tied to one device.
 */
#include "render/Font.h"

#include <algorithm>
#include <cstring>

#include "core/TraceLog.h"
#include <vector>

#include "platform/GlyphRasterizer.h"

using namespace platform;

namespace {

constexpr uint32_t kFontVertexFormat = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1;  // 0x144

// Field order must match kFontVertexFormat: 16 bytes of position, 4 of colour and 8 of texture
// coordinates. The 28-byte size is also the stream stride that DrawText sets.
struct FontVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(FontVertex) == 28);

// Holds 300 vertices of 28 bytes, which is 50 glyphs at six vertices each; the flush test in
// DrawText depends on this capacity.
constexpr uint32_t kVertexBufferBytes = Font::kVertexCapacity * sizeof(FontVertex);  // 8 400

// A4R4G4B4 texel of a white-on-black pixel: alpha from the high nibble of blue.
uint16_t AtlasTexel(uint32_t pixel) {
    // Only bits 4 to 7 count: 0x80 gives alpha 8 and texel 0x8FFF, while 0x0F gives alpha 0 and a
    // fully zero texel. Visible texels are pure white, so the vertex colour alone tints the text.
    uint16_t a = static_cast<uint16_t>((pixel >> 4) & 0x0F);
    return a == 0 ? 0 : static_cast<uint16_t>((a << 12) | 0x0FFF);
}

// Called between BeginStateBlock and EndStateBlock, so these calls define what a block contains. A
// state that DrawText changes has to be listed here for the saved block to put it back.
void RecordDrawStates(GraphicsDevice* device, DeviceTexture* atlas) {
    device->SetTexture(0, atlas);
    const struct {
        RenderState state;
        uint32_t value;
    } renderStates[] = {
        {RenderState::AlphaBlendEnable, 1},
        {RenderState::SrcBlend, Blend::SrcAlpha},
        {RenderState::DestBlend, Blend::InvSrcAlpha},
        {RenderState::AlphaTestEnable, 1},
        {RenderState::AlphaRef, 0x08},
        {RenderState::AlphaFunc, Cmp::GreaterEqual},
        {RenderState::FillMode, Fill::Solid},
        {RenderState::CullMode, Cull::CCW},
        {RenderState::ZEnable, ZBuffer::False},
        {RenderState::StencilEnable, 0},
        {RenderState::Clipping, 1},
        {RenderState::EdgeAntialias, 0},
        {RenderState::ClipPlaneEnable, 0},
        {RenderState::VertexBlend, 0},
        {RenderState::IndexedVertexBlendEnable, 0},
        {RenderState::FogEnable, 0},
    };
    for (const auto& entry : renderStates) device->SetRenderState(entry.state, entry.value);
    const struct {
        uint32_t stage;
        StageState state;
        uint32_t value;
    } stageStates[] = {
        {0, StageState::ColorOp, StageOp::Modulate},
        {0, StageState::ColorArg1, StageArg::Texture},
        {0, StageState::ColorArg2, StageArg::Diffuse},
        {0, StageState::AlphaOp, StageOp::Modulate},
        {0, StageState::AlphaArg1, StageArg::Texture},
        {0, StageState::AlphaArg2, StageArg::Diffuse},
        {0, StageState::MinFilter, TexFilter::Point},
        {0, StageState::MagFilter, TexFilter::Point},
        {0, StageState::MipFilter, TexFilter::None},
        {0, StageState::TexCoordIndex, 0},
        {0, StageState::TextureTransformFlags, TexTransform::Disable},
        {1, StageState::ColorOp, StageOp::Disable},
        {1, StageState::AlphaOp, StageOp::Disable},
    };
    for (const auto& entry : stageStates)
        device->SetTextureStageState(entry.stage, entry.state, entry.value);
}

// Every font alive, whoever owns it: the device's releaser reaches them all.
std::vector<Font*>& LiveFonts() {
    // The vector is never deleted, so a Font with static lifetime can still unregister itself
    // during program exit.
    static std::vector<Font*>* fonts = new std::vector<Font*>();
    return *fonts;
}

}  // namespace

Font::Font(const char* name, int fontHeight, int fontFlags) : height(fontHeight), flags(fontFlags) {
    if (name != nullptr) std::strncpy(faceName, name, sizeof faceName - 1);
    LiveFonts().push_back(this);
}

Font::~Font() {
    DeleteDeviceObjects();
    std::vector<Font*>& fonts = LiveFonts();
    fonts.erase(std::remove(fonts.begin(), fonts.end(), this), fonts.end());
}

void Font::ReleaseAllOn(GraphicsDevice* gone) {
    if (gone == nullptr) return;
    // DeleteDeviceObjects leaves the list itself alone, so the iteration stays valid; the fonts
    // remain registered and can be given a new device later.
    for (Font* font : LiveFonts())
        if (font->device == gone) font->DeleteDeviceObjects();
}

void Font::DeleteDeviceObjects() {
    // Has to run while device is still set, because the state blocks can only be deleted through
    // it.
    InvalidateDeviceObjects();
    if (texture != nullptr) texture->Release();
    texture = nullptr;
    device = nullptr;
}

Result Font::CreateDeviceObjects(GraphicsDevice* newDevice) {
    device = newDevice;
    textScale = 1.0f;
    if (device == nullptr) return Result::Fail;

    // The atlas side grows with the font: height 20 gets 256, 21 to 40 get 512, and 41 upward gets
    // 1024.
    int wanted = height > 40 ? 1024 : height > 20 ? 512 : 256;
    textureWidth = textureHeight = wanted;
    DeviceCaps caps{};
    // When the device can't hold the wanted size, the glyphs shrink with the atlas. A height of 50
    // on a device limited to 512 gives textScale 0.5, which DrawText divides out again.
    if (Succeeded(device->GetDeviceCaps(&caps)) && caps.maxTextureWidth != 0 &&
        static_cast<int>(caps.maxTextureWidth) < wanted) {
        textureWidth = textureHeight = static_cast<int>(caps.maxTextureWidth);
        textScale = static_cast<float>(textureWidth) / static_cast<float>(wanted);
    }

    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
    // A managed texture survives a device reset, unlike the default-pool vertex buffer, which is
    // why the two are created and released in separate steps.
    Result created = device->CreateTexture(static_cast<uint32_t>(textureWidth),
                                           static_cast<uint32_t>(textureHeight), 1, Usage::None,
                                           Format::A4R4G4B4, Pool::Managed, &texture);
    if (Failed(created)) {
        texture = nullptr;
        return created;
    }
    Trace(0, "Created one font texture %dx%d.", textureWidth, textureHeight);

    // Converts points to pixels at the screen's resolution: height 12 at 96 dpi and textScale 1
    // gives 12 * 96 / 72 = 16.
    pixelHeight = MulDiv(height, static_cast<int>(static_cast<float>(LogPixelsY()) * textScale), 72);
    std::unique_ptr<GlyphRasterizer> rasterizer =
        GlyphRasterizer::Create(faceName, -pixelHeight, (flags & 1) != 0, (flags & 2) != 0);
    if (!rasterizer) return Result::Fail;
    std::vector<uint32_t> bits(static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight), 0);

    int x = 0;
    int y = 0;
    char text[2] = {0, 0};
    for (int c = kFirstChar; c <= kLastChar; ++c) {
        text[0] = static_cast<char>(c);
        const TextExtent extent = rasterizer->GetTextExtent(text, 1);
        const int cx = extent.width;
        const int cy = extent.height;
        // Starts a new row when the glyph and its one-pixel gap don't fit: at x = 250 a glyph 8
        // wide needs 259 of 256. The gap keeps linear filtering from picking up a neighbour's
        // pixels.
        if (x + cx + 1 > textureWidth) {
            y += cy + 1;
            x = 0;
        }
        rasterizer->DrawText(bits.data(), textureWidth, textureHeight, textureWidth, x, y, text, 1);
        float* glyph = glyphs[c - kFirstChar];
        // Stored as left, top, right, bottom in 0..1 units. A glyph 8 wide at x = 64 in a 256
        // atlas gets 0.25 and 0.28125; DrawText recovers its size from the difference.
        glyph[0] = static_cast<float>(x) / static_cast<float>(textureWidth);
        glyph[1] = static_cast<float>(y) / static_cast<float>(textureHeight);
        glyph[2] = static_cast<float>(x + cx) / static_cast<float>(textureWidth);
        glyph[3] = static_cast<float>(y + cy) / static_cast<float>(textureHeight);
        x += cx + 1;
    }

    LockedRect locked;
    if (Succeeded(texture->LockRect(0, locked, nullptr, LockFlag::None)) && locked.bits != nullptr) {
        for (int row = 0; row < textureHeight; ++row) {
            // Rows are stepped by the pitch in bytes, since the driver may pad them beyond
            // textureWidth texels.
            uint16_t* target = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.bits) +
                                                           static_cast<size_t>(row) * locked.pitch);
            const uint32_t* source = bits.data() + static_cast<size_t>(row) * textureWidth;
            for (int column = 0; column < textureWidth; ++column)
                target[column] = AtlasTexel(source[column]);
        }
        texture->UnlockRect(0);
    }
    return Result::Ok;
}

Result Font::RestoreDeviceObjects() {
    if (device == nullptr) return Result::Fail;
    // Existing objects are kept, so a repeated call creates only what is absent.
    if (vertexBuffer == nullptr) {
        Result created = device->CreateVertexBuffer(kVertexBufferBytes, Usage::WriteOnly | Usage::Dynamic,
                                                    0, Pool::Default, &vertexBuffer);
        if (Failed(created)) {
            vertexBuffer = nullptr;
            return created;
        }
    }
    // Both blocks record the same set of states: drawState holds the values to apply, and
    // savedState is a container whose values DrawText overwrites with the caller's.
    for (int which = 0; which < 2; ++which) {
        StateBlockHandle& handle = which == 0 ? savedState : drawState;
        if (handle != 0) continue;
        device->BeginStateBlock();
        RecordDrawStates(device, texture);
        device->EndStateBlock(&handle);
    }
    return Result::Ok;
}

void Font::InvalidateDeviceObjects() {
    if (vertexBuffer != nullptr) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
    if (device != nullptr) {
        if (savedState != 0) device->DeleteStateBlock(savedState);
        if (drawState != 0) device->DeleteStateBlock(drawState);
    }
    savedState = 0;
    drawState = 0;
}

// Draws at pixel position x, y and leaves the states listed in RecordDrawStates as the caller had
// them. Fails without touching the device if RestoreDeviceObjects has not supplied the buffer and
// blocks.
Result Font::DrawText(float x, float y, uint32_t colour, const char* text, int drawFlags, float scale) {
    if (device == nullptr) return Result::Fail;
    if (text == nullptr || vertexBuffer == nullptr || savedState == 0) return Result::Fail;

    // The capture has to precede the apply, or the font's own states would be saved as the
    // caller's.
    device->CaptureStateBlock(savedState);
    device->ApplyStateBlock(drawState);
    device->SetVertexShader(kFontVertexFormat);
    device->SetStreamSource(0, vertexBuffer, sizeof(FontVertex));
    // Replaces point filtering for this call only; both filters belong to the saved block, so the
    // final restore undoes them.
    if (drawFlags & 4) {
        device->SetTextureStageState(0, StageState::MinFilter, TexFilter::Linear);
        device->SetTextureStageState(0, StageState::MagFilter, TexFilter::Linear);
    }

    uint8_t* data = nullptr;
    // Discard hands back fresh memory, so the GPU can go on reading an earlier batch while this
    // one is written.
    if (Failed(vertexBuffer->Lock(0, 0, &data, LockFlag::Discard)) || data == nullptr) {
        device->ApplyStateBlock(savedState);
        return Result::Fail;
    }
    FontVertex* out = reinterpret_cast<FontVertex*>(data);
    uint32_t triangles = 0;
    const float startX = x;
    const float atlasWidth = static_cast<float>(textureWidth);
    const float atlasHeight = static_cast<float>(textureHeight);
    for (const char* p = text; *p != '\0'; ++p) {
        // Goes through unsigned char so that bytes above 127 don't turn negative where char is
        // signed.
        const int c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            const float* space = glyphs[0];
            x = startX;
            y += (space[3] - space[1]) * atlasHeight * scale;
            continue;
        }
        // Characters outside the atlas range are dropped and take up no width.
        if (c < kFirstChar || c > kLastChar) continue;
        const float* g = glyphs[c - kFirstChar];
        // The UV difference times the atlas size gives texels, and dividing by textScale undoes
        // the atlas shrink: 8 texels at textScale 0.5 and scale 1 are drawn 16 pixels wide.
        const float w = (g[2] - g[0]) * atlasWidth / textScale * scale;
        const float h = (g[3] - g[1]) * atlasHeight / textScale * scale;
        // Pretransformed vertices address pixel centres, so the half-pixel shift lines texels up
        // with pixels and keeps unscaled text sharp.
        const float left = x - 0.5f;
        const float top = y - 0.5f;
        const float right = x + w - 0.5f;
        const float bottom = y + h - 0.5f;
        *out++ = FontVertex{left, bottom, 0.9f, 1.0f, colour, g[0], g[3]};
        *out++ = FontVertex{left, top, 0.9f, 1.0f, colour, g[0], g[1]};
        *out++ = FontVertex{right, bottom, 0.9f, 1.0f, colour, g[2], g[3]};
        *out++ = FontVertex{right, top, 0.9f, 1.0f, colour, g[2], g[1]};
        *out++ = FontVertex{right, bottom, 0.9f, 1.0f, colour, g[2], g[3]};
        *out++ = FontVertex{left, top, 0.9f, 1.0f, colour, g[0], g[1]};
        triangles += 2;
        x += w;
        // After 49 glyphs the count is 294 and the loop goes on; the 50th makes 300, filling the
        // buffer, so the batch is drawn and the buffer locked again before another glyph is
        // written.
        if (triangles * 3 > 294) {
            vertexBuffer->Unlock();
            device->DrawPrimitive(PrimitiveType::TriangleList, 0, triangles);
            triangles = 0;
            data = nullptr;
            if (Failed(vertexBuffer->Lock(0, 0, &data, LockFlag::Discard)) || data == nullptr) {
                device->ApplyStateBlock(savedState);
                return Result::Fail;
            }
            out = reinterpret_cast<FontVertex*>(data);
        }
    }
    vertexBuffer->Unlock();
    // Draws the remainder, which is empty for text without drawable characters or with an exact
    // multiple of 50.
    if (triangles > 0) device->DrawPrimitive(PrimitiveType::TriangleList, 0, triangles);
    device->ApplyStateBlock(savedState);
    return Result::Ok;
}
