/*
 * Works out texel, vertex and draw sizes by plain arithmetic on the format values, and chooses
 * which graphics system gets created. The only state is the factory pointer, read at each
 * creation, so installing a factory affects later calls only.
 */
#include "platform/GraphicsDevice.h"

#include "platform/GlDevice.h"

namespace platform {

namespace {
GraphicsSystemFactory installedFactory = nullptr;
}

uint32_t FormatBytesPerPixel(Format format) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
            return 4;
        case Format::R8G8B8:
            return 3;
        case Format::R5G6B5:
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
            return 2;
        default:
            return 0;
    }
}

uint32_t VerticesForPrimitives(PrimitiveType type, uint32_t count) {
    // Without this, an empty strip or fan would report 1 or 2 vertices.
    if (count == 0) return 0;
    switch (type) {
        case PrimitiveType::PointList: return count;
        case PrimitiveType::LineList: return count * 2;
        case PrimitiveType::LineStrip: return count + 1;
        case PrimitiveType::TriangleList: return count * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan: return count + 2;
    }
    return 0;
}

uint32_t FvfStride(uint32_t fvf) {
    uint32_t size = 0;
    switch (fvf & Fvf::PositionMask) {
        case Fvf::Xyz: size = 12; break;
        case Fvf::XyzRhw: size = 16; break;
        default: return 0;
    }
    if (fvf & Fvf::Normal) size += 12;
    if (fvf & Fvf::Diffuse) size += 4;
    if (fvf & Fvf::Specular) size += 4;
    // The texture count sits in bits 8 to 11 and each set is two floats: 0x142 gives 12 + 4 + 1 *
    // 8 = 24 bytes.
    size += ((fvf & Fvf::TexCountMask) >> 8) * 8;
    return size;
}

GraphicsSystem* CreateGraphicsSystem(uint32_t sdkVersion) {
    // An installed factory gets the version unchecked, and its result, null included, is returned
    // without falling back to GL.
    if (installedFactory) return installedFactory(sdkVersion);
    if (sdkVersion != kGraphicsSdkVersion) return nullptr;
    return CreateGlGraphicsSystem();
}

void SetGraphicsSystemFactory(GraphicsSystemFactory factory) { installedFactory = factory; }

}  // namespace platform
