/*
 * Checks how a Font builds its glyph texture and turns strings into draw calls, using a recording
 * device in place of real hardware. The tests that draw text first call CreateDeviceObjects, which
 * makes the atlas, and then RestoreDeviceObjects. They then read back the recorded DrawPrimitive
 * calls and inspect their counts, vertex bytes and the device state at that moment. The atlas
 * tests stop after creation and look at the texture itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderFixture.h"
#include "render/Font.h"

using namespace platform;

namespace {

// Mirrors the bytes of one recorded vertex, so field order and size matter: 16 bytes of position,
// 4 of colour and 8 of texture coordinates give the stride of 28 checked below.
struct FontVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// The pointer refers to the call's own vertex storage, so the DeviceCall must outlive it.
const FontVertex* Vertices(const DeviceCall& draw) {
    return reinterpret_cast<const FontVertex*>(draw.vertices.data());
}

}  // namespace

class FontTest : public RenderFixture {
protected:
    std::vector<DeviceCall> Draw(Font& font, const char* text, float x = 10, float y = 20) {
        // Drops calls logged by setup or an earlier Draw, so the result holds this string's draws
        // alone.
        device->ClearCalls();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ(font.DrawText(x, y, 0xFF00FF00, text, 0, 1.0f), Result::Ok);
        return device->CallsOf(DeviceCallKind::DrawPrimitive);
    }
};

TEST_F(FontTest, AtlasSizeFollowsHeightAndTheMaximumTextureWidth) {
    struct Case {
        int height;
        uint32_t maxWidth;
        int size;
        float scale;
        int pixelHeight;
    };
    // Rows sit on both sides of each size step: 20 still fits 256 and 21 needs 512; 40 fits 512
    // and 41 needs 1024. When the device limit is smaller, the scale is limit / wanted size, so 41
    // with a limit of 256 gives 256 / 1024 = 0.25. The pixel heights agree with height * scale * 4
    // / 3, rounded: 41 * 0.25 * 4 / 3 = 13.67, hence 14.
    const Case cases[] = {
        {10, 2048, 256, 1.0f, 13},  {20, 2048, 256, 1.0f, 27},  {21, 2048, 512, 1.0f, 28},
        {40, 2048, 512, 1.0f, 53},  {41, 2048, 1024, 1.0f, 55}, {41, 256, 256, 0.25f, 14},
        {21, 256, 256, 0.5f, 14},
    };
    for (const Case& c : cases) {
        DeviceCaps caps = DefaultRecordingCaps();
        caps.maxTextureWidth = c.maxWidth;
        device->SetCaps(caps);
        Font font("Arial", c.height, 0);
        ASSERT_EQ(font.CreateDeviceObjects(device), Result::Ok) << c.height;
        EXPECT_EQ(font.TextureWidth(), c.size) << c.height;
        EXPECT_EQ(font.TextureHeight(), c.size) << c.height;
        EXPECT_FLOAT_EQ(font.TextScale(), c.scale) << c.height;
        EXPECT_EQ(font.PixelHeight(), c.pixelHeight) << c.height;
        SurfaceDesc desc;
        ASSERT_EQ(font.GetTexture()->GetLevelDesc(0, desc), Result::Ok);
        EXPECT_EQ(desc.format, Format::A4R4G4B4);
        EXPECT_EQ(desc.width, static_cast<uint32_t>(c.size));
        const std::string line = "Created one font texture " + std::to_string(c.size) + "x" + std::to_string(c.size) + ".";
        // Several rows share a size, so the same line may be logged more than once.
        EXPECT_GE(CountLines("trace.txt", line), 1) << line;
    }
}

TEST_F(FontTest, AtlasHoldsWhiteTexelsWithCoverageInAlpha) {
    Font font("Arial", 10, 0);
    ASSERT_EQ(font.CreateDeviceObjects(device), Result::Ok);
    LockedRect locked;
    ASSERT_EQ(font.GetTexture()->LockRect(0, locked, nullptr, 0), Result::Ok);
    const int size = font.TextureWidth();
    auto texel = [&](int x, int y) {
        // The pitch is in bytes and may exceed the row's texels, so the row offset is added before
        // casting to 16-bit texels.
        return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch)[x];
    };
    int opaque = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint16_t t = texel(x, y);
            // Alpha is the top four bits. A texel is either wholly zero or has all colour bits
            // set, so 0x7FFF passes and 0x7777 fails.
            ASSERT_TRUE(t == 0 || (t & 0x0FFF) == 0x0FFF) << x << "," << y;
            if ((t >> 12) == 15) ++opaque;
        }
    EXPECT_GT(opaque, 50);
    // The space is empty; 'W' is wider than 'i'; glyphs are laid out left to right.
    const float* space = font.Glyph(' ');
    // Glyph gives left, top, right and bottom as fractions of the atlas; multiplying by size turns
    // them into texels.
    for (int y = static_cast<int>(space[1] * size); y < static_cast<int>(space[3] * size); ++y)
        for (int x = static_cast<int>(space[0] * size); x < static_cast<int>(space[2] * size); ++x)
            EXPECT_EQ(texel(x, y), 0);
    // The lock must last until the final texel read, since locked.bits is valid only while it is
    // held.
    font.GetTexture()->UnlockRect(0);
    EXPECT_GT(font.Glyph('W')[2] - font.Glyph('W')[0], font.Glyph('i')[2] - font.Glyph('i')[0]);
    // Neighbouring glyphs are one texel apart, which is 1 / size in texture coordinates.
    EXPECT_FLOAT_EQ(font.Glyph('!')[0], font.Glyph(' ')[2] + 1.0f / size);
}

TEST_F(FontTest, TextIsDrawnInBatchesOfFiftyCharacters) {
    Font font("Arial", 10, 0);
    ASSERT_EQ(font.CreateDeviceObjects(device), Result::Ok);
    ASSERT_EQ(font.RestoreDeviceObjects(), Result::Ok);
    std::string text;
    // Runs from '!' to 'z' and wraps; no space or control character appears, so all 120 characters
    // yield geometry.
    for (int i = 0; i < 120; ++i) text += static_cast<char>('!' + i % 90);
    auto draws = Draw(font, text.c_str());
    ASSERT_EQ(draws.size(), 3u);
    // Two triangles per character: 50, 50 and 20 characters make 100, 100 and 40.
    EXPECT_EQ(draws[0].count, 100u);
    EXPECT_EQ(draws[1].count, 100u);
    EXPECT_EQ(draws[2].count, 40u);
    EXPECT_EQ(draws[0].fvf, 0x144u);
    EXPECT_EQ(draws[0].stride, 28u);
    // Each character takes six vertices. Index 1 is its top left corner, index 3 lies on its right
    // edge, and index 7 is the next character's top left corner.
    const FontVertex* v = Vertices(draws[0]);
    // Positions are shifted by half a pixel, so 10 becomes 9.5 and 20 becomes 19.5.
    EXPECT_FLOAT_EQ(v[1].x, 9.5f);
    EXPECT_FLOAT_EQ(v[1].y, 19.5f);
    EXPECT_FLOAT_EQ(v[1].z, 0.9f);
    EXPECT_FLOAT_EQ(v[1].rhw, 1.0f);
    EXPECT_EQ(v[1].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(v[1].u, font.Glyph('!')[0]);
    EXPECT_FLOAT_EQ(v[1].v, font.Glyph('!')[1]);
    // Each character starts where the previous one ended.
    EXPECT_FLOAT_EQ(v[7].x, v[3].x);
}

TEST_F(FontTest, NewlineReturnsToTheStartAndUnprintableCharactersAreSkipped) {
    Font font("Arial", 10, 0);
    ASSERT_EQ(font.CreateDeviceObjects(device), Result::Ok);
    ASSERT_EQ(font.RestoreDeviceObjects(), Result::Ok);
    auto lines = Draw(font, "A\nB");
    ASSERT_EQ(lines.size(), 1u);
    // Only 'A' and 'B' produce triangles; the newline just moves the pen.
    ASSERT_EQ(lines[0].count, 4u);
    const FontVertex* v = Vertices(lines[0]);
    // The height of a glyph cell in the atlas, converted to pixels, is the line advance at this
    // scale.
    const float lineHeight = (font.Glyph(' ')[3] - font.Glyph(' ')[1]) * font.TextureHeight();
    EXPECT_FLOAT_EQ(v[7].x, v[1].x);
    EXPECT_FLOAT_EQ(v[7].y, v[1].y + lineHeight);
    EXPECT_GT(lineHeight, 10.0f);

    auto plain = Draw(font, "AB");
    // The literal is split because a hex escape would otherwise swallow the 'B'. Bytes 0x80 and
    // 0xFF are negative where char is signed, so they test both ends of the range check.
    auto odd = Draw(font, "A\t\x80\xFF" "B");
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].count, 4u);
    // Comparing whole vertex buffers also proves that skipped characters add no width.
    EXPECT_EQ(odd[0].vertices, plain[0].vertices);
}

TEST_F(FontTest, TheCallersStatesAreRestored) {
    Font font("Arial", 10, 0);
    ASSERT_EQ(font.CreateDeviceObjects(device), Result::Ok);
    ASSERT_EQ(font.RestoreDeviceObjects(), Result::Ok);

    // These values are set after RestoreDeviceObjects, so DrawText can only put them back if it
    // saves them during the call itself.
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(RenderState::SrcBlend, Blend::One);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    device->SetRenderState(RenderState::ZEnable, ZBuffer::True);
    device->SetRenderState(RenderState::StencilEnable, 1);
    device->SetTextureStageState(0, StageState::ColorOp, StageOp::SelectArg2);
    device->SetTextureStageState(0, StageState::MagFilter, TexFilter::Linear);
    device->SetTextureStageState(1, StageState::ColorOp, StageOp::Modulate);
    device->SetTexture(0, nullptr);

    auto draws = Draw(font, "Hello", 0, 0);
    ASSERT_EQ(draws.size(), 1u);
    // State as it was at the draw, which must be the font's own rather than the caller's values
    // above.
    EXPECT_EQ(draws[0].RenderStateAtDraw(RenderState::ZEnable), 0u);
    EXPECT_EQ(draws[0].RenderStateAtDraw(RenderState::AlphaTestEnable), 1u);
    EXPECT_EQ(draws[0].RenderStateAtDraw(RenderState::SrcBlend), Blend::SrcAlpha);
    EXPECT_EQ(draws[0].StageStateAtDraw(0, StageState::ColorOp), StageOp::Modulate);
    EXPECT_EQ(draws[0].textures[0], font.GetTexture());

    EXPECT_EQ(RenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(RenderState(RenderState::SrcBlend), Blend::One);
    EXPECT_EQ(RenderState(RenderState::CullMode), Cull::None);
    EXPECT_EQ(RenderState(RenderState::ZEnable), ZBuffer::True);
    EXPECT_EQ(RenderState(RenderState::StencilEnable), 1u);
    EXPECT_EQ(StageState(0, StageState::ColorOp), StageOp::SelectArg2);
    EXPECT_EQ(StageState(0, StageState::MagFilter), TexFilter::Linear);
    EXPECT_EQ(StageState(1, StageState::ColorOp), StageOp::Modulate);
    // Starts as a non-null marker, never dereferenced, so a null result shows that GetTexture
    // really wrote it.
    DeviceTexture* bound = reinterpret_cast<DeviceTexture*>(1);
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(FontTest, WithoutADeviceNothingIsDrawn) {
    Font font("Arial", 10, 0);
    device->ClearCalls();
    EXPECT_NE(font.DrawText(0, 0, 0xFFFFFFFF, "x", 0, 1.0f), Result::Ok);
    EXPECT_EQ(device->Count(DeviceCallKind::DrawPrimitive), 0u);

    // Makes the next texture creation fail; CreateDeviceObjects must hand that same error code
    // back.
    device->FailNext(DeviceCallKind::CreateTexture, Result::OutOfVideoMemory);
    EXPECT_EQ(font.CreateDeviceObjects(device), Result::OutOfVideoMemory);
}
