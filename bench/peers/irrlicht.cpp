// Irrlicht 1.8 on a 3D Studio file: its load (mesh and textures, as its
// scene manager does it), then K frames at W x H on its OpenGL driver, lit by
// one point light, with or without its stencil shadow volumes.
//   xvfb-run -a -s "-screen 0 1280x1024x24" peer_irrlicht FILE [--frames K] [--shadows 0|1]
//     [--width W --height H]
// Run it in the folder the file's textures are named from.
#include <irrlicht.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "timing.h"

using namespace irr;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peer_irrlicht FILE [--frames K] [--shadows 0|1] [--width W --height H]\n");
        return 2;
    }
    const char* file = argv[1];
    int frames = 200, width = 1024, height = 768;
    bool shadows = false;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (a == "--frames") frames = v;
        else if (a == "--shadows") shadows = v != 0;
        else if (a == "--width") width = v;
        else if (a == "--height") height = v;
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
    scene::IAnimatedMeshSceneNode* node = scene->addAnimatedMeshSceneNode(mesh);
    node->setMaterialFlag(video::EMF_LIGHTING, true);
    if (shadows) node->addShadowVolumeSceneNode();
    scene->setShadowColor(video::SColor(150, 0, 0, 0));

    // The camera looks down on the middle of the scene from above one side,
    // as a level's camera does; the light stands high above it.
    const core::aabbox3df box = mesh->getBoundingBox();
    const core::vector3df centre = box.getCenter();
    const core::vector3df extent = box.getExtent();
    const float reach = extent.getLength();
    scene->addCameraSceneNode(nullptr, centre + core::vector3df(0, extent.Y * 0.5f + reach * 0.45f, -reach * 0.45f),
                              centre)
        ->setFarValue(reach * 4.0f);
    scene->addLightSceneNode(nullptr, centre + core::vector3df(reach * 0.2f, reach * 0.6f, -reach * 0.1f),
                             video::SColorf(1.0f, 1.0f, 1.0f), reach * 2.0f);
    scene->setAmbientLight(video::SColorf(0.3f, 0.3f, 0.3f));

    // A few frames first, so driver set-up and the first shadow build are not counted.
    for (int i = 0; i < 5 && device->run(); ++i) {
        driver->beginScene(true, true, video::SColor(255, 100, 101, 140));
        scene->drawAll();
        driver->endScene();
    }
    const double begun = NowMilliseconds();
    int drawn = 0;
    for (; drawn < frames && device->run(); ++drawn) {
        driver->beginScene(true, true, video::SColor(255, 100, 101, 140));
        scene->drawAll();
        driver->endScene();
    }
    const double seconds = (NowMilliseconds() - begun) / 1000.0;
    std::printf("peer irrlicht\n");
    std::printf("width %d\nheight %d\nshadows %d\n", width, height, shadows ? 1 : 0);
    std::printf("load_ms %.2f\n", loadMs);
    std::printf("fps %.1f\n", seconds > 0 ? drawn / seconds : 0.0);
    std::printf("triangles %u\n", driver->getPrimitiveCountDrawn());
    device->drop();
    return 0;
}
