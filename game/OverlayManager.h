// OverlayManager: 2D sprites on top of the scene, addressed by integer ids.
//
// Contract:
// - CreateSprite takes fractions of the screen ((0, 0) top left) and an
//   image file; it always returns a new id (1 .. 1,000,000, then from 1).
// - Ids <= 0 and unknown ids are ignored by every operation; GetSprite
//   returns null for them.
// - DrawSprites(-1) draws every visible sprite in creation order; a single id
//   draws just that sprite.
#pragma once

class SceneObject;

class OverlayManager {
public:
    virtual void DrawSprites(int id);
    virtual ~OverlayManager();

    int CreateSprite(float x1, float y1, float x2, float y2, const char* file);
    void RemoveSprite(int id);
    SceneObject* GetSprite(int id);
    void ShowSprite(int id);
    void HideSprite(int id);
    void SetScreenSize(int width, int height);
};
