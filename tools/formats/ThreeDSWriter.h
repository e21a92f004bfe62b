// ThreeDSWriter: builds a 3D Studio (.3ds) file in memory and saves it.
//
// Contract:
// - Coordinates are the file's own, Z up. The game swaps the second and third
//   coordinate on load; `FromEngine` does the same swap for data built in the
//   game's Y-up space. Winding: the game draws a face whose normal
//   (b - a) x (c - a), computed in its Y-up space, points at the viewer, so
//   build faces in that space with outward normals and convert the vertices.
// - Texture coordinates are given in picture space (v grows downwards, 0..1);
//   the file stores (u, -v), which the game turns back into (u, v).
// - Chunk tree written (every chunk length covers exactly its data and
//   sub-chunks): 0x4D4D { 0x0002 version, 0x3D3D { 0x3D3E, materials 0xAFFF
//   { 0xA000 name, 0xA010/0xA020/0xA030 colours, 0xA200 and 0xA220 maps each
//   with 0xA300 file name }, 0x0100, objects 0x4000 { mesh 0x4100 { 0x4110,
//   0x4140, 0x4160, 0x4120 { 0x4130, 0x4150 } } | light 0x4600 { 0x0010 } |
//   camera 0x4700 } }, keyframer 0xB000 { 0xB00A, 0xB008, nodes 0xB002 {
//   0xB030, 0xB010, 0xB013, 0xB020, 0xB021, 0xB022 } } }.
//   Materials come before objects, meshes before lights and cameras, so the
//   game never mistakes a material colour for a light colour.
// - The version chunk is the first 10 bytes after the main header (the game
//   skips those 16 bytes unread). Texture coordinates precede the face list.
// - Each mesh takes exactly one material (the game gives a whole mesh the
//   last material named in its face list); a mesh without a material name
//   gets no 0x4130 chunk.
// - Key frames: position and scale keys are absolute; a rotation key is an
//   angle (radians) and an axis relative to the previous key, written as
//   given (the first key's value is ignored by the game). A track with one
//   key is written but the game ignores it (a static node).
// - Limits of the format: at most 65535 vertices and faces per mesh, and
//   texture coordinates either absent or one per vertex. Encode returns an
//   empty buffer and Save false when a mesh breaks them (or a face indexes
//   past its vertices); nothing is written then.
// - The same scene always encodes to the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ThreeDSWriter {
public:
    struct Vec3 {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    struct Uv {
        float u = 0.0f, v = 0.0f;
    };
    struct Face {
        uint16_t a = 0, b = 0, c = 0;
        uint32_t smoothing = 1;  // smoothing-group bits; 0 for a hard face
    };
    struct Colour {
        uint8_t r = 255, g = 255, b = 255;
    };
    struct Material {
        std::string name;
        Colour ambient{64, 64, 64};
        Colour diffuse;
        Colour specular{40, 40, 40};
        std::string textureFile;  // bare file name; the game prefixes the model's folder
    };
    struct Mesh {
        std::string name;
        std::vector<Vec3> vertices;
        std::vector<Uv> uvs;  // empty, or one per vertex
        std::vector<Face> faces;
        std::string material;  // empty: no material chunk
    };
    struct Light {
        std::string name;  // the game reads the range from it, see LightName
        Vec3 position;
        float r = 1.0f, g = 1.0f, b = 1.0f;
    };
    struct Camera {
        std::string name = "Camera01";
        Vec3 position;
        Vec3 target;
        float bank = 0.0f;  // degrees
        float lens = 35.0f;  // millimetres
    };
    struct PositionKey {
        int frame = 0;
        Vec3 value;
    };
    struct RotationKey {
        int frame = 0;
        float angle = 0.0f;  // radians, relative to the previous key
        Vec3 axis{0.0f, 0.0f, 1.0f};
    };
    struct ScaleKey {
        int frame = 0;
        Vec3 value{1.0f, 1.0f, 1.0f};
    };
    // One keyframer node; `name` names the mesh it moves.
    struct Node {
        std::string name;
        Vec3 pivot;
        std::vector<PositionKey> position;
        std::vector<RotationKey> rotation;
        std::vector<ScaleKey> scale;
    };
    // A unit quaternion, w first, in the game's Y-up space.
    struct Rotation {
        float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    };

    void AddMaterial(const Material& material) { materials.push_back(material); }
    void AddMesh(const Mesh& mesh) { meshes.push_back(mesh); }
    void AddLight(const Light& light) { lights.push_back(light); }
    void SetCamera(const Camera& c) { camera = c; hasCamera = true; }
    void AddNode(const Node& node) { nodes.push_back(node); }
    // Last frame of the animation (the keyframer header); 0 derives it from the keys.
    void SetFrameCount(int frames) { frameCount = frames; }

    const std::vector<Mesh>& Meshes() const { return meshes; }
    const std::vector<Node>& Nodes() const { return nodes; }

    std::vector<uint8_t> Encode() const;
    bool Save(const std::string& path) const;

    // Y-up game space <-> Z-up file space (the same swap both ways).
    static Vec3 FromEngine(float x, float y, float z) { return Vec3{x, z, y}; }
    // A light name from which the game reads `range` (1 to 9999): the digit
    // count, "L_", the digits, then `suffix` (which must not start with a digit).
    static std::string LightName(int range, const std::string& suffix = "");
    // Rotation keys that make the game show the mesh at orientations[i]
    // (relative to the mesh as stored, which must be orientations[0]) at
    // frames[i]. Between keys the game turns at a steady rate about the
    // relative key's axis.
    static std::vector<RotationKey> RotationKeysFor(const std::vector<int>& frames,
                                                    const std::vector<Rotation>& orientations);

private:
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::vector<Light> lights;
    Camera camera;
    bool hasCamera = false;
    std::vector<Node> nodes;
    int frameCount = 0;
};
