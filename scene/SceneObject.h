// SceneObject: the base of every object in a scene (meshes, groups, the
// overlay's sprites).
//
// Contract:
// - A new object has tag 0, colour 0xFFFFFFFF, size (0,0,0), no name and 100
//   empty view slots.
// - Views (scene/ObjectView.h): SetView(i, view) attaches the view (calls
//   its Attach with this object) and destroys the view it replaces when that
//   one is owned; null views and slots outside 0-99 are ignored. The
//   destructor destroys every owned view; views that are not owned are left
//   to their owners.
//   RefreshView(i) draws view i when present. Only the slots in use take
//   memory: most objects have a few views or none.
// - The collision queries answer "no contact" here (ClipAgainst: count 0 and
//   true; SweepSphere: kNoHitDistance; ContainsPoint and IntersectSegment:
//   false); meshes and groups override them.
// - Translate records the previous position; MoveLocal moves the previous
//   position along with the position.
// - Rotate(q) turns the axes about the object's own origin and
//   re-orthogonalises them; a non-zero offset (in the object's local frame)
//   turns the object about the point position + offset instead.
//   RotateAbout(q, pivot) turns position and axes about a world point.
#pragma once

#include "scene/ObjectView.h"
#include "scene/Quaternion.h"
#include "scene/RigidBody.h"
#include "scene/Vector3.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class SceneObject : public RigidBody {
public:
    static constexpr int kViewCount = 100;

    SceneObject() = default;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject() override;

    // Moves every local vertex by d along its vertex normal (meshes).
    virtual void Inflate(float d);
    // Writes the triangles of this object lying inside the convex `other` to
    // outVertices (3 per triangle, capacity counts vertices); false when they
    // do not fit.
    virtual bool ClipAgainst(const SceneObject* other, Vector3* outVertices, int capacity,
                             int& outCount) const;
    // Makes the current world geometry the local geometry (meshes).
    virtual void BakeTransform();
    // How far a sphere at start can move towards end before it touches the
    // object; kNoHitDistance when it is not collidable.
    virtual float SweepSphere(const Vector3& start, const Vector3& end, float radius,
                              Vector3& outSphereContact, Vector3& outPoint, Vector3& outNormal) const;
    virtual float SizeZ() const;
    virtual float SizeY() const;
    virtual float SizeX() const;
    virtual bool ContainsPoint(const Vector3& p) const;
    virtual void Scale(const Vector3& s);
    virtual void ScaleUniform(float f);
    virtual void RotateAbout(const Quaternion& q, const Vector3& pivot);
    virtual void Rotate(const Quaternion& q, const Vector3& offset = Vector3());
    virtual bool IntersectSegment(const Vector3& a, const Vector3& b, Vector3& outPoint,
                                  Vector3& outNormal, float& outDistance) const;
    virtual void SetColour(uint32_t argb);
    virtual void Translate(const Vector3& d);
    virtual void MoveLocal(const Vector3& d);
    virtual void RefreshView(int i);
    virtual void BoundingSphere(Vector3& outCentre, float& outRadius) const = 0;
    virtual void BoundingBox(Vector3& outMin, Vector3& outMax) const = 0;

    int Tag() const { return tag; }
    void SetTag(int value) { tag = value; }
    uint32_t Colour() const { return colour; }
    // Null when the object has no name.
    const char* Name() const { return hasName ? name.c_str() : nullptr; }
    // Copies the text; null clears the name.
    void SetName(const char* text);
    // Null for an empty slot or an index outside 0-99.
    ObjectView* View(int i) const;
    void SetView(int i, ObjectView* view);

    int tag = 0;
    uint32_t colour = 0xFFFFFFFF;
    Vector3 size;

protected:
    // For copies of whole objects: the transform, tag, colour, size and name
    // of other, with no views.
    struct CopyTag {};
    SceneObject(const SceneObject& other, CopyTag);

    // The re-orthogonalisation after every rotation: z = x × y, x = y × z,
    // all three normalised.
    void OrthonormaliseAxes();

private:
    std::string name;
    bool hasName = false;
    std::vector<std::pair<int, ObjectView*>> views;  // the slots in use, ascending
};
