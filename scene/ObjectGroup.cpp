#include "scene/ObjectGroup.h"

#include <algorithm>

ObjectGroup::~ObjectGroup() {
    delete member;
    // The chain is unlinked node by node so that long chains (one node per
    // face of a big scene) do not recurse.
    ObjectGroup* node = next;
    next = nullptr;
    while (node) {
        ObjectGroup* after = node->next;
        node->next = nullptr;
        delete node;
        node = after;
    }
}

void ObjectGroup::Add(SceneObject* newMember) {
    if (!newMember) return;
    if (!member) {
        member = newMember;
    } else {
        auto* node = new ObjectGroup();
        node->member = newMember;
        ObjectGroup* tail = last ? last : this;
        while (tail->next) tail = tail->next;
        tail->next = node;
        last = node;
    }
    // The box is a running fold over the members in chain order, so widening
    // it by the newcomer gives the same box as folding the whole chain again.
    Vector3 lo, hi;
    newMember->BoundingBox(lo, hi);
    if (newMember == member) {
        boundsMin = lo;
        boundsMax = hi;
    } else {
        boundsMin = {std::min(boundsMin.x, lo.x), std::min(boundsMin.y, lo.y), std::min(boundsMin.z, lo.z)};
        boundsMax = {std::max(boundsMax.x, hi.x), std::max(boundsMax.y, hi.y), std::max(boundsMax.z, hi.z)};
    }
    centre = (boundsMin + boundsMax) * 0.5f;
    // Every member's distance depends on the centre, which each add may move:
    // the radius waits for its first reader instead of being redone per add.
    radiusStale = true;
    size = boundsMax - boundsMin;
}

float ObjectGroup::Radius() const {
    if (radiusStale) UpdateRadius();
    return radius;
}

void ObjectGroup::UpdateRadius() const {
    radius = 0.0f;
    ForEachMember([&](SceneObject* m) {
        Vector3 memberCentre;
        float memberRadius;
        m->BoundingSphere(memberCentre, memberRadius);
        radius = std::max(radius, (memberCentre - centre).Length() + memberRadius);
    });
    radiusStale = false;
}

int ObjectGroup::MemberCount() const {
    int count = 0;
    ForEachMember([&](SceneObject*) { ++count; });
    return count;
}

void ObjectGroup::UpdateBounds() {
    bool first = true;
    ForEachMember([&](SceneObject* m) {
        Vector3 lo, hi;
        m->BoundingBox(lo, hi);
        if (first) {
            boundsMin = lo;
            boundsMax = hi;
            first = false;
            return;
        }
        boundsMin = {std::min(boundsMin.x, lo.x), std::min(boundsMin.y, lo.y), std::min(boundsMin.z, lo.z)};
        boundsMax = {std::max(boundsMax.x, hi.x), std::max(boundsMax.y, hi.y), std::max(boundsMax.z, hi.z)};
    });
    centre = (boundsMin + boundsMax) * 0.5f;
    UpdateRadius();
}

void ObjectGroup::ScaleUniform(float f) {
    ForEachMember([&](SceneObject* m) { m->ScaleUniform(f); });
    UpdateBounds();
    size = boundsMax - boundsMin;
}

void ObjectGroup::Rotate(const Quaternion& q, const Vector3& offset) {
    Vector3 p = position;
    ForEachMember([&](SceneObject* m) {
        m->Translate(-p);
        m->Rotate(q, Vector3());
        m->Translate(p);
    });
    UpdateBounds();
    SceneObject::Rotate(q, offset);
}

void ObjectGroup::SetColour(uint32_t argb) {
    ForEachMember([&](SceneObject* m) { m->SetColour(argb); });
}

void ObjectGroup::Translate(const Vector3& d) {
    // A moved group keeps the radius of where it was added.
    if (radiusStale) UpdateRadius();
    ForEachMember([&](SceneObject* m) { m->Translate(d); });
    boundsMin += d;
    boundsMax += d;
    centre += d;
    SceneObject::Translate(d);
}

void ObjectGroup::MoveLocal(const Vector3& d) {
    if (radiusStale) UpdateRadius();
    Vector3 w = axisX * d.x + axisY * d.y + axisZ * d.z;
    ForEachMember([&](SceneObject* m) { m->Translate(w); });
    boundsMin += w;
    boundsMax += w;
    centre += w;
    SceneObject::MoveLocal(d);
}

void ObjectGroup::RefreshView(int) {
    ForEachMember([](SceneObject* m) { m->RefreshView(0); });
}

bool ObjectGroup::IntersectSegment(const Vector3& a, const Vector3& b, Vector3& outPoint, Vector3& outNormal,
                                   float& outDistance) const {
    bool hit = false;
    float best = 0.0f;
    ForEachMember([&](SceneObject* m) {
        Vector3 point, normal;
        float distance;
        if (!m->IntersectSegment(a, b, point, normal, distance)) return;
        Vector3 offset = point - a;
        float squared = Dot(offset, offset);
        if (hit && squared >= best) return;
        hit = true;
        best = squared;
        outPoint = point;
        outNormal = normal;
        outDistance = distance;
    });
    return hit;
}

void ObjectGroup::BoundingSphere(Vector3& outCentre, float& outRadius) const {
    outCentre = centre;
    outRadius = Radius();
}

void ObjectGroup::BoundingBox(Vector3& outMin, Vector3& outMax) const {
    outMin = boundsMin;
    outMax = boundsMax;
}
