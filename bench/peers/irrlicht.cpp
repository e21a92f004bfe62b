// Irrlicht 1.8 on a 3D Studio file: its load (mesh and textures, as its
// scene manager does it), then K frames at W x H on its OpenGL driver, lit
// per vertex, with or without its stencil shadow volumes (one shadow node on
// the scene's mesh, one volume per light that casts and reaches it, built
// again every frame as Irrlicht does).
//   xvfb-run -a -s "-screen 0 1280x1024x24" peer_irrlicht FILE [--frames K] [--shadows 0|1]
//     [--zfail 0|1] [--infinity L] [--casters all|N,N...] [--width W --height H]
//     [--camera X,Y,Z --look X,Y,Z --up X,Y,Z] [--light X,Y,Z,RANGE,RRGGBB]... [--picture FILE]
// Without --camera: a camera above one side of the scene and one light high
// above it. With them: the camera and lights a level draws the file with, as
// bench_level prints them (camera_position, camera_look, camera_up, light0
// ...), the level's projection (horizontal field 2 atan(1 / 1.5), near 0.05,
// far 500) and ambient 0x55, and the file's maps drawn as the game draws
// them: one texture times the lit colour.
// Shadows are counted z-fail (Irrlicht's default) unless --zfail 0. Every
// face of the mesh casts, or with --casters only the faces of the listed
// mesh buffers (Irrlicht's 3DS loader makes one per material; the peer
// prints their faces and textures as bufferN_faces, bufferN_texture).
// Irrlicht leaves out any z-fail volume whose back cap reaches past the
// camera's far plane, so its default length of 1000 would leave out every
// volume under a far plane of 500 and draw no shadow at all. Without
// --infinity the volumes are just long enough to leave the scene's box
// (the game's own volumes end there too), or shorter where the far plane
// asks for it; the peer prints the length as shadow_length and the longest
// the far plane allows as shadow_room.
// --picture writes the last frame as a binary PPM.
// Run it in the folder the file's textures are named from.
#include <GL/gl.h>
#include <irrlicht.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "timing.h"

using namespace irr;

namespace {

// "a,b,c,..." as floats (the colour field as hexadecimal).
std::vector<float> Numbers(const char* text, bool lastHex) {
    std::vector<float> out;
    std::string s = text;
    size_t at = 0;
    while (at <= s.size()) {
        size_t comma = s.find(',', at);
        if (comma == std::string::npos) comma = s.size();
        const std::string field = s.substr(at, comma - at);
        const bool hex = lastHex && comma == s.size();
        out.push_back(hex ? float(std::strtoul(field.c_str(), nullptr, 16)) : std::strtof(field.c_str(), nullptr));
        at = comma + 1;
    }
    return out;
}

// The back buffer as a binary PPM (Irrlicht's own screenshot reads the
// front buffer, which Xvfb leaves black).
void WritePicture(const std::string& path, int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (int y = height - 1; y >= 0; --y) std::fwrite(&pixels[size_t(y) * size_t(width) * 3], 1, size_t(width) * 3, file);
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peer_irrlicht FILE [--frames K] [--shadows 0|1] [--zfail 0|1] [--infinity L]\n"
                             "       [--casters all|N,N...] [--width W --height H]\n"
                             "       [--camera X,Y,Z --look X,Y,Z --up X,Y,Z]\n"
                             "       [--light X,Y,Z,RANGE,RRGGBB]... [--picture FILE]\n");
        return 2;
    }
    const char* file = argv[1];
    int frames = 200, width = 1024, height = 768;
    bool shadows = false;
    bool zfail = true;
    float infinity = 0.0f;  // 0: just long enough to leave the scene's box
    std::vector<float> casters;  // mesh buffer numbers; empty: all
    std::vector<float> camera, look, up;
    std::vector<std::vector<float>> lights;
    std::string picture;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (a == "--frames") frames = v;
        else if (a == "--shadows") shadows = v != 0;
        else if (a == "--zfail") zfail = v != 0;
        else if (a == "--infinity") infinity = std::strtof(argv[i + 1], nullptr);
        else if (a == "--casters" && std::string(argv[i + 1]) != "all") casters = Numbers(argv[i + 1], false);
        else if (a == "--width") width = v;
        else if (a == "--height") height = v;
        else if (a == "--camera") camera = Numbers(argv[i + 1], false);
        else if (a == "--look") look = Numbers(argv[i + 1], false);
        else if (a == "--up") up = Numbers(argv[i + 1], false);
        else if (a == "--light") lights.push_back(Numbers(argv[i + 1], true));
        else if (a == "--picture") picture = argv[i + 1];
    }
    const bool levelView = camera.size() == 3 && look.size() == 3 && up.size() == 3;
    for (const auto& light : lights)
        if (light.size() != 5) {
            std::fprintf(stderr, "peer_irrlicht: --light takes X,Y,Z,RANGE,RRGGBB\n");
            return 2;
        }
    IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2d<u32>(width, height), 32, false,
                                          /*stencilbuffer*/ true, /*vsync*/ false, nullptr);
    if (!device) {
        std::fprintf(stderr, "peer_irrlicht: no device (is there an X display?)\n");
        return 1;
    }
    device->getLogger()->setLogLevel(ELL_NONE);
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* scene = device->getSceneManager();

    const double start = NowMilliseconds();
    scene::IAnimatedMesh* mesh = scene->getMesh(file);
    const double loadMs = NowMilliseconds() - start;
    if (!mesh) {
        std::fprintf(stderr, "peer_irrlicht: cannot load %s\n", file);
        device->drop();
        return 1;
    }
    // Irrlicht's 3DS loader winds the game's faces the other way round: seen
    // from the level's camera the ground would face away, unlit and culled.
    // Turned over (after the timed load), it faces the camera and the lights
    // as in the game.
    if (levelView) {
        scene->getMeshManipulator()->flipSurfaces(mesh);
        scene->getMeshManipulator()->recalculateNormals(mesh, true);
    }
    scene::IAnimatedMeshSceneNode* node = scene->addAnimatedMeshSceneNode(mesh);
    node->setMaterialFlag(video::EMF_LIGHTING, true);
    if (levelView) {
        // The game's files name their textures in the reflection-map chunk,
        // which Irrlicht's loader turns into a second, sphere-mapped layer
        // (EMT_REFLECTION_2_LAYER): from above, that layer smears the texture
        // into streaks radiating from the point below the camera. The game
        // draws the map once, times the lit colour, and uses no material
        // colours: here the solid material with its one texture, lit with
        // the full scene ambient instead of the loader's 0x40 share of it.
        node->setMaterialType(video::EMT_SOLID);
        node->setMaterialTexture(1, nullptr);
        for (u32 i = 0; i < node->getMaterialCount(); ++i)
            node->getMaterial(i).AmbientColor = video::SColor(255, 255, 255, 255);
    }
    scene->setShadowColor(video::SColor(150, 0, 0, 0));

    if (levelView) {
        const core::vector3df eye(camera[0], camera[1], camera[2]);
        scene::ICameraSceneNode* node =
            scene->addCameraSceneNode(nullptr, eye, eye + core::vector3df(look[0], look[1], look[2]));
        node->setUpVector(core::vector3df(up[0], up[1], up[2]));
        node->setAspectRatio(float(width) / float(height));
        node->setFOV(2.0f * std::atan(float(height) / (1.5f * float(width))));
        node->setNearValue(0.05f);
        node->setFarValue(500.0f);
        for (const auto& light : lights) {
            const uint32_t rgb = uint32_t(light[4]);
            scene->addLightSceneNode(nullptr, core::vector3df(light[0], light[1], light[2]),
                                     video::SColorf(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f,
                                                    (rgb & 0xFF) / 255.0f),
                                     light[3]);
        }
        scene->setAmbientLight(video::SColorf(0x55 / 255.0f, 0x55 / 255.0f, 0x55 / 255.0f));
    } else {
        // The camera looks down on the middle of the scene from above one side,
        // as a level's camera does; the light stands high above it.
        const core::aabbox3df box = mesh->getBoundingBox();
        const core::vector3df centre = box.getCenter();
        const core::vector3df extent = box.getExtent();
        const float reach = extent.getLength();
        scene->addCameraSceneNode(nullptr,
                                  centre + core::vector3df(0, extent.Y * 0.5f + reach * 0.45f, -reach * 0.45f), centre)
            ->setFarValue(reach * 4.0f);
        scene->addLightSceneNode(nullptr, centre + core::vector3df(reach * 0.2f, reach * 0.6f, -reach * 0.1f),
                                 video::SColorf(1.0f, 1.0f, 1.0f), reach * 2.0f);
        scene->setAmbientLight(video::SColorf(0.3f, 0.3f, 0.3f));
    }

    // Shadows: one volume node on the mesh, or on a mesh of the casting
    // buffers.
    scene::ICameraSceneNode* active = scene->getActiveCamera();
    int shadowNodes = 0, shadowVolumes = 0;
    u32 shadowFaces = 0;
    float shadowRoom = 0.0f;
    scene::SMesh* casting = nullptr;
    if (shadows && !casters.empty()) {
        casting = new scene::SMesh();
        for (float number : casters) {
            const u32 at = u32(number);
            if (number < 0 || at >= mesh->getMeshBufferCount()) {
                std::fprintf(stderr, "peer_irrlicht: --casters: the mesh has buffers 0 to %u\n",
                             mesh->getMeshBufferCount() - 1);
                casting->drop();
                device->drop();
                return 2;
            }
            casting->addMeshBuffer(mesh->getMeshBuffer(at));
        }
        casting->recalculateBoundingBox();
    }
    if (shadows && active) {
        const scene::IMesh* cast = casting ? static_cast<scene::IMesh*>(casting) : mesh;
        for (u32 i = 0; i < cast->getMeshBufferCount(); ++i) shadowFaces += cast->getMeshBuffer(i)->getIndexCount() / 3;
        // Irrlicht builds a node's volume for every light that casts shadows
        // and stands within twice its radius of the node (which stands at the
        // origin, unturned, so the mesh's coordinates are the world's).
        std::vector<core::vector3df> casts;
        for (scene::ISceneNode* child : scene->getRootSceneNode()->getChildren()) {
            if (child->getType() != scene::ESNT_LIGHT) continue;
            auto* light = static_cast<scene::ILightSceneNode*>(child);
            const float reach = 2.0f * light->getRadius();
            if (light->getCastShadow() && (light->getPosition() - node->getPosition()).getLengthSQ() <= reach * reach)
                casts.push_back(light->getPosition());
        }
        shadowNodes = 1;
        shadowVolumes = int(casts.size()) * shadowNodes;
        // The length: far enough that from every casting vertex, away from
        // every casting light, the volume leaves the scene's box, which every
        // face that can receive a shadow lies in (a hundredth more for
        // rounding).
        const core::aabbox3df box = mesh->getBoundingBox();
        float leave = 0.0f;
        for (u32 i = 0; i < cast->getMeshBufferCount(); ++i) {
            const scene::IMeshBuffer* buffer = cast->getMeshBuffer(i);
            for (u32 v = 0; v < buffer->getVertexCount(); ++v) {
                const core::vector3df at = buffer->getPosition(v);
                for (const auto& light : casts) {
                    const core::vector3df away = (at - light).normalize();
                    float out = 1e30f;
                    for (int axis = 0; axis < 3; ++axis) {
                        const float d = axis == 0 ? away.X : axis == 1 ? away.Y : away.Z;
                        const float p = axis == 0 ? at.X : axis == 1 ? at.Y : at.Z;
                        const float low = axis == 0 ? box.MinEdge.X : axis == 1 ? box.MinEdge.Y : box.MinEdge.Z;
                        const float high = axis == 0 ? box.MaxEdge.X : axis == 1 ? box.MaxEdge.Y : box.MaxEdge.Z;
                        if (d > 1e-6f) out = std::min(out, (high - p) / d);
                        else if (d < -1e-6f) out = std::min(out, (low - p) / d);
                    }
                    if (out < 1e30f) leave = std::max(leave, out);
                }
            }
        }
        // Irrlicht draws a z-fail volume only when the farthest corner of the
        // volume's box lies inside the far plane. That box lies within the
        // mesh's box grown by the length L along every axis, whose corners lie
        // at most (deepest corner of the mesh's box along the look) +
        // L (|look x| + |look y| + |look z|) deep: L is at most what the far
        // plane leaves for that, less a hundredth for rounding.
        active->updateAbsolutePosition();
        const core::vector3df eye = active->getAbsolutePosition();
        const core::vector3df view = (active->getTarget() - eye).normalize();
        core::vector3df corners[8];
        box.getEdges(corners);
        float deepest = 0.0f;
        for (const auto& corner : corners) deepest = std::max(deepest, (corner - eye).dotProduct(view));
        const float spread = std::fabs(view.X) + std::fabs(view.Y) + std::fabs(view.Z);
        const float room = 0.99f * (active->getFarValue() - deepest) / spread;
        shadowRoom = room;
        if (infinity <= 0.0f) infinity = zfail ? std::min(1.01f * leave, room) : 1.01f * leave;
        if (infinity <= 0.0f && casts.empty()) infinity = 1000.0f;  // no light casts: nothing to fit
        if (infinity <= 0.0f) {
            std::fprintf(stderr, "peer_irrlicht: the scene reaches past the far plane, no room for z-fail volumes "
                                 "(--zfail 0 counts them without back caps)\n");
            if (casting) casting->drop();
            device->drop();
            return 1;
        }
        if (zfail && !casts.empty() && infinity > room)
            std::fprintf(stderr, "peer_irrlicht: volumes of length %.1f may reach past the far plane (room %.1f): "
                                 "Irrlicht leaves such volumes out\n", double(infinity), double(room));
        node->addShadowVolumeSceneNode(casting, -1, zfail, infinity);
    }
    if (casting) casting->drop();  // the shadow node holds it
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);

    // A few frames first, so driver set-up and the first shadow build are not counted.
    for (int i = 0; i < 5 && device->run(); ++i) {
        driver->beginScene(true, true, video::SColor(255, 100, 101, 140));
        scene->drawAll();
        driver->endScene();
    }
    auto threadCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
    };
    auto processCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
    };
    const double threadBegun = threadCpu(), processBegun = processCpu();
    double begun = NowMilliseconds();
    int drawn = 0;
    for (; drawn < frames && device->run(); ++drawn) {
        driver->beginScene(true, true, video::SColor(255, 100, 101, 140));
        scene->drawAll();
        // The last frame is read back before it is shown (not counted).
        if (drawn + 1 == frames && !picture.empty()) {
            const double before = NowMilliseconds();
            WritePicture(picture, width, height);
            begun += NowMilliseconds() - before;
        }
        driver->endScene();
    }
    const double seconds = (NowMilliseconds() - begun) / 1000.0;
    const double threadMs = threadCpu() - threadBegun, processMs = processCpu() - processBegun;

    std::printf("peer irrlicht\n");
    std::printf("width %d\nheight %d\nshadows %d\n", width, height, shadows ? 1 : 0);
    std::printf("load_ms %.2f\n", loadMs);
    std::printf("fps %.1f\n", seconds > 0 ? drawn / seconds : 0.0);
    std::printf("thread_cpu_ms_per_frame %.3f\n", drawn > 0 ? threadMs / drawn : 0.0);
    std::printf("process_cpu_ms_per_frame %.3f\n", drawn > 0 ? processMs / drawn : 0.0);
    std::printf("triangles %u\n", driver->getPrimitiveCountDrawn());
    std::printf("lights %zu\n", levelView ? lights.size() : size_t(1));
    std::printf("stencil_bits %d\n", int(stencilBits));
    std::printf("shadow_zfail %d\n", shadows && zfail ? 1 : 0);
    std::printf("shadow_length %.1f\n", shadows ? infinity : 0.0);
    std::printf("shadow_room %.1f\n", double(shadowRoom));
    std::printf("shadow_nodes %d\n", shadowNodes);
    std::printf("shadow_volumes %d\n", shadowVolumes);
    std::printf("shadow_faces %u\n", shadowFaces);
    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
        const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
        const video::ITexture* texture = buffer->getMaterial().getTexture(0);
        std::string name = texture ? texture->getName().getPath().c_str() : "-";
        name = name.substr(name.find_last_of('/') + 1);
        std::printf("buffer%u_faces %u\nbuffer%u_texture %s\n", i, buffer->getIndexCount() / 3, i, name.c_str());
    }
    device->drop();
    return 0;
}
