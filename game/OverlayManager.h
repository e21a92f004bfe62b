// OverlayManager: 2D sprites on top of the scene, addressed by integer ids.
//
// Contract:
// - CreateSprite takes fractions of the screen ((0, 0) top left, (1, 1)
//   bottom right; values outside 0..1 are allowed) and an image file; it
//   always returns a new id (1 .. 1,000,000, then from 1 again). A picture
//   that cannot be loaded still gives a sprite, drawn untextured.
// - A sprite is a scene object (a flat quad already in clip space) whose tag
//   is its id; owners may call SetColour, Translate and Scale on it through
//   GetSprite. Its name is its visibility: a name containing "disabled" is
//   not drawn.
// - Ids <= 0 and unknown ids are ignored by every operation; GetSprite
//   returns null for them.
// - RemoveSprite keeps the removed sprite as a spare, out of every list the
//   ids reach. CreateSprite of a rectangle with a width takes a spare when
//   there is one (one of that picture first, else any, given the picture)
//   and stands it as a new sprite of that rectangle and picture would stand:
//   a new id, the last place, white, no name, that geometry bit for bit. So
//   digits that change (a counter, a popup) make nothing in steady play; the
//   spares are never more than the sprites that were alive at once.
//   SpareCount() counts them.
// - RenewSprite(id, x1, y1, x2, y2) gives the sprite what RemoveSprite and
//   CreateSprite with the same picture would: a new id, the last place in
//   the drawing order and that rectangle, keeping its picture, colour and
//   visibility. It makes nothing, so it costs no allocation. Returns the new
//   id, or -1 (and does nothing) for ids <= 0 and unknown ids.
// - DrawSprites(-1) draws every visible sprite in creation order (later ones
//   cover earlier ones); a single id draws just that sprite. It leaves depth
//   writes off, blending on, texture filtering on and the perspective
//   projection set.
#pragma once

class SceneObject;
class Texture;

class OverlayManager {
public:
    OverlayManager() = default;
    OverlayManager(const OverlayManager&) = delete;
    OverlayManager& operator=(const OverlayManager&) = delete;

    virtual void DrawSprites(int id);
    virtual ~OverlayManager();

    int CreateSprite(float x1, float y1, float x2, float y2, const char* file);
    void RemoveSprite(int id);
    int RenewSprite(int id, float x1, float y1, float x2, float y2);
    SceneObject* GetSprite(int id);
    void ShowSprite(int id);
    void HideSprite(int id);
    void SetScreenSize(int width, int height);

    int GetSpriteCount() const { return count; }
    int SpareCount() const { return spareCount; }
    // Ids in drawing order, at most capacity of them; returns how many were written.
    int ListIds(int* out, int capacity) const;

protected:
    struct Node {
        SceneObject* sprite = nullptr;
        Node* previous = nullptr;
        Node* next = nullptr;
    };
    Node* Find(int id) const;
    int TakeId();
    void Append(Node* node);
    void Unlink(Node* node);
    // A spare standing as a new sprite of that rectangle and picture, or
    // null when there is none.
    Node* TakeSpare(float x1, float y1, float x2, float y2, const char* file, Texture* texture);

    Node* first = nullptr;
    Node* last = nullptr;
    int count = 0;
    Node* spares = nullptr;  // linked by next
    int spareCount = 0;
    int screenWidth = 1;
    int screenHeight = 1;
    int nextId = 1;
};
