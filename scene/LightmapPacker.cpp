/*
 * Lays vertices out in lightmap space and gathers loose lightmap blocks into shared pages. For one
 * layer index the blocks are sorted by width and by height, then a page is filled from its first
 * row and column: a block is copied in, the strip beside it is filled by recursion, and the loop
 * goes on below. A placed block leaves both lists, so what remains carries over to the next page.
 * Layer indices run as separate tasks, joined before their pages are appended.
 */
#include "scene/LightmapPacker.h"

#include "core/TraceLog.h"
#include "core/WorkerPool.h"
#include "scene/LightmapImage.h"
#include "scene/MeshObject.h"
#include "scene/TextureLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr int kS = kLightmapPageSize;

struct Entry {
    LightmapImage* image;
    LightmapOwner* owner;
};

// Largest key first; every later entry with a strictly larger key is
// exchanged into position i.
template <typename Key>
void ExchangeSort(std::vector<Entry>& list, Key key) {
    // Equal keys can change order: keys 5, 5, 9 end as 9, then the second 5, then the first.
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t k = i + 1; k < list.size(); ++k)
            if (key(list[k]) > key(list[i])) std::swap(list[i], list[k]);
}

// The lists are sorted largest first, so the first hit is the widest or tallest block that fits;
// the pointer holds only until the list changes.
const Entry* FirstFitting(const std::vector<Entry>& list, int w, int h) {
    for (const Entry& e : list)
        if (e.image->height <= h && e.image->width <= w) return &e;
    return nullptr;
}

struct Packing {
    int layerIndex;
    LightmapImage* page;
    std::vector<Entry>& byWidth;
    std::vector<Entry>& byHeight;
    int placed = 0;

    void Region(int x0, int y0, int x1, int y1) {
        for (;;) {
            const Entry* s = FirstFitting(byWidth, x1 - x0, y1 - y0);
            const Entry* r = FirstFitting(byHeight, x1 - x0, y1 - y0);
            if (!s && !r) return;
            // A copy, because s and r point into the lists that the erases below rearrange.
            Entry chosen;
            if (s && r) {
                // The block that leaves the narrower gap on its tighter side wins, a tie going to
                // the one from byHeight. In a 128 × 128 region a 64 × 16 block leaves min(112, 64)
                // = 64 and a 32 × 100 block min(28, 96) = 28, so the second is taken.
                int leftS = std::min(y1 - s->image->height - y0, x1 - s->image->width - x0);
                int leftR = std::min(y1 - r->image->height - y0, x1 - r->image->width - x0);
                chosen = leftS < leftR ? *s : *r;
            } else {
                chosen = s ? *s : *r;
            }
            LightmapImage* block = chosen.image;
            if (!block->HasTexels()) return;
            const int w = block->width, h = block->height;
            for (int k = 0; k < h; ++k)
                std::memcpy(&page->texels[size_t((y0 + k) * kS + x0)], &block->texels[size_t(k * w)],
                            size_t(w) * sizeof(page->texels[0]));

            // The owner gets the page before the old block is deleted, so it is not left pointing
            // at freed memory.
            chosen.owner->SetLightmap(layerIndex, page);
            auto sameOwner = [&](const Entry& e) { return e.owner == chosen.owner; };
            // Removing by owner also drops the second entry of an object listed twice, so a
            // deleted block is not picked again.
            byWidth.erase(std::remove_if(byWidth.begin(), byWidth.end(), sameOwner), byWidth.end());
            byHeight.erase(std::remove_if(byHeight.begin(), byHeight.end(), sameOwner), byHeight.end());
            delete block;
            ++placed;

            if (TextureLayer* coordinates = chosen.owner->LightmapCoordinates(layerIndex)) {
                float* u = coordinates->U();
                float* v = coordinates->V();
                for (int i = 0; i < coordinates->Count(); ++i) {
                    // With x0 = 32 and w = 16, u = 0 becomes 33/128 and u = 1 becomes 47/128.
                    u[i] = float(x0 + 1) / kS + u[i] * float(w - 2) / kS;
                    v[i] = float(y0 + 1) / kS + v[i] * float(h - 2) / kS;
                }
            }
            // The strip beside the block is only h high; the space below is then filled at the
            // region's full width.
            Region(x0 + w, y0, x1, y0 + h);
            y0 += h;
        }
    }
};

bool FitsAPage(const Entry& e) { return e.image->width <= kS && e.image->height <= kS; }

}  // namespace

void ProjectLightmap(TextureLayer& layer, const MeshObject& object) {
    const int count = object.VertexCount();
    layer.SetName("LightMap");
    layer.SetCoordinates(nullptr, nullptr, count);
    if (count == 0) return;
    Vector3 n = object.FaceCount() > 0 ? object.WorldFaceNormals()[0] : Vector3();
    // Absolute values make the choice independent of which way the face looks. A normal of (0.2,
    // -0.9, 0.3) is largest in y, so u comes from x and v from z.
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Which world coordinates give u and v: 0 x, 1 y, 2 z.
    int first = 2, second = 1;
    if (az >= ay && az >= ax) {
        first = 0;
        second = 1;
    } else if (ay >= az && ay >= ax) {
        first = 0;
        second = 2;
    }
    auto pick = [](const Vector3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    const Vector3* world = object.WorldVertices();
    float aMin = pick(world[0], first), aMax = aMin, bMin = pick(world[0], second), bMax = bMin;
    for (int i = 0; i < count; ++i) {
        aMin = std::min(aMin, pick(world[i], first));
        aMax = std::max(aMax, pick(world[i], first));
        bMin = std::min(bMin, pick(world[i], second));
        bMax = std::max(bMax, pick(world[i], second));
    }
    // A flat extent (a line or a point) maps onto 0 instead of dividing by 0.
    float aSpan = aMax > aMin ? aMax - aMin : 1.0f;
    float bSpan = bMax > bMin ? bMax - bMin : 1.0f;
    float* u = layer.U();
    float* v = layer.V();
    for (int i = 0; i < count; ++i) {
        // With x running from -2 to 6 the span is 8, so x = 0 maps to 0.25.
        u[i] = (pick(world[i], first) - aMin) / aSpan;
        v[i] = (pick(world[i], second) - bMin) / bSpan;
    }
}

int PackLightmaps(const std::vector<LightmapOwner*>& objects, int lightCount, std::vector<LightmapImage*>& pages) {
    Trace(0, "< Optimizing lightmaps (max size: %d)...", kS);
    const int layerKinds = 2 * lightCount + 3;
    int lightmapped = 0;
    for (LightmapOwner* object : objects)
        if (object && object->LightmapCount() > 0) ++lightmapped;
    Trace(0, "    - Initial LightMap Count: %d", lightmapped * layerKinds);

    // Each layer index packs its own blocks into its own pages and writes
    // only its own layer of each object, so the indices are packed side by
    // side on the worker pool; their pages join the list in index order.
    struct Packed {
        std::vector<LightmapImage*> pages;
        int pageCount = 0;
        bool stuck = false;  // blocks without texels were left
    };
    const int layerIndices = lightmapped > 0 ? 2 * lightCount + 2 : 0;
    // Sized once before any task starts, since each task writes through a reference to its own
    // element.
    std::vector<Packed> packed(static_cast<size_t>(std::max(layerIndices, 0)));
    auto pack = [&objects](int j, Packed& out) {
        std::vector<Entry> byWidth, byHeight;
        byWidth.reserve(objects.size());
        for (LightmapOwner* object : objects) {
            LightmapImage* image = object ? object->GetLightmap(j) : nullptr;
            if (image && !image->isPage) byWidth.push_back({image, object});
        }
        byHeight = byWidth;
        ExchangeSort(byWidth, [](const Entry& e) { return e.image->width; });
        ExchangeSort(byHeight, [](const Entry& e) { return e.image->height; });
        // A layer index without loose blocks still gets one blank page and stops there.
        const bool collected = !byWidth.empty();
        for (;;) {
            auto* page = new LightmapImage(kS, kS);
            page->isPage = true;
            out.pages.push_back(page);
            Packing packing{j, page, byWidth, byHeight};
            packing.Region(0, 0, kS, kS);
            ++out.pageCount;
            if (!collected) break;
            bool anyFits = std::any_of(byWidth.begin(), byWidth.end(), FitsAPage) ||
                           std::any_of(byHeight.begin(), byHeight.end(), FitsAPage);
            // A page that took nothing means the blocks left cannot be
            // placed at all (no texels); more pages would not change that.
            if (anyFits && packing.placed > 0) continue;
            out.stuck = anyFits;
            // Each oversized block counts as a page of its own: two pages and one block 200 wide
            // give 3.
            out.pageCount += static_cast<int>(
                std::count_if(byHeight.begin(), byHeight.end(), [](const Entry& e) { return !FitsAPage(e); }));
            break;
        }
    };
    std::vector<std::shared_ptr<WorkerPool::Task>> tasks;
    for (int j = 0; j < layerIndices; ++j)
        tasks.push_back(GetWorkerPool()->Submit([&pack, &packed, j] { pack(j, packed[static_cast<size_t>(j)]); }));
    // The tasks use pack and packed by reference, so all must finish before the results are read
    // or this function returns.
    for (auto& task : tasks) task->Wait();
    int pageCount = 0;
    for (int j = 0; j < layerIndices; ++j) {
        Packed& done = packed[static_cast<size_t>(j)];
        pages.insert(pages.end(), done.pages.begin(), done.pages.end());
        if (done.stuck) Trace(0, "    - lightmap blocks without texels left in layer %d", j);
        pageCount = done.pageCount;
    }
    int finalCount = layerKinds * pageCount;
    Trace(0, "    - Final LightMap count: %d", finalCount);
    Trace(0, "> Optimizing lightmaps Done.");
    return finalCount;
}
