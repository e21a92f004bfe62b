// How the OpenGL device takes state changes (a change draws the queue
// first) and how render states, texture stages and combiners reach GL when
// a queue is drawn.
#include <cstring>

#include "platform/GlDeviceInternal.h"
#include "platform/GlTexture.h"

namespace platform {

namespace {

// Turns a comparison code into GL's for the depth, alpha and stencil tests alike. A value outside
// the list becomes GL_ALWAYS, so the test passes and GL never gets an invalid enum.
GLenum GlCompare(uint32_t cmp) {
    switch (cmp) {
        case Cmp::Never: return GL_NEVER;
        case Cmp::Less: return GL_LESS;
        case Cmp::Equal: return GL_EQUAL;
        case Cmp::LessEqual: return GL_LEQUAL;
        case Cmp::Greater: return GL_GREATER;
        case Cmp::NotEqual: return GL_NOTEQUAL;
        case Cmp::GreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// The saturating and wrapping pairs must not be mixed up: in an 8-bit stencil buffer, GL_INCR
// holds 255 at 255, while GL_INCR_WRAP takes it to 0. Unlisted values leave the stencil as it is.
GLenum GlStencilOp(uint32_t op) {
    switch (op) {
        case StencilOp::Zero: return GL_ZERO;
        case StencilOp::Replace: return GL_REPLACE;
        case StencilOp::IncrSat: return GL_INCR;
        case StencilOp::DecrSat: return GL_DECR;
        case StencilOp::Invert: return GL_INVERT;
        case StencilOp::Incr: return GL_INCR_WRAP;
        case StencilOp::Decr: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

// Serves both the source and the destination factor. An unlisted value becomes GL_ZERO, which
// drops that side from the blend sum.
GLenum GlBlend(uint32_t blend) {
    switch (blend) {
        case Blend::Zero: return GL_ZERO;
        case Blend::One: return GL_ONE;
        case Blend::SrcColor: return GL_SRC_COLOR;
        case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha: return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha: return GL_DST_ALPHA;
        case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor: return GL_DST_COLOR;
        case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ZERO;
    }
}

GLint GlAddress(uint32_t mode) {
    switch (mode) {
        case TexAddress::Mirror: return GL_MIRRORED_REPEAT;
        case TexAddress::Clamp: return GL_CLAMP_TO_EDGE;
        case TexAddress::Border: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// Masks the modifier bits off first, so an argument with Complement or AlphaReplicate set still
// finds its source; CombineOperand handles those bits.
GLenum CombineSource(uint32_t arg) {
    switch (arg & StageArg::SelectMask) {
        case StageArg::Current: return GL_PREVIOUS;
        case StageArg::Texture: return GL_TEXTURE;
        case StageArg::TFactor: return GL_CONSTANT;
        default: return GL_PRIMARY_COLOR;  // diffuse (and specular, which the device does not keep)
    }
}

// GL's alpha combiner accepts only alpha operands, so `alpha` forces one whatever the argument
// says. For colour, Texture with AlphaReplicate and Complement gives GL_ONE_MINUS_SRC_ALPHA: one
// minus the texture's alpha in all three channels.
GLenum CombineOperand(uint32_t arg, bool alpha) {
    bool complement = (arg & StageArg::Complement) != 0;
    if (alpha || (arg & StageArg::AlphaReplicate)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

}  // namespace

// The stage's filters and addressing go with the texture: OpenGL keeps them
// in the texture object, Direct3D in the stage.
void BindWithSampler(GlTexture& texture, const std::array<uint32_t, kStageStateCount>& stage) {
    auto ts = [&stage](StageState st) { return stage[static_cast<uint32_t>(st)]; };
    // Must come before the glTexParameteri calls, which write to whatever texture is bound on the
    // active unit.
    texture.Bind();
    bool mip = texture.GetLevelCount() > 1;
    uint32_t minF = ts(StageState::MinFilter), mipF = ts(StageState::MipFilter);
    bool linear = minF >= TexFilter::Linear;
    GLint min = linear ? GL_LINEAR : GL_NEAREST;
    // GL packs the filter within a level and the filter between levels into one value. Linear with
    // a Point mip filter on a four-level texture gives GL_LINEAR_MIPMAP_NEAREST. With one level,
    // or a mip filter that is neither Point nor above, the plain filter stays and only the base
    // level is sampled.
    if (mip && mipF == TexFilter::Point) min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip && mipF >= TexFilter::Linear) min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    ts(StageState::MagFilter) >= TexFilter::Linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlAddress(ts(StageState::AddressU)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlAddress(ts(StageState::AddressV)));
}

// Queued draws read Current() when they are finally drawn, so they must go out before the base
// class stores the new value. An equal viewport causes no flush, nor does one that fails
// ViewportFits.
Result GlDevice::SetViewport(const Viewport& viewport) {
    const Viewport& now = Current().viewport;
    if (ViewportFits(viewport) &&
        (viewport.x != now.x || viewport.y != now.y || viewport.width != now.width ||
         viewport.height != now.height || viewport.minZ != now.minZ || viewport.maxZ != now.maxZ))
        FlushPending();
    return StatefulDevice::SetViewport(viewport);
}

// Flushes on any changed edge, even while the scissor test is off.
Result GlDevice::SetScissorRect(const SurfaceRect& rect) {
    const SurfaceRect& now = Current().scissor;
    if (rect.left != now.left || rect.top != now.top || rect.right != now.right || rect.bottom != now.bottom)
        FlushPending();
    return StatefulDevice::SetScissorRect(rect);
}

void GlDevice::ApplyScissor() {
    const SurfaceRect& sc = Current().scissor;
    if (!Current().render[static_cast<uint32_t>(RenderState::ScissorTestEnable)]) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    GLint r[4];
    // Right and bottom are exclusive: left 10 and right 110 give a width of 100.
    WindowRect(uint32_t(sc.left), uint32_t(sc.top), uint32_t(sc.right - sc.left), uint32_t(sc.bottom - sc.top), r);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r[0], r[1], r[2], r[3]);
}

// During state block recording nothing is flushed here; ApplyStateBlock flushes when the block is
// applied. The range check guards the array read, and an index out of range still goes to the base
// class for its result.
Result GlDevice::SetRenderState(RenderState s, uint32_t value) {
    const uint32_t index = static_cast<uint32_t>(s);
    if (!RecordingStateBlock() && index < kRenderStateCount && Current().render[index] != value) FlushPending();
    return StatefulDevice::SetRenderState(s, value);
}

Result GlDevice::SetTextureStageState(uint32_t stage, StageState s, uint32_t value) {
    const uint32_t index = static_cast<uint32_t>(s);
    if (!RecordingStateBlock() && stage < kMaxTextureStages && index < kStageStateCount &&
        Current().stage[stage][index] != value)
        FlushPending();
    return StatefulDevice::SetTextureStageState(stage, s, value);
}

Result GlDevice::SetTransform(TransformType type, const float* matrix16) {
    const int slot = TransformSlot(type);
    if (!RecordingStateBlock() && slot >= 0 && matrix16 &&
        std::memcmp(Current().transforms[static_cast<size_t>(slot)].data(), matrix16, 16 * sizeof(float)) != 0)
        FlushPending();
    return StatefulDevice::SetTransform(type, matrix16);
}

// Compares pointers only. New pixels in a texture that stays set are caught by
// GlTexture::WillWrite, which flushes by itself.
Result GlDevice::SetTexture(uint32_t stage, DeviceTexture* texture) {
    if (!RecordingStateBlock() && stage < kMaxTextureStages && Current().textures[stage] != texture)
        FlushPending();
    return StatefulDevice::SetTexture(stage, texture);
}

Result GlDevice::SetVertexShader(uint32_t fvf) {
    if (!RecordingStateBlock() && Current().fvf != fvf) FlushPending();
    return StatefulDevice::SetVertexShader(fvf);
}

// A block may change many states at once, so the queue is drawn without comparing values.
Result GlDevice::ApplyStateBlock(StateBlockHandle handle) {
    if (!RecordingStateBlock()) FlushPending();
    return StatefulDevice::ApplyStateBlock(handle);
}

void GlDevice::WindowRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, GLint out[4]) {
    // Back-buffer pixels (y down) into the shown rectangle of the target
    // (GL's y up). Edges are scaled, not sizes, so that rectangles side by
    // side stay side by side.
    const double sx = double(shown.width) / backWidth;
    const double sy = double(shown.height) / backHeight;
    // Adding 0.5 before the cut rounds to the nearest pixel. With 640 back-buffer pixels shown
    // across 1000, three strips 101 wide have edges at 0, 158, 316 and 473: their widths are 158,
    // 158 and 157, with no gap or overlap.
    auto edge = [](double v, double scale) { return static_cast<GLint>(v * scale + 0.5); };
    // The sum is made in double, so x + w cannot wrap around as it could in 32 bits.
    const GLint left = shown.x + edge(x, sx), right = shown.x + edge(double(x) + w, sx);
    const GLint top = shown.y + edge(y, sy), bottom = shown.y + edge(double(y) + h, sy);
    out[0] = left;
    // GL wants the lower-left corner measured from the bottom. In a target 600 high, a rectangle
    // from 100 to 200 starts at 400 and keeps its height of 100.
    out[1] = targetHeight - bottom;
    out[2] = right - left;
    out[3] = bottom - top;
}

// Shares WindowRect with the scissor, so equal rectangles in back-buffer pixels land on the same
// window pixels.
void GlDevice::ApplyViewport() {
    const Viewport& vp = Current().viewport;
    GLint r[4];
    WindowRect(vp.x, vp.y, vp.width, vp.height, r);
    glViewport(r[0], r[1], r[2], r[3]);
    glDepthRange(vp.minZ, vp.maxZ);
}

// Carries the current render states over to GL before a queue is drawn. Each on/off switch is set
// in both directions, so nothing stays enabled from the queue before. It needs the device's
// context to be current.
void GlDevice::ApplyRenderStates() {
    auto rs = [this](RenderState s) { return Current().render[static_cast<uint32_t>(s)]; };

    // Any ZEnable value but False turns the test on, provided there is a depth buffer.
    bool depthTest = hasDepth && rs(RenderState::ZEnable) != ZBuffer::False;
    if (depthTest) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(rs(RenderState::ZFunc)));
    // GL writes depth only while the depth test is enabled, so this mask has no effect on draws
    // when ZEnable is False.
    glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    // A larger bias must bring polygons nearer, and GL's offset grows away from the viewer, hence
    // the minus sign. A bias of 2 becomes -2 units; the zero factor keeps the polygon's slope out
    // of it.
    uint32_t zbias = rs(RenderState::ZBias);
    if (zbias) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.0f, -static_cast<float>(zbias));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    if (rs(RenderState::AlphaBlendEnable)) {
        glEnable(GL_BLEND);
        glBlendFunc(GlBlend(rs(RenderState::SrcBlend)), GlBlend(rs(RenderState::DestBlend)));
        // The entry point can be null, and blending then stays with whatever equation GL has. When
        // it is there, the equation is set each time, so a Min or Max from an earlier queue does
        // not linger.
        if (gl.BlendEquation) {
            GLenum eq = GL_FUNC_ADD;
            switch (rs(RenderState::BlendOp)) {
                case BlendOp::Subtract: eq = GL_FUNC_SUBTRACT; break;
                case BlendOp::RevSubtract: eq = GL_FUNC_REVERSE_SUBTRACT; break;
                case BlendOp::Min: eq = GL_MIN; break;
                case BlendOp::Max: eq = GL_MAX; break;
                default: break;
            }
            gl.BlendEquation(eq);
        }
    } else {
        glDisable(GL_BLEND);
    }

    if (rs(RenderState::AlphaTestEnable)) {
        glEnable(GL_ALPHA_TEST);
        // Only the low eight bits of the reference count, scaled to GL's 0 to 1 range: 128 becomes
        // about 0.502.
        glAlphaFunc(GlCompare(rs(RenderState::AlphaFunc)), static_cast<float>(rs(RenderState::AlphaRef) & 0xFF) / 255.0f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }

    // Front faces are clockwise on screen; the flip of y between the two
    // window conventions keeps screen winding, so CCW culls GL's back faces.
    switch (rs(RenderState::CullMode)) {
        case Cull::CW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(GL_FRONT);
            break;
        case Cull::CCW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(GL_BACK);
            break;
        default:
            glDisable(GL_CULL_FACE);
            // The winding is set even with culling off, because two-sided stencil still tells
            // front from back by it.
            glFrontFace(GL_CW);
            break;
    }

    switch (rs(RenderState::FillMode)) {
        case Fill::Point: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
        case Fill::Wireframe: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
        default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
    glShadeModel(rs(RenderState::ShadeMode) == Shade::Flat ? GL_FLAT : GL_SMOOTH);

    // Without stencil bits the test stays off, whatever the render state asks for.
    if (stencilBits > 0 && rs(RenderState::StencilEnable)) {
        glEnable(GL_STENCIL_TEST);
        const GLint ref = static_cast<GLint>(rs(RenderState::StencilRef) & 0xFF);
        // Both separate entry points are needed. If either is null, the single set of stencil
        // states below serves both faces. The reference and the masks are shared by the two faces
        // in either case.
        if (rs(RenderState::TwoSidedStencilMode) && gl.StencilOpSeparate && gl.StencilFuncSeparate) {
            // GL's front faces are the clockwise ones here (glFrontFace(GL_CW)).
            gl.StencilFuncSeparate(GL_FRONT, GlCompare(rs(RenderState::StencilFunc)), ref, rs(RenderState::StencilMask));
            gl.StencilOpSeparate(GL_FRONT, GlStencilOp(rs(RenderState::StencilFail)),
                                 GlStencilOp(rs(RenderState::StencilZFail)), GlStencilOp(rs(RenderState::StencilPass)));
            gl.StencilFuncSeparate(GL_BACK, GlCompare(rs(RenderState::CcwStencilFunc)), ref,
                                   rs(RenderState::StencilMask));
            gl.StencilOpSeparate(GL_BACK, GlStencilOp(rs(RenderState::CcwStencilFail)),
                                 GlStencilOp(rs(RenderState::CcwStencilZFail)),
                                 GlStencilOp(rs(RenderState::CcwStencilPass)));
        } else {
            glStencilFunc(GlCompare(rs(RenderState::StencilFunc)), ref, rs(RenderState::StencilMask));
            glStencilOp(GlStencilOp(rs(RenderState::StencilFail)), GlStencilOp(rs(RenderState::StencilZFail)),
                        GlStencilOp(rs(RenderState::StencilPass)));
        }
        glStencilMask(rs(RenderState::StencilWriteMask));
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    // Enabling the scissor is a render state but its rectangle is not, so ApplyScissor reads both
    // from Current().
    ApplyScissor();

    uint32_t mask = rs(RenderState::ColorWriteEnable);
    glColorMask((mask & ColorWrite::Red) ? GL_TRUE : GL_FALSE, (mask & ColorWrite::Green) ? GL_TRUE : GL_FALSE,
                (mask & ColorWrite::Blue) ? GL_TRUE : GL_FALSE, (mask & ColorWrite::Alpha) ? GL_TRUE : GL_FALSE);

    if (multiSample != MultiSample::None && rs(RenderState::MultisampleAntialias)) glEnable(GL_MULTISAMPLE);
    else glDisable(GL_MULTISAMPLE);
}

// Sets up the colour or the alpha half of the active texture unit. ApplyStages must have selected
// the unit first, and the values count only while its environment mode is GL_COMBINE.
void GlDevice::SetCombiner(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t stage) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum scaleName = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    const GLenum src[3] = {alpha ? GLenum(GL_SOURCE0_ALPHA) : GLenum(GL_SOURCE0_RGB),
                           alpha ? GLenum(GL_SOURCE1_ALPHA) : GLenum(GL_SOURCE1_RGB),
                           alpha ? GLenum(GL_SOURCE2_ALPHA) : GLenum(GL_SOURCE2_RGB)};
    const GLenum opd[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                           alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                           alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
    // Fills one argument slot. Source and operand go together, since a slot left with the operand
    // of an earlier stage setup would read the wrong channel or miss a complement.
    auto source = [&](int i, uint32_t arg) {
        glTexEnvi(GL_TEXTURE_ENV, src[i], static_cast<GLint>(CombineSource(arg)));
        glTexEnvi(GL_TEXTURE_ENV, opd[i], static_cast<GLint>(CombineOperand(arg, alpha)));
    };
    GLint mode = GL_MODULATE;
    float scale = 1.0f;
    switch (op) {
        case StageOp::SelectArg1:
            mode = GL_REPLACE;
            source(0, arg1);
            break;
        case StageOp::SelectArg2:
            mode = GL_REPLACE;
            // GL_REPLACE reads slot 0 only, so the second argument has to go there.
            source(0, arg2);
            break;
        case StageOp::Disable:
            // Alpha of an enabled colour stage: pass the current value on.
            mode = GL_REPLACE;
            // Stage 0 has no earlier result to pass on, so it takes the diffuse colour.
            source(0, stage == 0 ? StageArg::Diffuse : StageArg::Current);
            break;
        case StageOp::Add:
        case StageOp::AddSmooth:
            mode = GL_ADD;
            source(0, arg1);
            source(1, arg2);
            break;
        case StageOp::AddSigned:
        case StageOp::AddSigned2x:
            mode = GL_ADD_SIGNED;
            // GL_ADD_SIGNED gives a + b - 0.5, and the scale applies before clamping. For 0.5 and
            // 0.75 the plain form gives 0.75, and the doubled one 1.5, clamped to 1.
            scale = op == StageOp::AddSigned2x ? 2.0f : 1.0f;
            source(0, arg1);
            source(1, arg2);
            break;
        case StageOp::Subtract:
            mode = GL_SUBTRACT;
            source(0, arg1);
            source(1, arg2);
            break;
        case StageOp::BlendDiffuseAlpha:
        case StageOp::BlendTextureAlpha:
        case StageOp::BlendFactorAlpha:
        case StageOp::BlendCurrentAlpha: {
            // The result is arg1 * w + arg2 * (1 - w). With 0.8, 0.4 and a weight of 0.25 that is
            // 0.2 + 0.3 = 0.5. The weight is the alpha of the chosen source, for colour as well.
            mode = GL_INTERPOLATE;
            source(0, arg1);
            source(1, arg2);
            uint32_t weight = op == StageOp::BlendDiffuseAlpha   ? StageArg::Diffuse
                              : op == StageOp::BlendTextureAlpha ? StageArg::Texture
                              : op == StageOp::BlendFactorAlpha  ? StageArg::TFactor
                                                                 : StageArg::Current;
            glTexEnvi(GL_TEXTURE_ENV, src[2], static_cast<GLint>(CombineSource(weight)));
            glTexEnvi(GL_TEXTURE_ENV, opd[2], GL_SRC_ALPHA);
            break;
        }
        case StageOp::DotProduct3:
            // GL_DOT3_RGBA is a mode of the colour half only. It also writes the dot product into
            // alpha and overrides the alpha half, which gets GL_MODULATE as a valid mode.
            mode = alpha ? GL_MODULATE : GL_DOT3_RGBA;
            source(0, arg1);
            source(1, arg2);
            break;
        default:  // Modulate, Modulate2x, Modulate4x
            mode = GL_MODULATE;
            // Any operation not listed above also ends up here, as a plain modulate with a scale
            // of 1. Modulate2x of 0.5 and 0.5 gives 0.5.
            scale = op == StageOp::Modulate2x ? 2.0f : op == StageOp::Modulate4x ? 4.0f : 1.0f;
            source(0, arg1);
            source(1, arg2);
            break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, mode);
    // Written for every operation, so a factor of 2 or 4 from an earlier setup cannot stay on the
    // unit.
    glTexEnvf(GL_TEXTURE_ENV, scaleName, scale);
}

// Sets up each texture unit from its stage, where texSets is the number of texture coordinate sets
// the caller has. It switches coordinate arrays on or off but does not set their pointers.
void GlDevice::ApplyStages(uint32_t texSets) {
    const DeviceStateSet& s = Current();
    uint32_t factor = s.render[static_cast<uint32_t>(RenderState::TextureFactor)];
    // The factor is packed as ARGB, while GL takes RGBA floats: 0x80FF4000 becomes 1.0, 0.251, 0
    // and 0.502.
    const float factorColour[4] = {((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
                                   (factor & 0xFF) / 255.0f, ((factor >> 24) & 0xFF) / 255.0f};
    bool enabled = true;
    for (uint32_t stage = 0; stage < textureUnits; ++stage) {
        const auto& t = s.stage[stage];
        auto ts = [&t](StageState st) { return t[static_cast<uint32_t>(st)]; };
        gl.ActiveTexture(GL_TEXTURE0 + stage);
        gl.ClientActiveTexture(GL_TEXTURE0 + stage);
        // The first disabled colour stage ends the chain: `enabled` never turns true again, so
        // later stages are off whatever their own operation says.
        if (enabled && ts(StageState::ColorOp) == StageOp::Disable) enabled = false;
        if (!enabled) {
            glDisable(GL_TEXTURE_2D);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            // Goes on instead of leaving the loop, so that units used by an earlier queue are
            // switched off too.
            continue;
        }
        glEnable(GL_TEXTURE_2D);
        // The cast gives null for an empty stage as well as for a texture of another kind; both
        // get the fallback, as does a lost texture.
        auto* texture = dynamic_cast<GlTexture*>(s.textures[stage]);
        if (texture && !texture->Lost()) {
            BindWithSampler(*texture, t);
        } else {
            // The unit needs a complete texture: without one, GL acts as if texturing were off
            // there, and the combiner would not run.
            glBindTexture(GL_TEXTURE_2D, whiteTexture);
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factorColour);
        SetCombiner(false, ts(StageState::ColorOp), ts(StageState::ColorArg1), ts(StageState::ColorArg2), stage);
        SetCombiner(true, ts(StageState::AlphaOp), ts(StageState::AlphaArg1), ts(StageState::AlphaArg2), stage);

        // The low 16 bits hold the index of the coordinate set. If the vertices lack that set, the
        // array must be off, or GL would read through a pointer that does not belong to this draw.
        uint32_t set = ts(StageState::TexCoordIndex) & 0xFFFF;
        if (set < texSets && set < 2) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    // Leaves unit 0 selected, since texture calls made elsewhere act on whichever unit is active.
    gl.ActiveTexture(GL_TEXTURE0);
    gl.ClientActiveTexture(GL_TEXTURE0);
}

}  // namespace platform
