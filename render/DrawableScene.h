// DrawableScene: what the scene renderer draws from, as a scene holds it.
//
// Contract:
// - Object(i) for 0 <= i < ObjectCount() is a renderable mesh or null (a
//   null entry is never drawn). The views the scene renderer uses sit in
//   these slots of each object: 0 solid view lit by the scene's lights (lit
//   objects), 2 textured view of the object's texture, 30 static solid view
//   built with the ambient colour, 6 + i textured view of the lightmap of
//   light i, 31 + i static solid view lit by light i alone. A scene holds
//   at most kMaxSceneLights lights, so that those slots never meet.
// - GetLights() may be null (no lights, no ambient); GetCamera() may be null
//   (nothing is culled). GetSceneSize() is the scene's extent, which the
//   visibility test and the shadow volumes use as their reach.
// - ShadowVolumes() lists every volume of the scene's shadow casters; the
//   meshes own them.
#pragma once

#include <vector>

class Camera;
class LightList;
class RenderMesh;
class ShadowVolume;

class DrawableScene {
public:
    virtual ~DrawableScene() = default;
    virtual int ObjectCount() const = 0;
    virtual RenderMesh* Object(int i) const = 0;
    virtual LightList* GetLights() const = 0;
    virtual Camera* GetCamera() const = 0;
    virtual float GetSceneSize() const = 0;
    virtual const std::vector<ShadowVolume*>& ShadowVolumes() const = 0;
};

// View slots of scene objects used by the scene renderer.
constexpr int kViewSolidLit = 0;
constexpr int kViewTextured = 2;
constexpr int kViewAmbient = 30;
constexpr int kViewLightmapBase = 6;   // + light index
constexpr int kViewSingleLightBase = 31;  // + light index
// Light i's lightmap view must stay below the ambient view: 24 lights, whose
// single-light views then end at slot 54 of the 100.
constexpr int kMaxSceneLights = kViewAmbient - kViewLightmapBase;
