/*
 * Creates views by kind and works out the lit, coloured vertices they draw. WriteFace takes a
 * face's world positions, normals and texture coordinates from the owning mesh and calls
 * VertexColour for each corner. The static pool size and the draw-suppressed switch are held here
 * once for the whole program; this code only stores them and hands them out.
 */
#include "render/RenderView.h"

#include "render/StaticRenderView.h"
#include "render/VorelViewDXSolid.h"
#include "render/VorelViewDXStaticSolid.h"
#include "render/VorelViewDXStaticTextured1.h"
#include "render/VorelViewDXTextured1.h"
#include "scene/LightList.h"
#include "scene/MeshObject.h"
#include "scene/PointLight.h"

namespace {

int staticPoolSize = 20;
bool drawSuppressed = false;

uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

}  // namespace

void SetStaticPoolSize(int n) {
    if (n < 0) n = 0;
    if (n > kMaxStaticPoolSize) n = kMaxStaticPoolSize;
    staticPoolSize = n;
}

int GetStaticPoolSize() { return staticPoolSize; }

void SetViewDrawSuppressed(bool suppressed) { drawSuppressed = suppressed; }

bool IsViewDrawSuppressed() { return drawSuppressed; }

// A static request for a kind other than 0 or 1 falls back to the non-static solid view. The
// caller owns the new view.
RenderView* CreateView(int kind, bool isStatic) {
    if (isStatic) {
        if (kind == 0) return new VorelViewDXStaticSolid();
        if (kind == 1) return new VorelViewDXStaticTextured1();
        return new VorelViewDXSolid();
    }
    if (kind == 1) return new VorelViewDXTextured1();
    return new VorelViewDXSolid();
}

// A light list takes precedence over the single light, even when it is empty; then only its
// ambient part counts. Alpha always comes from c unchanged.
uint32_t RenderView::VertexColour(uint32_t c, const Vector3& p, const Vector3& n,
                                  bool useSingleLight) const {
    const uint32_t alpha = c & 0xFF000000u;
    if (lights != nullptr) {
        const uint32_t ambient = lights->Ambient();
        uint32_t sum[3];
        for (int ch = 0; ch < 3; ++ch) {
            int shift = 16 - 8 * ch;
            // Channels multiply as fractions of 256: 64 by 128 gives 32, and 255 by 255 gives 254.
            sum[ch] = (Channel(ambient, shift) * Channel(c, shift)) >> 8;
        }
        const int count = lights->Count();
        for (int i = 0; i < count; ++i) {
            const PointLight* each = lights->Light(i);
            if (each == nullptr) continue;
            uint32_t l = each->ColourAt(p, n);
            for (int ch = 0; ch < 3; ++ch) {
                int shift = 16 - 8 * ch;
                sum[ch] += (Channel(l, shift) * Channel(c, shift)) / 256;
            }
        }
        // Clamping waits until all lights are added; a sum above 255 would otherwise spill into
        // the neighbouring channel when packed.
        for (uint32_t& value : sum)
            if (value > 255) value = 255;
        return alpha | (sum[0] << 16) | (sum[1] << 8) | sum[2];
    }
    if (useSingleLight && light != nullptr) {
        uint32_t l = light->ColourAt(p, n);
        uint32_t result = alpha;
        for (int ch = 0; ch < 3; ++ch) {
            int shift = 16 - 8 * ch;
            // One product is at most 254, so no clamp is needed, and no ambient is added here.
            result |= ((Channel(c, shift) * Channel(l, shift)) >> 8) << shift;
        }
        return result;
    }
    return c;
}

// Fills three entries of out, one per corner; owner must be set.
void RenderView::WriteFace(int f, uint32_t colour, bool textured, ViewVertex* out) const {
    const MeshObject& mesh = *owner;
    const Face& face = mesh.Faces()[f];
    const bool smooth = mesh.IsSmooth();
    const TextureLayer* layer = textured ? mesh.Layer(layerIndex) : nullptr;
    const float* layerU = nullptr;
    const float* layerV = nullptr;
    int layerCount = 0;
    if (layer != nullptr) {
        layerU = layer->U();
        layerV = layer->V();
        layerCount = layer->Count();
    }
    const Vector3* vertices = mesh.WorldVertices();
    const Vector3* faceNormals = mesh.WorldFaceNormals();
    const Vector3* vertexNormals = mesh.WorldVertexNormals();
    for (int corner = 0; corner < 3; ++corner) {
        const int index = face[corner];
        const Vector3& p = vertices[index];
        // Smooth meshes light each corner by its vertex normal, others use the face normal for all
        // three.
        const Vector3& n = smooth ? vertexNormals[index] : faceNormals[f];
        ViewVertex& vertex = out[corner];
        vertex.x = p.x;
        vertex.y = p.y;
        vertex.z = p.z;
        // Textured faces ignore the single light and keep the plain colour when there is no light
        // list.
        vertex.colour = VertexColour(colour, p, n, !textured);
        // The count stays 0 without a layer, so this one test covers untextured faces, a missing
        // layer and a layer shorter than the mesh.
        if (index < layerCount) {
            vertex.u = layerU[index];
            vertex.v = layerV[index];
        } else {
            vertex.u = 0.0f;
            vertex.v = 0.0f;
        }
    }
}
