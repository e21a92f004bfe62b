// Stand-in until the overlay lands: sprites are plain scene objects, not drawn.
#include "game/OverlayManager.h"

#include <map>
#include <memory>

#include "scene/ObjectGroup.h"

namespace {
std::map<const OverlayManager*, std::map<int, std::unique_ptr<SceneObject>>> sprites;
int nextId = 1;
}  // namespace

void OverlayManager::DrawSprites(int) {}
// Erasing the entry deletes this manager's sprites, so a later manager at the same address starts
// empty.
OverlayManager::~OverlayManager() { sprites.erase(this); }
int OverlayManager::CreateSprite(float, float, float, float, const char*) {
    // The class member nextId is found before the file-level one, so each manager counts from 1.
    int id = nextId++;
    sprites[this][id] = std::make_unique<ObjectGroup>();
    return id;
}
// Erasing an unknown id does nothing; a known one is deleted at once.
void OverlayManager::RemoveSprite(int id) { sprites[this].erase(id); }
SceneObject* OverlayManager::GetSprite(int id) {
    auto& mine = sprites[this];
    auto found = mine.find(id);
    return found == mine.end() ? nullptr : found->second.get();
}
void OverlayManager::ShowSprite(int) {}
void OverlayManager::HideSprite(int) {}
void OverlayManager::SetScreenSize(int, int) {}
