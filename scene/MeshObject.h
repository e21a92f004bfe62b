// MeshObject: a triangle mesh with a position and an orientation, its normals,
// bounds and up to 30 texture-coordinate layers.
//
// Contract:
// - Construction copies the vertices and faces, centres the local geometry
//   on the centre of its bounding box and places the object there: the world
//   vertices equal the given vertices and position is the box centre. size is
//   the extent of that box. Face indices outside the vertex range are
//   replaced by 0.
// - Normals (when asked for at construction, by SetSmooth(true) and by
//   Scale): unit face normals; each vertex normal is the normalised sum of the
//   normals of every face with a corner within 0.00001 of the vertex, so
//   coinciding vertices share their normal. A mesh with two faces whose
//   normals meet at a dot product strictly between 0.8 and 0.99 is smooth.
//   A mesh made with faceNormalsOnly (and without computeNormals) gets the
//   same face normals, but zero vertex normals and no smoothness test: for
//   meshes that are only read to be copied, whose copies work out their own.
// - World data (vertices, face and vertex normals) and the world bounds
//   (box, centre, radius around the centre) follow every transform, except
//   that while updates are suspended the transforms change only the
//   position and axes (translations also move the bounds); ResumeUpdates
//   brings everything up to date. The world normals are worked out when
//   they are read (or before the local normals change), with the axes of
//   the last update: the same values, paid for only by meshes that are
//   drawn lit, cast shadows or are collided with.
// - Layers: slots 0-29 own their TextureLayer; Layer(i) is null for an empty
//   slot or an index outside 0-29. SetLayer and InsertLayer ignore null
//   layers and indices outside 0-29; InsertLayer destroys the layer in slot
//   29 and moves slots i..28 up by one.
// - SetMass uses the box inertia of the local bounds.
// - Collision queries (all on the world data):
//   SweepSphere(start, end, r) is how far a sphere of radius r at start can
//   move towards end before touching a face: |end − start|·1.00001 when
//   nothing is in reach, negative (−1.001 × the distance to back up) when
//   the sphere already cuts a face, kNoHitDistance when not collidable; the
//   out values describe the nearest contact.
//   IntersectSegment(a, b) finds the nearest face hit on the line from a
//   towards b, faces beyond b included once the segment passes the
//   bounding-box test; only faces that a lies in front of count.
//   ContainsPoint(p): p is behind every face (a closed convex mesh).
//   ClipAgainst(other, out, capacity, count): the parts of this mesh's
//   triangles inside the convex mesh other, as a triangle list (3 vertices
//   each; capacity counts vertices); false when they do not fit. An other
//   that is not a mesh gives no triangles.
#pragma once

#include "scene/SceneObject.h"
#include "scene/TextureLayer.h"

#include <array>
#include <memory>
#include <vector>

using Face = std::array<int, 3>;

class MeshObject : public SceneObject {
public:
    static constexpr int LayerCapacity = 30;

    // faceIndices holds 3 vertex indices per face.
    MeshObject(int vertexCount, int faceCount, const Vector3* vertices, const int* faceIndices,
               bool computeNormals, bool faceNormalsOnly = false);
    ~MeshObject() override;

    void SetMass(float m) override;
    void Inflate(float d) override;
    void BakeTransform() override;
    void Scale(const Vector3& s) override;
    void ScaleUniform(float f) override;
    void RotateAbout(const Quaternion& q, const Vector3& pivot) override;
    void Rotate(const Quaternion& q, const Vector3& offset = Vector3()) override;
    void Translate(const Vector3& d) override;
    void MoveLocal(const Vector3& d) override;
    void BoundingSphere(Vector3& outCentre, float& outRadius) const override;
    void BoundingBox(Vector3& outMin, Vector3& outMax) const override;

    // Collision queries on the world data (MeshObjectCollision.cpp).
    bool ClipAgainst(const SceneObject* other, Vector3* outVertices, int capacity, int& outCount) const override;
    float SweepSphere(const Vector3& start, const Vector3& end, float radius, Vector3& outSphereContact,
                      Vector3& outPoint, Vector3& outNormal) const override;
    bool ContainsPoint(const Vector3& p) const override;
    bool IntersectSegment(const Vector3& a, const Vector3& b, Vector3& outPoint, Vector3& outNormal,
                          float& outDistance) const override;

    int VertexCount() const { return vertexCount; }
    int FaceCount() const { return faceCount; }
    const Vector3* LocalVertices() const { return localVertices.data(); }
    // Replaces the local vertices by VertexCount() copied from vertices (normals
    // unchanged) and brings the world data and bounds up to date, as Inflate
    // does: undoes inflations exactly where inflating back would drift.
    void SetLocalVertices(const Vector3* vertices);
    const Vector3* WorldVertices() const { return worldVertices.data(); }
    const Face* Faces() const { return faces.data(); }
    const Vector3* LocalFaceNormals() const { return localFaceNormals.data(); }
    const Vector3* WorldFaceNormals() const {
        RefreshFaceNormals();
        return worldFaceNormals.data();
    }
    const Vector3* LocalVertexNormals() const { return localVertexNormals.data(); }
    const Vector3* WorldVertexNormals() const {
        RefreshVertexNormals();
        return worldVertexNormals.data();
    }
    const Vector3& Centre() const { return centre; }
    const Vector3& BoundsMin() const { return boundsMin; }
    const Vector3& BoundsMax() const { return boundsMax; }
    const Vector3& LocalBoundsMin() const { return localBoundsMin; }
    const Vector3& LocalBoundsMax() const { return localBoundsMax; }
    float Radius() const { return radius; }

    TextureLayer* Layer(int i) const { return layers && i >= 0 && i < LayerCapacity ? layers[i].get() : nullptr; }
    // The mesh takes ownership of the layer.
    void SetLayer(int i, TextureLayer* layer);
    void InsertLayer(int i, TextureLayer* layer);

    void SetSmooth(bool on);
    bool IsSmooth() const { return smooth; }
    void SuspendUpdates() { updatesSuspended = true; }
    void ResumeUpdates();
    bool UpdatesSuspended() const { return updatesSuspended; }

    // World vertices from the local ones and the transform; the world normals
    // follow when next read.
    void UpdateWorld();
    // World box, centre and radius from the world vertices.
    void UpdateBounds();
    // Stands this mesh exactly where other stands (position, axes, size,
    // world box, centre and radius; world data following), for a copy of the
    // same local geometry that is used again instead of made anew.
    void PlaceLike(const MeshObject& other);
    // Gives this mesh other's local geometry (vertices, normals, local box),
    // colour and smoothing, then stands it like other (PlaceLike): for a
    // copy of other that was scaled, turned and moved and is used again as a
    // fresh copy. False (and nothing changed) when the two differ in vertex
    // or face count.
    bool RestoreLike(const MeshObject& other);

protected:
    // A copy of other as it stands: geometry, normals, bounds, transform,
    // flags and texture layers (views are not copied).
    MeshObject(const MeshObject& other, CopyTag);

    void ComputeNormals();
    // The local face normals alone, as ComputeNormals makes them.
    void ComputeFaceNormals();
    // Brings the world normals to the axes of the last UpdateWorld; runs
    // before the local normals change. The vertex and the face normals are
    // brought there apart, each when first read: a smooth mesh drawn lit
    // reads only its vertex normals.
    void RefreshNormals() const;
    void RefreshVertexNormals() const;
    void RefreshFaceNormals() const;
    // True when two faces meet at a shallow angle (0.8 < dot < 0.99).
    bool HasShallowFaces() const;
    void UpdateLocalBounds();

    friend MeshObject* MakeGridPlane(const Vector3& centre, int nx, int ny, int nz, float size,
                                     int cells, const char* textureName, float textureRepeat);

    int vertexCount = 0;
    int faceCount = 0;
    std::vector<Vector3> localVertices;
    std::vector<Vector3> worldVertices;
    std::vector<Face> faces;
    std::vector<Vector3> localFaceNormals;
    mutable std::vector<Vector3> worldFaceNormals;
    std::vector<Vector3> localVertexNormals;
    mutable std::vector<Vector3> worldVertexNormals;
    // The axes of the last UpdateWorld, which stale normals are turned by.
    mutable bool vertexNormalsStale = false;
    mutable bool faceNormalsStale = false;
    Vector3 normalAxisX, normalAxisY, normalAxisZ;
    Vector3 centre;
    Vector3 boundsMin;
    Vector3 boundsMax;
    Vector3 localBoundsMin;
    Vector3 localBoundsMax;
    float radius = 0.0f;
    bool smooth = false;
    bool updatesSuspended = false;
    // LayerCapacity slots, made with the first layer: most meshes of a big
    // scene have none.
    std::unique_ptr<std::unique_ptr<TextureLayer>[]> layers;

private:
    void MakeLayerSlots();
};

// A flat square of side `size` made of cells × cells quads around centre.
// The integer normal picks the plane, tested in this order, the last match
// deciding: nz = 0 the x-y plane (normal +z), ny = 0 the x-z plane (normal
// −y), nx = 0 the z-y plane (normal −x). Every match may also mirror the
// layout (and the winding, when only one direction is mirrored): nz = 0 flips
// u for nx < 0 and v for ny < 0; ny = 0 flips u for nx < 0, v for nz < 0;
// nx = 0 flips u for nz < 0, v for ny < 0. So (1, 1, 0) is the x-y plane
// without flips. The world normals are all the plane normal; the local
// normals stay zero. With a texture name, layer 0 gets that name and
// coordinates running 0..textureRepeat across the square. cells below 1 count
// as 1.
MeshObject* MakeGridPlane(const Vector3& centre, int nx, int ny, int nz, float size, int cells,
                          const char* textureName, float textureRepeat);
