/*
 * Keeps textured quads in clip space on a doubly linked list whose order is the drawing order, and
 * draws them over the scene. CreateSprite loads the picture, then either reuses a removed quad
 * from the spare list or builds a new mesh; both ways end in TakeId and Append. Operations on an
 * id find its node by walking the live list and comparing tags. RemoveSprite moves a four-vertex
 * mesh to the spares instead of deleting it, and the destructor frees both lists.
 */
#include "game/OverlayManager.h"

#include <algorithm>
#include <cstring>

#include "core/TraceLog.h"
#include "render/Renderer.h"
#include "render/RenderView.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/MeshObject.h"

namespace {

constexpr int kMaxSpriteId = 1000000;

bool IsHidden(const SceneObject* sprite) {
    const char* name = sprite->Name();
    return name != nullptr && std::strstr(name, "disabled") != nullptr;
}

// Gives a sprite made by CreateSprite the geometry CreateSprite gives that
// rectangle, bit for bit: the grid plane's corners, taken about the centre
// of their box as a new mesh does, then stretched to the height, with the
// object at that centre.
void Place(MeshObject& sprite, float x1, float y1, float x2, float y2) {
    // The four corners below replace the vertex list, so a mesh of another size is left as it is.
    if (sprite.VertexCount() != 4) return;
    const float w = x2 - x1;
    const float h = y2 - y1;
    // Clip space is 2 units wide for a screen of width 1, hence the doubling: x from 0.25 to 0.75
    // gives w = 0.5 and a quad 1.0 wide.
    const float size = 2.0f * w;
    const Vector3 u(1.0f, 0.0f, 0.0f);
    const Vector3 v(0.0f, 1.0f, 0.0f);
    // The centre is twice the rectangle's middle less 1, with y negated because fractions run down
    // while clip space runs up: the rectangle (0.5, 0) to (1, 0.5) has its centre at (0.5, 0.5).
    const Vector3 corner = Vector3(x1 + x2 - 1.0f, 1.0f - y1 - y2, 0.01f) - (u + v) * (size / 2.0f);
    Vector3 local[4];
    for (int r = 0; r <= 1; ++r)
        for (int c = 0; c <= 1; ++c)
            local[r * 2 + c] = corner + u * (float(c) * size / 1.0f) + v * (float(r) * size / 1.0f);
    Vector3 low = local[0];
    Vector3 high = local[0];
    for (const Vector3& p : local) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const Vector3 centre = (low + high) * 0.5f;
    // The quad is still a square of side 2w, so h / w brings its height to 2h: w = 0.5 and h = 0.2
    // squeeze 1.0 to 0.4.
    const float stretch = h / w;
    for (Vector3& p : local) {
        p -= centre;
        p = {p.x * 1.0f, p.y * stretch, p.z * 1.0f};
    }
    // Two moves put the object exactly at the centre: p + (0 - p) is 0.
    sprite.Translate(Vector3() - sprite.position);
    sprite.Translate(centre);
    sprite.SetLocalVertices(local);
}

}  // namespace

OverlayManager::~OverlayManager() {
    for (Node* list : {first, spares}) {
        Node* node = list;
        while (node != nullptr) {
            Node* next = node->next;
            delete node->sprite;
            delete node;
            node = next;
        }
    }
    first = last = spares = nullptr;
    count = spareCount = 0;
}

// Prefers a spare already showing this texture and otherwise settles for the head of the list. The
// node comes back with tag 0 and on no list; CreateSprite gives it an id and a place.
OverlayManager::Node* OverlayManager::TakeSpare(float x1, float y1, float x2, float y2, const char* file,
                                                Texture* texture) {
    // A zero width keeps CreateSprite's unit square, which Place does not make.
    if (spares == nullptr || x2 - x1 == 0.0f) return nullptr;
    Node* previous = nullptr;
    Node* found = spares;
    // p trails one node behind because spares are linked by next alone; previous stays null when
    // the head is taken.
    for (Node *p = nullptr, *node = spares; node != nullptr; p = node, node = node->next) {
        RenderView* view = RenderViewAt(*node->sprite, 0);
        if (view != nullptr && view->GetLayerTexture(0) == texture) {
            previous = p;
            found = node;
            break;
        }
    }
    if (previous != nullptr) previous->next = found->next;
    else spares = found->next;
    found->next = nullptr;
    spareCount -= 1;

    // The cast holds because RemoveSprite lets only a MeshObject with four vertices onto the spare
    // list.
    auto* mesh = static_cast<MeshObject*>(found->sprite);
    if (RenderView* view = RenderViewAt(*mesh, 0); view != nullptr && view->GetLayerTexture(0) != texture) {
        view->SetLayerTexture(0, texture);
        if (TextureLayer* layer = mesh->Layer(0)) layer->SetName(file);
    }
    // Owners may have tinted or hidden the sprite in its earlier life; a leftover "disabled" name
    // would keep the new one from being drawn.
    mesh->SetColour(0xFFFFFFFFu);
    mesh->SetName(nullptr);
    Place(*mesh, x1, y1, x2, y2);
    return found;
}

int OverlayManager::CreateSprite(float x1, float y1, float x2, float y2, const char* file) {
    Texture* texture = GetTextureManager()->Load(file, false);
    if (Node* node = TakeSpare(x1, y1, x2, y2, file, texture)) {
        node->sprite->tag = TakeId();
        Append(node);
        return node->sprite->tag;
    }

    const float w = x2 - x1;
    const float h = y2 - y1;
    // Normal (1, 1, 0): the x-y plane facing +z, without mirroring.
    MeshObject* sprite = MakeGridPlane(Vector3(x1 + x2 - 1.0f, 1.0f - y1 - y2, 0.01f), 1, 1, 0,
                                       2.0f * w, 1, file, 1.0f);
    // The grid's v runs upwards with its rows; a picture's first row is its
    // top, so v is turned round to show it the right way up.
    if (TextureLayer* layer = sprite->Layer(0)) {
        // Done once for each mesh: a reused spare keeps its turned v, as Place sets only
        // positions.
        float* v = layer->V();
        for (int i = 0; i < layer->Count(); ++i) v[i] = 1.0f - v[i];
    }
    RenderView* view = CreateView(1, false);
    view->SetLayerTexture(0, texture);
    view->SetLayerIndex(0);
    sprite->SetView(0, view);
    // A zero-width rectangle keeps its unit square instead of dividing by zero.
    if (w != 0.0f) sprite->Scale(Vector3(1.0f, h / w, 1.0f));

    sprite->tag = TakeId();
    Node* node = new Node;
    node->sprite = sprite;
    Append(node);
    return sprite->tag;
}

// Handing out 1,000,000 moves the counter to 1,000,001, which resets it to 1. 0 is never issued,
// so RemoveSprite can use it as the tag of a spare.
int OverlayManager::TakeId() {
    const int id = nextId;
    nextId += 1;
    if (nextId > kMaxSpriteId) {
        TraceTo("tracegame.txt", 0, "* HUD IDs Counter has been reseted.");
        nextId = 1;
    }
    return id;
}

void OverlayManager::Append(Node* node) {
    node->previous = last;
    node->next = nullptr;
    if (last != nullptr) last->next = node;
    else first = node;
    last = node;
    count += 1;
}

// Clearing both links leaves the node free for Append or the spare list; the sprite itself is
// untouched.
void OverlayManager::Unlink(Node* node) {
    if (node->previous != nullptr) node->previous->next = node->next;
    else first = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    else last = node->previous;
    node->previous = node->next = nullptr;
    count -= 1;
}

int OverlayManager::RenewSprite(int id, float x1, float y1, float x2, float y2) {
    Node* node = Find(id);
    if (node == nullptr) return -1;
    // Unlinking and appending the same node moves it to the end of the drawing order without
    // allocating.
    Unlink(node);
    if (auto* mesh = dynamic_cast<MeshObject*>(node->sprite); mesh && x2 - x1 != 0.0f)
        Place(*mesh, x1, y1, x2, y2);
    node->sprite->tag = TakeId();
    Append(node);
    return node->sprite->tag;
}

OverlayManager::Node* OverlayManager::Find(int id) const {
    if (id <= 0) return nullptr;
    for (Node* node = first; node != nullptr; node = node->next)
        if (node->sprite->tag == id) return node;
    return nullptr;
}

void OverlayManager::RemoveSprite(int id) {
    Node* node = Find(id);
    if (node == nullptr) return;
    Unlink(node);
    // Only what CreateSprite made can stand again as a new one.
    auto* mesh = dynamic_cast<MeshObject*>(node->sprite);
    // Place can reshape only four vertices, so other objects are freed at once.
    if (mesh == nullptr || mesh->VertexCount() != 4) {
        delete node->sprite;
        delete node;
        return;
    }
    node->sprite->tag = 0;
    // Pushed at the head, so the sprite removed last is TakeSpare's default choice.
    node->next = spares;
    spares = node;
    spareCount += 1;
}

// The manager keeps ownership: after RemoveSprite the object may be deleted or stand as another
// sprite, so look it up again by id.
SceneObject* OverlayManager::GetSprite(int id) {
    Node* node = Find(id);
    return node != nullptr ? node->sprite : nullptr;
}

void OverlayManager::ShowSprite(int id) {
    if (Node* node = Find(id)) node->sprite->SetName("enabled");
}

void OverlayManager::HideSprite(int id) {
    if (Node* node = Find(id)) node->sprite->SetName("disabled");
}

void OverlayManager::SetScreenSize(int width, int height) {
    screenWidth = width;
    screenHeight = height;
}

int OverlayManager::ListIds(int* out, int capacity) const {
    int written = 0;
    for (Node* node = first; node != nullptr && written < capacity; node = node->next)
        out[written++] = node->sprite->tag;
    return written;
}

void OverlayManager::DrawSprites(int id) {
    Renderer* renderer = GetRenderer();
    // The renderer keeps the camera pointer; the overlay's lives as long as the process.
    static Camera* overlayCamera = new Camera();
    overlayCamera->Reset();
    overlayCamera->SetFov(1.57f, 1.57f);
    renderer->SetCamera(overlayCamera);
    renderer->SetPerspective(false);
    // Any textured view flushes its class; one made once keeps frames free of allocations.
    static RenderView* flusher = CreateView(1, false);
    renderer->SetMipFilter(0, true);
    renderer->SetZWrite(false);
    renderer->SetTextureFiltering(false);
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
    renderer->SetBlend(true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    renderer->SetStageColorOp(0, TextureOp::SelectArg1);
    renderer->SetStageColorOp(0, TextureOp::SelectArg2);
    renderer->SetStageAlphaOp(0, TextureOp::Modulate);

    for (Node* node = first; node != nullptr; node = node->next) {
        SceneObject* sprite = node->sprite;
        if (IsHidden(sprite)) continue;
        // Hidden sprites were skipped above, so asking for one by its id does not draw it either.
        if (id != -1 && id != sprite->tag) continue;
        RenderView* view = RenderViewAt(*sprite, 0);
        renderer->SetStageTexture(0, view != nullptr ? view->GetLayerTexture(0) : nullptr);
        sprite->RefreshView(0);
        // Flushed inside the loop, while this sprite's own texture is still set on the stage.
        flusher->Flush();
    }

    renderer->SetStageAlphaOp(0, TextureOp::SelectArg2);
    renderer->SetTextureFiltering(true);
    renderer->SetPerspective(true);
}
