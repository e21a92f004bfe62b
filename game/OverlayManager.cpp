#include "game/OverlayManager.h"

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

}  // namespace

OverlayManager::~OverlayManager() {
    Node* node = first;
    while (node != nullptr) {
        Node* next = node->next;
        delete node->sprite;
        delete node;
        node = next;
    }
    first = last = nullptr;
    count = 0;
}

int OverlayManager::CreateSprite(float x1, float y1, float x2, float y2, const char* file) {
    Texture* texture = GetTextureManager()->Load(file, false);

    const float w = x2 - x1;
    const float h = y2 - y1;
    // Normal (1, 1, 0): the x-y plane facing +z, without mirroring.
    MeshObject* sprite = MakeGridPlane(Vector3(x1 + x2 - 1.0f, 1.0f - y1 - y2, 0.01f), 1, 1, 0,
                                       2.0f * w, 1, file, 1.0f);
    // The grid's v runs upwards with its rows; a picture's first row is its
    // top, so v is turned round to show it the right way up.
    if (TextureLayer* layer = sprite->Layer(0)) {
        float* v = layer->V();
        for (int i = 0; i < layer->Count(); ++i) v[i] = 1.0f - v[i];
    }
    RenderView* view = CreateView(1, false);
    view->SetLayerTexture(0, texture);
    view->SetLayerIndex(0);
    sprite->SetView(0, view);
    // A zero-width rectangle keeps its unit square instead of dividing by zero.
    if (w != 0.0f) sprite->Scale(Vector3(1.0f, h / w, 1.0f));

    sprite->tag = nextId;
    nextId += 1;
    if (nextId > kMaxSpriteId) {
        TraceTo("tracegame.txt", 0, "* HUD IDs Counter has been reseted.");
        nextId = 1;
    }

    Node* node = new Node;
    node->sprite = sprite;
    node->previous = last;
    if (last != nullptr) last->next = node;
    else first = node;
    last = node;
    count += 1;
    return sprite->tag;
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
    if (node->previous != nullptr) node->previous->next = node->next;
    else first = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    else last = node->previous;
    count -= 1;
    delete node->sprite;
    delete node;
}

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
        if (id != -1 && id != sprite->tag) continue;
        RenderView* view = RenderViewAt(*sprite, 0);
        renderer->SetStageTexture(0, view != nullptr ? view->GetLayerTexture(0) : nullptr);
        sprite->RefreshView(0);
        flusher->Flush();
    }

    renderer->SetStageAlphaOp(0, TextureOp::SelectArg2);
    renderer->SetTextureFiltering(true);
    renderer->SetPerspective(true);
}
