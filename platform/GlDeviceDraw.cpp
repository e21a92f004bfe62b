// The OpenGL device's clears and draws: vertices converted for GL and
// queued, runs of triangle lists joined, the queue drawn with the states.
#include <algorithm>
#include <cstring>

#include "platform/GlDeviceInternal.h"

namespace platform {

namespace {

GLenum GlPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList: return GL_POINTS;
        case PrimitiveType::LineList: return GL_LINES;
        case PrimitiveType::LineStrip: return GL_LINE_STRIP;
        case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
        default: return GL_TRIANGLES;
    }
}

}  // namespace

Result GlDevice::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
    if (flags == 0 || (flags & ~7u)) return Result::InvalidCall;
    if ((flags & ClearFlag::ZBuffer) && depthBits == 0) return Result::InvalidCall;
    if ((flags & ClearFlag::Stencil) && stencilBits == 0) return Result::InvalidCall;
    NoteClear();
    if (state != Result::Ok) return Result::Ok;
    FlushPending();
    ShowPresented();
    MakeCurrent();
    // A frame's first clear comes before its scene begins: the target for
    // the window's size is chosen here too.
    ChooseTarget();
    // The viewport's pixels, and with the scissor test on only those inside
    // the scissor rectangle too.
    const Viewport& vp = Current().viewport;
    int left = int(vp.x), top = int(vp.y), right = int(vp.x + vp.width), bottom = int(vp.y + vp.height);
    if (Current().render[static_cast<uint32_t>(RenderState::ScissorTestEnable)]) {
        const SurfaceRect& sc = Current().scissor;
        left = std::max(left, sc.left);
        top = std::max(top, sc.top);
        right = std::min(right, sc.right);
        bottom = std::min(bottom, sc.bottom);
        if (right <= left || bottom <= top) return Result::Ok;
    }
    GLint r[4];
    WindowRect(uint32_t(left), uint32_t(top), uint32_t(right - left), uint32_t(bottom - top), r);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r[0], r[1], r[2], r[3]);
    GLbitfield bits = 0;
    if (flags & ClearFlag::Target) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                     ((colour >> 24) & 0xFF) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & ClearFlag::ZBuffer) {
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearFlag::Stencil) {
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    return Result::Ok;
}

Result GlDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    const DeviceStateSet& s = Current();
    if (CurrentProgram() != 0) {
        const uint32_t vertices = VerticesForPrimitives(type, primitiveCount);
        if (primitiveCount == 0 || primitiveCount > caps.maxPrimitiveCount || RecordingStateBlock() ||
            Failed(CheckProgramDraw(startVertex, vertices)))
            return Result::InvalidCall;
        NoteDraw(type, startVertex, vertices);
        if (state != Result::Ok || !gl.loaded) return Result::Ok;
        return DrawWithProgram(type, startVertex, vertices);
    }
    auto* buffer = dynamic_cast<Buffer*>(s.stream);
    uint32_t fvf = s.fvf;
    uint32_t stride = s.stride;
    uint32_t count = VerticesForPrimitives(type, primitiveCount);
    uint32_t layoutSize = FvfStride(fvf);
    if (!buffer || stride == 0 || layoutSize == 0 || stride < layoutSize || primitiveCount == 0 ||
        primitiveCount > caps.maxPrimitiveCount || buffer->Locked() || RecordingStateBlock())
        return Result::InvalidCall;
    if (buffer->Lost()) return Result::Ok;  // its contents are gone: nothing to draw
    size_t begin = static_cast<size_t>(startVertex) * stride;
    if (begin + static_cast<size_t>(count) * stride > buffer->Bytes().size()) return Result::InvalidCall;
    NoteDraw(type, startVertex, count);
    if (state != Result::Ok || !gl.loaded) return Result::Ok;
    MakeCurrent();

    const bool rhw = (fvf & Fvf::PositionMask) == Fvf::XyzRhw;
    uint32_t offset = rhw ? 16 : 12;
    if (fvf & Fvf::Normal) offset += 12;
    int diffuseAt = -1;
    if (fvf & Fvf::Diffuse) {
        diffuseAt = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & Fvf::Specular) offset += 4;
    uint32_t texSets = (fvf & Fvf::TexCountMask) >> 8;
    uint32_t texAt = offset;

    const Viewport& vp = s.viewport;
    const float vw = static_cast<float>(std::max(1u, vp.width));
    const float vh = static_cast<float>(std::max(1u, vp.height));
    const float glViewportY = static_cast<float>(backHeight) - static_cast<float>(vp.y + vp.height);

    // Triangle lists join the queue; any other primitive draws alone. The
    // queue stays small enough to sit in the processor's cache: joining pays
    // off for runs of small draws, while one big queue of a whole pass is
    // slower on a software rasteriser than the batches it was made of.
    constexpr uint32_t kQueueLimit = 16384;
    const bool joins = queued > 0 && type == PrimitiveType::TriangleList && queuedType == type &&
                       queuedRhw == rhw && queued + count <= kQueueLimit;
    if (!joins) FlushPending();
    if (scratch.size() < size_t(queued) + count) scratch.resize(size_t(queued) + count);
    const uint8_t* src = buffer->Bytes().data() + begin;
    for (uint32_t i = 0; i < count; ++i, src += stride) {
        GlVertex& v = scratch[queued + i];
        float p[4] = {0, 0, 0, 1};
        std::memcpy(p, src, rhw ? 16 : 12);
        if (rhw) {
            // Render-target pixels (centres on integers, y down) to clip space
            // of the current viewport, with w = 1 / rhw for perspective.
            float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
            float xg = p[0] + 0.5f;
            float yg = static_cast<float>(backHeight) - (p[1] + 0.5f);
            float nx = 2.0f * (xg - static_cast<float>(vp.x)) / vw - 1.0f;
            float ny = 2.0f * (yg - glViewportY) / vh - 1.0f;
            float nz = 2.0f * p[2] - 1.0f;
            v.position[0] = nx * w;
            v.position[1] = ny * w;
            v.position[2] = nz * w;
            v.position[3] = w;
        } else {
            std::memcpy(v.position, p, sizeof p);
        }
        uint32_t argb = 0xFFFFFFFFu;
        if (diffuseAt >= 0) std::memcpy(&argb, src + diffuseAt, 4);
        v.colour[0] = static_cast<uint8_t>(argb >> 16);
        v.colour[1] = static_cast<uint8_t>(argb >> 8);
        v.colour[2] = static_cast<uint8_t>(argb);
        v.colour[3] = static_cast<uint8_t>(argb >> 24);
        for (uint32_t t = 0; t < 2; ++t) {
            if (t < texSets) std::memcpy(v.uv[t], src + texAt + t * 8, 8);
            else v.uv[t][0] = v.uv[t][1] = 0.0f;
        }
    }

    queued += count;
    queuedType = type;
    queuedRhw = rhw;
    if (type != PrimitiveType::TriangleList) FlushPending();
    return Result::Ok;
}

void GlDevice::LoadMatrices(bool rhw) {
    const DeviceStateSet& s = Current();
    const Viewport& vp = s.viewport;
    const float vw = static_cast<float>(std::max(1u, vp.width));
    const float vh = static_cast<float>(std::max(1u, vp.height));
    glMatrixMode(GL_PROJECTION);
    if (rhw) {
        glLoadIdentity();
        glDepthRange(0.0, 1.0);
    } else {
        // Row-vector matrices loaded as they are are the column-vector
        // transposes GL wants. The fix-up maps depth 0..w to -w..w and moves
        // the result half a pixel so that pixel centres fall where they do
        // with integer-centred pixels.
        const float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1.0f / vw, -1.0f / vh, -1, 1};
        glLoadMatrixf(fix);
        glMultMatrixf(s.transforms[StatefulDevice::TransformSlot(TransformType::Projection)].data());
    }
    glMatrixMode(GL_MODELVIEW);
    if (rhw) {
        glLoadIdentity();
    } else {
        glLoadMatrixf(s.transforms[StatefulDevice::TransformSlot(TransformType::View)].data());
        glMultMatrixf(s.transforms[StatefulDevice::TransformSlot(TransformType::World)].data());
    }
}

void GlDevice::FlushPending() {
    if (queued == 0) return;
    const uint32_t count = queued;
    queued = 0;
    if (state != Result::Ok || !gl.loaded) return;
    ShowPresented();
    MakeCurrent();
    const DeviceStateSet& s = Current();
    const uint32_t fvf = s.fvf;
    const bool rhw = queuedRhw;
    const uint32_t texSets = (fvf & Fvf::TexCountMask) >> 8;
    ApplyViewport();
    if (boundProgram != 0) {
        gl.UseProgram(0);
        boundProgram = 0;
    }
    LoadMatrices(rhw);

    ApplyRenderStates();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(4, GL_FLOAT, sizeof(GlVertex), scratch[0].position);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex), scratch[0].colour);
    for (uint32_t stage = 0; stage < textureUnits; ++stage) {
        uint32_t set = s.stage[stage][static_cast<uint32_t>(StageState::TexCoordIndex)] & 0xFFFF;
        gl.ClientActiveTexture(GL_TEXTURE0 + stage);
        glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), scratch[0].uv[set < 2 ? set : 0]);
    }
    ApplyStages(texSets);
    glDrawArrays(GlPrimitive(queuedType), 0, static_cast<GLsizei>(count));
    ++issuedDraws;
}

}  // namespace platform
