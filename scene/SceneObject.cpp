/*
 * Supplies the default behaviour of scene objects: moving and rotating position and axes, neutral
 * answers to collision queries, and a sparse table of views. Both rotation paths end in
 * OrthonormaliseAxes, which stops rounding errors from building up. SetView keeps the table sorted
 * by slot, which View relies on to stop early, and the destructor deletes the owned views.
 */
#include "scene/SceneObject.h"

#include "scene/Geometry.h"

#include <algorithm>
#include <cmath>

SceneObject::SceneObject(const SceneObject& other, CopyTag)
    : RigidBody(other), tag(other.tag), colour(other.colour), size(other.size), name(other.name),
      hasName(other.hasName) {}

SceneObject::~SceneObject() {
    for (auto& [slot, view] : views) {
        if (view && view->IsOwned()) delete view;
        view = nullptr;
    }
}

void SceneObject::Inflate(float) {}

bool SceneObject::ClipAgainst(const SceneObject*, Vector3*, int, int& outCount) const {
    outCount = 0;
    return true;
}

void SceneObject::BakeTransform() {}

float SceneObject::SweepSphere(const Vector3&, const Vector3&, float, Vector3&, Vector3&, Vector3&) const {
    return kNoHitDistance;
}

float SceneObject::SizeZ() const { return std::fabs(size.z); }
float SceneObject::SizeY() const { return std::fabs(size.y); }
float SceneObject::SizeX() const { return std::fabs(size.x); }

bool SceneObject::ContainsPoint(const Vector3&) const { return false; }

void SceneObject::Scale(const Vector3&) {}

void SceneObject::ScaleUniform(float f) { size = size * f; }

void SceneObject::OrthonormaliseAxes() {
    // Only y keeps its direction: z is rebuilt perpendicular to x and y, then x from y and z.
    // Normalising can wait because the cross products need directions only.
    axisZ.SetCross(axisX, axisY);
    axisX.SetCross(axisY, axisZ);
    axisX.Normalise();
    axisY.Normalise();
    axisZ.Normalise();
}

void SceneObject::RotateAbout(const Quaternion& q, const Vector3& pivot) {
    Vector3 newPosition = position - pivot;
    q.Rotate(newPosition);
    newPosition += pivot;
    Vector3* axes[3] = {&axisX, &axisY, &axisZ};
    for (Vector3* axis : axes) {
        // Rotates the axis's end point about the pivot; subtracting the rotated origin leaves the
        // axis turned by q alone.
        Vector3 tip = position + *axis - pivot;
        q.Rotate(tip);
        *axis = tip + pivot - newPosition;
    }
    // Carries the last displacement over unrotated, so it must run before position is overwritten:
    // a coordinate going from 5 to 10 with previous 3 gets previous 8.
    previousPosition = newPosition - (position - previousPosition);
    position = newPosition;
    OrthonormaliseAxes();
}

void SceneObject::Rotate(const Quaternion& q, const Vector3& offset) {
    if (!(offset == Vector3())) {
        Vector3 h = axisX * offset.x + axisY * offset.y + axisZ * offset.z;
        // The qualified call bypasses overrides of RotateAbout in derived classes.
        SceneObject::RotateAbout(q, position + h);
        return;
    }
    q.Rotate(axisX);
    q.Rotate(axisY);
    q.Rotate(axisZ);
    OrthonormaliseAxes();
}

bool SceneObject::IntersectSegment(const Vector3&, const Vector3&, Vector3&, Vector3&, float&) const {
    return false;
}

void SceneObject::SetColour(uint32_t argb) { colour = argb; }

void SceneObject::Translate(const Vector3& d) {
    previousPosition = position;
    position += d;
}

void SceneObject::MoveLocal(const Vector3& d) {
    Vector3 w = axisX * d.x + axisY * d.y + axisZ * d.z;
    position += w;
    previousPosition += w;
}

void SceneObject::RefreshView(int i) {
    if (ObjectView* view = View(i)) view->Draw();
}

void SceneObject::SetName(const char* text) {
    hasName = text != nullptr;
    name = text ? text : "";
}

ObjectView* SceneObject::View(int i) const {
    for (const auto& [slot, view] : views) {
        if (slot == i) return view;
        if (slot > i) break;
    }
    return nullptr;
}

void SceneObject::SetView(int i, ObjectView* view) {
    if (!view || i < 0 || i >= kViewCount) return;
    if (views.empty()) views.reserve(4);
    // Finds the first slot not below i: with slots 2, 5 and 9, i = 6 stops at 9 and goes in before
    // it.
    auto at = std::lower_bound(views.begin(), views.end(), i,
                               [](const std::pair<int, ObjectView*>& entry, int slot) { return entry.first < slot; });
    if (at == views.end() || at->first != i) {
        views.insert(at, {i, view});
    } else {
        ObjectView* old = at->second;
        at->second = view;
        // Setting the same view again must not delete it, since it is attached below.
        if (old && old != view && old->IsOwned()) delete old;
    }
    view->Attach(this);
}
