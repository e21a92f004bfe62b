// ObjectGroup: a chain of nodes, each holding one member object.
//
// Contract:
// - The group is the first node of its chain; Add(member) gives the member
//   to the head when it has none, else appends a node carrying it. Null
//   members are ignored. The group owns its chain and its members.
// - After every Add the group box is the union of the members' boxes, the
//   centre its middle, the radius the largest (member centre distance +
//   member radius), and size the box extent. Add widens the box by the new
//   member alone and leaves the radius to the first query after it, so a
//   reader adding thousands of meshes stays linear; the radius is the one
//   the members have at that query.
// - Transforms and colours go to every member; a group keeps its own colour.
//   Rotate turns every member about its own origin, then the group's axes.
//   RefreshView draws view 0 of every member.
#pragma once

#include "scene/SceneObject.h"

class ObjectGroup : public SceneObject {
public:
    ObjectGroup() = default;
    ~ObjectGroup() override;

    void Add(SceneObject* newMember);
    SceneObject* Member() const { return member; }
    ObjectGroup* Next() const { return next; }
    // Number of members in the chain.
    int MemberCount() const;

    void ScaleUniform(float f) override;
    void Rotate(const Quaternion& q, const Vector3& offset = Vector3()) override;
    void SetColour(uint32_t argb) override;
    void Translate(const Vector3& d) override;
    void MoveLocal(const Vector3& d) override;
    void RefreshView(int i) override;
    // The hit nearest to a among all members.
    bool IntersectSegment(const Vector3& a, const Vector3& b, Vector3& outPoint, Vector3& outNormal,
                          float& outDistance) const override;
    void BoundingSphere(Vector3& outCentre, float& outRadius) const override;
    void BoundingBox(Vector3& outMin, Vector3& outMax) const override;

    const Vector3& Centre() const { return centre; }
    float Radius() const;

    // Box, centre and radius from the members.
    void UpdateBounds();

private:
    template <typename F>
    void ForEachMember(F f) const {
        for (const ObjectGroup* node = this; node; node = node->next)
            if (node->member) f(node->member);
    }

    ObjectGroup* next = nullptr;
    ObjectGroup* last = nullptr;  // end of the chain, kept by the head
    SceneObject* member = nullptr;
    Vector3 boundsMin;
    Vector3 boundsMax;
    Vector3 centre;
    // The radius after an Add, made when it is first asked for.
    mutable float radius = 0.0f;
    mutable bool radiusStale = false;
    void UpdateRadius() const;
};
