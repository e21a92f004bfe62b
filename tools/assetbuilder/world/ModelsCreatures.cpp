// The walking, flying and hanging creatures: ant, enemy beetle, butterfly, spider.
#include <algorithm>
#include <cmath>

#include "tools/assetbuilder/world/ModelCatalog.h"

using namespace kit;

namespace {

const V3 kUp{0, 1, 0};
const V3 kAlongX{1, 0, 0};
const V3 kAcrossZ{0, 0, 1};

// Cubic step from 0 at e0 to 1 at e1, flat at both ends; e0 and e1 must differ.
float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Shrinks a rectangle by a few texels of the 256-texel texture. Pictures are painted over the full
// rectangle but meshes map into the inset one, so texture filtering at a border does not pick up
// the neighbouring picture. Two texels are 2 / 256 = 0.0078.
Rect Inset(Rect r, float texels = 2.0f) {
    float d = texels / 256.0f;
    return Rect{r.u0 + d, r.v0 + d, r.u1 - d, r.v1 - d};
}

// Shiny shell: lit from above, darker underneath, fine mottling.
Rgb Chitin(float s, float t, Rgb top, Rgb mid, Rgb bottom, int seed) {
    // t = 0 is the top pole of an ellipsoid, so `top` colours the upper side and `bottom` the
    // belly, with `mid` at the widest ring.
    Rgb c = t < 0.5f ? Mix(top, mid, t * 2) : Mix(mid, bottom, (t - 0.5f) * 2);
    // s * 16 with a period of 16 cells makes the noise meet itself at s = 0 and s = 1, so the seam
    // of the ellipsoid does not show. The two 16s have to change together.
    float n = Fbm(s * 16, t * 8, seed, 3, 16);
    c = Scale(c, 0.82f + 0.36f * n);
    // A soft highlight band around the body at t = 0.22, a little above the middle of the upper
    // half.
    float gloss = std::exp(-std::pow((t - 0.22f) / 0.07f, 2.0f));
    return Mix(c, Rgb{0.85f, 0.75f, 0.65f}, gloss * 0.35f);
}

// t runs along one limb section, as Capsule maps it. Both ends are lightened, so the joints stand
// out wherever two sections meet.
Rgb LegColour(float s, float t, Rgb base, int seed) {
    float joint = std::max(std::exp(-std::pow(t / 0.08f, 2.0f)), std::exp(-std::pow((1 - t) / 0.08f, 2.0f)));
    // Many cells around the limb and few along it stretch the noise into fine lengthwise streaks.
    // The period of 48 closes them at the seam.
    float hair = Noise(s * 48, t * 6, seed, 48);
    Rgb c = Scale(base, 0.85f + 0.3f * hair);
    return Mix(c, Scale(base, 1.7f), joint * 0.6f);
}

// On an ellipsoid s = 0 faces forward (+X), and s = 0.08 and 0.92 lie just to either side of it.
// With two glints the same picture serves the left and the right eye.
Rgb EyeColour(float s, float t) {
    Rgb c{0.05f, 0.04f, 0.05f};
    float glint = std::exp(-(std::pow((s - 0.08f) / 0.06f, 2.0f) + std::pow((t - 0.3f) / 0.08f, 2.0f)));
    float glint2 = std::exp(-(std::pow((s - 0.92f) / 0.05f, 2.0f) + std::pow((t - 0.35f) / 0.06f, 2.0f)));
    return Mix(c, Rgb{0.95f, 0.95f, 0.9f}, std::max(glint, glint2));
}

// Six-legged gait: legs of one tripod swing forward (lifted) while the other
// tripod pushes back on the ground.
Motion LegMotion(V3 hip, float phase, int frames, float swing, float lift) {
    Motion m;
    m.pivot = hip;
    // Mirrors the motion for the legs on -Z, so the hip must not lie on the centre line.
    float side = hip.z > 0 ? 1.0f : -1.0f;
    // Makes frames + 1 poses; the remainder sends the last one back to the first, so the loop
    // closes without a jump. Bob and Sway use the same scheme, which keeps their lists equally
    // long.
    for (int f = 0; f <= frames; ++f) {
        float phi = 2 * kPi * float(f % frames) / float(frames) + phase;
        float yaw = swing * std::sin(phi) * side;
        // The yaw moves forward exactly while cos(phi) is positive, so the leg is lifted during
        // the forward swing and stays down for the whole way back.
        float raise = lift * std::max(0.0f, std::cos(phi));
        // The lift acts first, about the X axis, and the yaw then turns the lifted leg about the
        // vertical.
        m.turn.push_back(AngleAxis(yaw, kUp) * AngleAxis(-raise * side, kAlongX));
    }
    return m;
}

// Two rises per walk cycle, one for each tripod's step. Frame 0 is at the top of a rise, so the
// first shift is not zero; Animate bakes it into the mesh.
std::vector<V3> Bob(int frames, float amount) {
    std::vector<V3> s;
    for (int f = 0; f <= frames; ++f) s.push_back(V3{0, amount * std::cos(4 * kPi * float(f % frames) / frames), 0});
    return s;
}

// `cycles` is a whole number, so the last pose equals the first whatever the phase.
std::vector<Quat> Sway(int frames, V3 axis, float amount, float phase, int cycles = 1) {
    std::vector<Quat> q;
    for (int f = 0; f <= frames; ++f)
        q.push_back(AngleAxis(amount * std::sin(2 * kPi * cycles * float(f % frames) / frames + phase), axis));
    return q;
}

// `frames` is the number of the last frame, so 19 stands for 20 poses, 0 to 19. The default
// rectangles tile the texture completely: the upper half for the body, a quarter-height row for
// head, eye and accent, and the lowest quarter for the legs.
struct Insect {
    const char* file;
    int frames;
    // Layout of the texture.
    Rect bodyUv{0, 0, 1, 0.5f}, headUv{0, 0.5f, 0.5f, 0.75f}, eyeUv{0.5f, 0.5f, 0.75f, 0.75f},
        accentUv{0.75f, 0.5f, 1, 0.75f}, legUv{0, 0.75f, 1, 1};
};

// Hip, knee and foot are given for the +Z side and mirrored for the other. The z of `hips` is
// ignored, as hipZ sets it for all legs.
void AddLegs(ModelAsset& asset, const Insect& insect, const V3 hips[3], const V3 knees[3], const V3 feet[3],
             float thick, float swing, float lift, float hipZ) {
    int n = 1;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 3; ++i) {
            float z = side == 0 ? 1.0f : -1.0f;
            V3 hip{hips[i].x, hips[i].y, hipZ * z};
            V3 knee{knees[i].x, knees[i].y, knees[i].z * z};
            V3 foot{feet[i].x, feet[i].y, feet[i].z * z};
            PartBuilder leg;
            // Both sections have the same radius at the knee, and their rounded ends overlap
            // there, so the joint stays closed.
            leg.Capsule(hip, knee, thick, thick * 0.85f, 7, Inset(insect.legUv));
            leg.Capsule(knee, foot, thick * 0.85f, thick * 0.45f, 7, Inset(insect.legUv));
            // Tripods: front and back of one side with the middle of the other.
            float phase = ((i == 1) != (side == 1)) ? kPi : 0.0f;
            // With this phase legs 1, 3 and 5 move together and legs 2, 4 and 6 half a cycle
            // later.
            Motion m = LegMotion(hip, phase, insect.frames, swing, lift);
            // Animate poses `leg` in place, so it has to come before AddPart copies the mesh.
            ThreeDSWriter::Node node = Animate("leg" + std::to_string(n), leg, m);
            asset.AddPart("leg" + std::to_string(n), leg, node);
            ++n;
        }
}

ModelAsset MakeAnt() {
    Insect insect{"ant1.3ds", 19};
    ModelAsset a("ant1");
    const int frames = insect.frames;
    const Rgb top{0.66f, 0.32f, 0.16f}, mid{0.46f, 0.19f, 0.08f}, low{0.2f, 0.08f, 0.04f};
    Paint(a.texture, insect.bodyUv, [&](float s, float t) { return Chitin(s, t, top, mid, low, 11); });
    Paint(a.texture, insect.headUv, [&](float s, float t) {
        return Chitin(s, t, Rgb{0.7f, 0.36f, 0.18f}, Rgb{0.5f, 0.22f, 0.1f}, low, 12);
    });
    Paint(a.texture, insect.eyeUv, EyeColour);
    Paint(a.texture, insect.accentUv, [](float s, float t) {
        return Mix(Rgb{0.42f, 0.2f, 0.1f}, Rgb{0.2f, 0.09f, 0.05f}, t + 0.2f * Noise(s * 20, t * 20, 13));
    });
    Paint(a.texture, insect.legUv, [](float s, float t) { return LegColour(s, t, Rgb{0.36f, 0.16f, 0.08f}, 14); });

    // Body: abdomen, waist and thorax in one mesh (the ant's shadow caster).
    PartBuilder body;
    Rect bodyUv = Inset(insect.bodyUv);
    // The tilt about Z lifts the front end of the abdomen and lowers its rear; the thorax below is
    // tilted the same way, rising towards the head.
    body.Ellipsoid(V3{-1.95f, 1.5f, 0}, V3{1.4f, 1.0f, 1.02f}, 10, 14, bodyUv, AngleAxis(0.22f, kAcrossZ));
    body.Ellipsoid(V3{-0.45f, 1.22f, 0}, V3{0.34f, 0.28f, 0.28f}, 6, 8, bodyUv);
    body.Ellipsoid(V3{0.38f, 1.36f, 0}, V3{0.78f, 0.48f, 0.46f}, 8, 12, bodyUv, AngleAxis(0.28f, kAcrossZ));
    Motion bob;
    bob.pivot = V3{0, 1.3f, 0};
    // Two cycles per loop, matching the two rises of Bob.
    bob.turn = Sway(frames, kAcrossZ, 0.03f, 0.0f, 2);
    bob.shift = Bob(frames, 0.06f);
    ThreeDSWriter::Node bodyNode = Animate("body", body, bob);
    a.AddPart("body", body, bodyNode);

    // Head with eyes and mandibles, nodding a little.
    PartBuilder head;
    head.Ellipsoid(V3{1.6f, 1.68f, 0}, V3{0.64f, 0.56f, 0.6f}, 9, 12, Inset(insect.headUv));
    for (float z : {0.4f, -0.4f}) {
        head.Ellipsoid(V3{1.9f, 1.86f, z}, V3{0.2f, 0.22f, 0.16f}, 6, 8, Inset(insect.eyeUv));
        // The mandibles start 0.22 from the centre line and close in to 0.04 at the tips. They
        // belong to the head mesh, as the eyes do, so they follow its nod.
        head.Capsule(V3{2.1f, 1.4f, z * 0.55f}, V3{2.55f, 1.25f, z * 0.1f}, 0.1f, 0.05f, 6, Inset(insect.accentUv));
    }
    Motion nod;
    nod.pivot = V3{1.05f, 1.5f, 0};
    nod.turn = Sway(frames, kAcrossZ, 0.06f, 0.5f, 2);
    // The same bob as the body, otherwise the head would slide up and down against the thorax. The
    // antennae use it for the same reason.
    nod.shift = Bob(frames, 0.06f);
    ThreeDSWriter::Node headNode = Animate("head", head, nod);
    a.AddPart("head", head, headNode);

    // Six legs: hips under the thorax, knees high, feet on the ground.
    const V3 hips[3] = {{0.75f, 1.12f, 0}, {0.38f, 1.08f, 0}, {0.0f, 1.1f, 0}};
    const V3 knees[3] = {{1.35f, 1.9f, 1.3f}, {0.4f, 1.95f, 1.45f}, {-0.65f, 1.9f, 1.35f}};
    const V3 feet[3] = {{2.2f, 0.06f, 2.0f}, {0.45f, 0.06f, 2.35f}, {-1.5f, 0.06f, 2.1f}};
    AddLegs(a, insect, hips, knees, feet, 0.15f, 0.55f, 0.3f, 0.28f);

    // Antennae: elbowed, with a club at the tip; they wave out of step.
    for (int i = 0; i < 2; ++i) {
        float z = i == 0 ? 1.0f : -1.0f;
        PartBuilder ant;
        V3 base{1.85f, 2.1f, 0.22f * z}, elbow{2.05f, 2.95f, 0.5f * z}, tip{2.75f, 3.2f, 0.85f * z};
        ant.Capsule(base, elbow, 0.07f, 0.06f, 6, Inset(insect.legUv));
        ant.Capsule(elbow, tip, 0.06f, 0.05f, 6, Inset(insect.legUv));
        ant.Ellipsoid(tip, V3{0.12f, 0.12f, 0.12f}, 5, 6, Inset(insect.legUv));
        Motion wave;
        wave.pivot = base;
        // The two feelers use different phases for both axes, so they do not mirror each other.
        std::vector<Quat> a1 = Sway(frames, kAcrossZ, 0.16f, i * 1.7f);
        std::vector<Quat> a2 = Sway(frames, kAlongX, 0.12f * z, 0.9f + i);
        // Sideways sway first, then the fore-and-aft sway on top, both about the base of the
        // feeler.
        for (size_t f = 0; f < a1.size(); ++f) wave.turn.push_back(a1[f] * a2[f]);
        wave.shift = Bob(frames, 0.06f);
        ThreeDSWriter::Node node = Animate(i == 0 ? "antenna1" : "antenna2", ant, wave);
        a.AddPart(i == 0 ? "antenna1" : "antenna2", ant, node);
    }

    PartBuilder box;
    // Spans x -3.35 to 2.35, y 0.35 to 2.35 and z -1.05 to 1.05. That covers the trunk and head,
    // while feet and antennae reach outside and do not count for collisions.
    box.Box(V3{-0.5f, 1.35f, 0}, V3{2.85f, 1.0f, 1.05f});
    a.AddCollision(box);
    // This is the number of the last key, the one that repeats frame 0.
    a.writer.SetFrameCount(frames);
    return a;
}

ModelAsset MakeEnemy() {
    Insect insect{"en1.3ds", 19};
    ModelAsset a("en1");
    const int frames = insect.frames;
    // Plum shell with amber spots and a dark seam down the back.
    Paint(a.texture, insect.bodyUv, [](float s, float t) {
        Rgb c = Chitin(s, t, Rgb{0.5f, 0.22f, 0.42f}, Rgb{0.3f, 0.1f, 0.28f}, Rgb{0.1f, 0.04f, 0.1f}, 21);
        float spot = 0;
        const float spots[][2] = {{0.12f, 0.28f}, {0.38f, 0.3f}, {0.62f, 0.3f}, {0.88f, 0.28f},
                                  {0.25f, 0.42f}, {0.75f, 0.42f}, {0.02f, 0.42f}, {0.5f, 0.2f}};
        for (const auto& p : spots) {
            // Distance around the body: the shorter way is taken, so a spot at s = 0.02 continues
            // at s = 0.98 (1 - 0.96 = 0.04). The factor 2 makes up for the body picture being
            // twice as wide as it is high, which keeps the spots round in the picture.
            float ds = std::min(std::abs(s - p[0]), 1 - std::abs(s - p[0])) * 2.0f;
            float d = std::hypot(ds, t - p[1]);
            // Full colour within 0.055 of the centre, fading to nothing at 0.07; max joins
            // overlapping spots without adding them up.
            spot = std::max(spot, std::clamp((0.07f - d) / 0.015f, 0.0f, 1.0f));
        }
        c = Mix(c, Rgb{0.85f, 0.52f, 0.12f}, spot * 0.9f);
        // s = 0.5 faces backwards, and the limit on t ends the seam at the widest ring, so the
        // belly stays plain.
        float seam = std::exp(-std::pow((s - 0.5f) / 0.008f, 2.0f)) * (t < 0.5f ? 1.0f : 0.0f);
        return Mix(c, Rgb{0.05f, 0.02f, 0.05f}, seam);
    });
    Paint(a.texture, insect.headUv, [](float s, float t) {
        return Chitin(s, t, Rgb{0.4f, 0.2f, 0.36f}, Rgb{0.24f, 0.09f, 0.22f}, Rgb{0.08f, 0.03f, 0.08f}, 22);
    });
    Paint(a.texture, insect.eyeUv, [](float s, float t) {
        Rgb c = Mix(Rgb{0.95f, 0.75f, 0.2f}, Rgb{0.6f, 0.25f, 0.05f}, t);
        return Mix(c, Rgb{1, 1, 0.9f}, std::exp(-(std::pow((s - 0.08f) / 0.07f, 2.0f) + std::pow((t - 0.3f) / 0.1f, 2.0f))));
    });
    Paint(a.texture, insect.accentUv, [](float s, float t) {
        return Mix(Rgb{0.55f, 0.38f, 0.2f}, Rgb{0.25f, 0.14f, 0.08f}, t + 0.15f * Noise(s * 16, t * 16, 23));
    });
    Paint(a.texture, insect.legUv, [](float s, float t) { return LegColour(s, t, Rgb{0.2f, 0.08f, 0.2f}, 24); });

    PartBuilder body;
    Rect bodyUv = Inset(insect.bodyUv);
    body.Ellipsoid(V3{-0.7f, 1.75f, 0}, V3{2.2f, 1.3f, 1.65f}, 11, 16, bodyUv);
    body.Ellipsoid(V3{1.25f, 1.62f, 0}, V3{0.78f, 0.85f, 1.2f}, 8, 14, bodyUv);
    Motion bob;
    bob.pivot = V3{0, 1.6f, 0};
    // Rolls about the length axis once per loop while the body rises twice, which gives a waddle
    // rather than the pitching of the ant.
    bob.turn = Sway(frames, kAlongX, 0.04f, 0.0f, 1);
    bob.shift = Bob(frames, 0.05f);
    ThreeDSWriter::Node bodyNode = Animate("body", body, bob);
    a.AddPart("body", body, bodyNode);

    PartBuilder head;
    head.Ellipsoid(V3{2.25f, 1.45f, 0}, V3{0.58f, 0.52f, 0.72f}, 8, 12, Inset(insect.headUv));
    // A curved horn.
    head.Capsule(V3{2.55f, 1.7f, 0}, V3{3.15f, 2.25f, 0}, 0.24f, 0.15f, 8, Inset(insect.accentUv));
    // Starts where the first section ends, with the same radius of 0.15, so the bend has no step.
    head.Capsule(V3{3.15f, 2.25f, 0}, V3{3.25f, 3.0f, 0}, 0.15f, 0.05f, 8, Inset(insect.accentUv));
    for (float z : {0.48f, -0.48f}) {
        head.Ellipsoid(V3{2.55f, 1.62f, z}, V3{0.17f, 0.17f, 0.14f}, 6, 8, Inset(insect.eyeUv));
        head.Capsule(V3{2.6f, 1.2f, z * 0.7f}, V3{3.0f, 1.1f, z * 0.25f}, 0.1f, 0.05f, 6, Inset(insect.accentUv));
        // Short clubbed antennae.
        head.Capsule(V3{2.5f, 1.85f, z * 0.6f}, V3{2.9f, 2.35f, z * 1.2f}, 0.05f, 0.05f, 5, Inset(insect.legUv));
        head.Ellipsoid(V3{2.95f, 2.4f, z * 1.25f}, V3{0.15f, 0.12f, 0.12f}, 5, 6, Inset(insect.legUv));
    }
    Motion nod;
    nod.pivot = V3{1.8f, 1.5f, 0};
    // The head turns left and right about the vertical instead of nodding.
    nod.turn = Sway(frames, kUp, 0.07f, 0.3f, 1);
    nod.shift = Bob(frames, 0.05f);
    ThreeDSWriter::Node headNode = Animate("head", head, nod);
    a.AddPart("head", head, headNode);

    const V3 hips[3] = {{1.2f, 1.05f, 0}, {0.2f, 1.0f, 0}, {-0.9f, 1.05f, 0}};
    const V3 knees[3] = {{1.9f, 1.55f, 1.95f}, {0.25f, 1.55f, 2.1f}, {-1.7f, 1.55f, 1.95f}};
    const V3 feet[3] = {{2.6f, 0.08f, 2.5f}, {0.3f, 0.08f, 2.75f}, {-2.5f, 0.08f, 2.5f}};
    // The hips stand wider apart than the ant's (0.7 against 0.28) and the legs swing less, in
    // keeping with the broader shell.
    AddLegs(a, insect, hips, knees, feet, 0.2f, 0.42f, 0.25f, 0.7f);

    PartBuilder box;
    // Spans x -2.8 to 3.0, y 0.3 to 3.0 and z -1.7 to 1.7; the feet lie outside it.
    box.Box(V3{0.1f, 1.65f, 0}, V3{2.9f, 1.35f, 1.7f});
    a.AddCollision(box);
    a.writer.SetFrameCount(frames);
    return a;
}

// Wing shape: radius around the wing's centre (forward, outward) by angle.
const V3 kWingCentre{0.15f, 1.65f, 0};

// A base radius plus three bell-shaped lobes, with angle 0 pointing forward and a quarter turn
// pointing outwards. The lobe at 0.95 is the fore wing, about 1.35 * (0.85 + 1.45) = 3.1 long, and
// the one at 2.55 the hind wing. The lobe at 4.7 points inwards: its radius of about 1.55 from the
// centre at 1.65 brings the wing root to y = 0.1, beside the body.
float WingRadius(float a) {
    auto lobe = [](float a, float at, float w) {
        // remainder gives the shorter way round the circle, so a lobe does not break off where the
        // angle wraps.
        float d = std::remainder(a - at, 2 * kPi);
        return std::exp(-(d / w) * (d / w));
    };
    return 1.35f * (0.85f + 1.45f * lobe(a, 0.95f, 0.55f) + 0.95f * lobe(a, 2.55f, 0.6f) + 0.3f * lobe(a, 4.7f, 0.6f));
}

std::vector<V3> WingOutline() {
    std::vector<V3> o;
    // Slab expects the centre as the first point, then the loop without repeating its start.
    o.push_back(kWingCentre);
    const int n = 30;
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * float(i) / n;
        float r = WingRadius(a);
        o.push_back(V3{kWingCentre.x + r * std::cos(a), kWingCentre.y + r * std::sin(a), 0});
    }
    return o;
}

ModelAsset MakeButterfly() {
    ModelAsset a("butterfly1");
    const int frames = 30;
    Rect wingUv{0, 0, 1, 0.75f}, bodyUv{0, 0.75f, 0.5f, 1}, eyeUv{0.5f, 0.75f, 0.75f, 1};
    // Orange wings, dark veins radiating from the root, a black border with
    // pale dots and an eye spot on the hind wing.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // These are the bounds Slab uses for its texture coordinates; the centre lies inside the loop
    // and does not widen them. The painter can therefore work in wing coordinates and hit the
    // right spot on the mesh, apart from the small inset.
    for (const V3& p : WingOutline()) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    Paint(a.texture, wingUv, [&](float s, float t) {
        // Back to outline coordinates (the wing is mapped flat onto its box).
        float x = minX + s * (maxX - minX), y = minY + (1 - t) * (maxY - minY);
        // Angle and distance are measured from the wing root at (0, 0.1), so the veins spread from
        // where the wing meets the body.
        float ang = std::atan2(y - 0.1f, x);
        float dist = std::hypot(x, y - 0.1f);
        // 0 at the wing's centre and 1 on its outline, whatever the direction, so the border and
        // its dots follow the wing's shape.
        float edge = std::hypot(x - kWingCentre.x, y - kWingCentre.y) /
                     WingRadius(std::atan2(y - kWingCentre.y, x - kWingCentre.x));
        Rgb c = Mix(Rgb{0.98f, 0.62f, 0.12f}, Rgb{0.85f, 0.32f, 0.05f}, dist / 4.0f);
        // The high power leaves only thin lines where the cosine is near 1 or -1, about every 180
        // / 7 = 26 degrees. The next line fades them in from 0.3 to 1.3 away from the root, where
        // they would otherwise run together.
        float vein = std::pow(std::abs(std::cos(ang * 7.0f)), 40.0f);
        c = Mix(c, Rgb{0.18f, 0.08f, 0.03f}, vein * std::clamp(dist - 0.3f, 0.0f, 1.0f) * 0.8f);
        c = Mix(c, Rgb{0.1f, 0.05f, 0.04f}, Smooth(0.74f, 0.8f, edge));
        // Up to 18 dots around the wing, held by the second factor to a ring at 0.89, inside the
        // dark border that is complete at 0.8.
        float dots = std::pow(std::abs(std::cos(std::atan2(y - kWingCentre.y, x - kWingCentre.x) * 9.0f)), 12.0f) *
                     std::exp(-std::pow((edge - 0.89f) / 0.04f, 2.0f));
        c = Mix(c, Rgb{0.98f, 0.92f, 0.75f}, dots);
        // The spot's centre lies behind the root (negative x), on the hind wing. The dark disc is
        // painted first and the smaller yellow one over it.
        float eye = std::hypot(x + 1.2f, y - 1.9f);
        c = Mix(c, Rgb{0.12f, 0.06f, 0.12f}, std::clamp((0.42f - eye) / 0.05f, 0.0f, 1.0f));
        c = Mix(c, Rgb{0.95f, 0.85f, 0.3f}, std::clamp((0.22f - eye) / 0.05f, 0.0f, 1.0f));
        return Scale(c, 0.9f + 0.15f * Noise(s * 40, t * 40, 31));
    });
    Paint(a.texture, bodyUv, [](float s, float t) {
        Rgb c = Mix(Rgb{0.32f, 0.2f, 0.12f}, Rgb{0.12f, 0.07f, 0.05f}, t);
        float ring = 0.5f + 0.5f * std::cos(t * 40.0f);
        return Scale(c, 0.8f + 0.3f * ring * Noise(s * 30, t * 30, 32));
    });
    Paint(a.texture, eyeUv, EyeColour);

    // Wing beat: up fast, down, with the body bobbing against the wings.
    std::vector<float> lift;
    std::vector<V3> bob;
    for (int f = 0; f <= frames; ++f) {
        float ph = 2 * kPi * float(f % frames) / frames;
        // The wing angle swings between -0.6 and 1.1 radians. The bob has the opposite sign, so
        // the body is lowest when the wings are highest.
        lift.push_back(0.25f + 0.85f * std::sin(ph));
        bob.push_back(V3{0, -0.25f * std::sin(ph), 0});
    }
    PartBuilder body;
    body.Capsule(V3{-1.3f, 0, 0}, V3{0.95f, 0.05f, 0}, 0.2f, 0.24f, 8, Inset(bodyUv));
    body.Ellipsoid(V3{1.25f, 0.1f, 0}, V3{0.3f, 0.28f, 0.28f}, 6, 8, Inset(bodyUv));
    for (float z : {0.16f, -0.16f}) {
        body.Ellipsoid(V3{1.42f, 0.2f, z}, V3{0.11f, 0.11f, 0.1f}, 5, 6, Inset(eyeUv));
        body.Capsule(V3{1.4f, 0.35f, z * 0.8f}, V3{2.4f, 1.3f, z * 4.0f}, 0.035f, 0.03f, 5, Inset(bodyUv));
        body.Ellipsoid(V3{2.42f, 1.32f, z * 4.05f}, V3{0.09f, 0.09f, 0.09f}, 4, 6, Inset(bodyUv));
    }
    Motion bodyMotion;
    bodyMotion.pivot = V3{0, 0, 0};
    // The body does not turn, but Animate writes one key per entry of `turn`, so the list has to
    // be filled for the shifts to be used.
    bodyMotion.turn.assign(frames + 1, Quat{});
    bodyMotion.shift = bob;
    ThreeDSWriter::Node bodyNode = Animate("body", body, bodyMotion);
    a.AddPart("body", body, bodyNode);

    for (int i = 0; i < 2; ++i) {
        float z = i == 0 ? 1.0f : -1.0f;
        // The outline's x becomes forward and its y becomes outwards, towards +Z or -Z. One
        // outline and one picture thus serve both wings.
        std::vector<V3> outline = WingOutline();
        PartBuilder wing;
        // Left wing spreads to +Z, right wing mirrored to -Z.
        wing.Slab(outline, 0.07f, 1, Inset(wingUv), V3{0, 0.05f, 0.12f * z}, kAlongX, V3{0, 0, z},
                  [](V3 p) { return V3{p.x, p.y, p.z + 0.08f * p.y * p.y * 0.2f}; });
        Motion flap;
        // The hinge is the point where Slab placed the wing's origin, at the side of the body.
        flap.pivot = V3{0, 0.05f, 0.12f * z};
        // The sign follows the side, so a positive lift raises both wings at once.
        for (int f = 0; f <= frames; ++f) flap.turn.push_back(AngleAxis(-lift[f] * z, kAlongX));
        flap.shift = bob;
        std::string name = i == 0 ? "wingL" : "wingR";
        ThreeDSWriter::Node node = Animate(name, wing, flap);
        a.AddPart(name, wing, node);
    }
    a.writer.SetFrameCount(frames);
    return a;
}

ModelAsset MakeSpider() {
    ModelAsset a("spider");
    const int frames = 20;
    Rect bodyUv{0, 0, 1, 0.5f}, headUv{0, 0.5f, 0.5f, 0.75f}, eyeUv{0.5f, 0.5f, 0.75f, 0.75f},
        silkUv{0.75f, 0.5f, 1, 0.75f}, legUv{0, 0.75f, 1, 1};
    // Dark fuzzy abdomen with a golden chevron pattern on the back.
    Paint(a.texture, bodyUv, [](float s, float t) {
        Rgb c = Chitin(s, t, Rgb{0.3f, 0.2f, 0.14f}, Rgb{0.16f, 0.1f, 0.07f}, Rgb{0.06f, 0.04f, 0.03f}, 41);
        float fuzz = Noise(s * 90, t * 45, 42, 90);
        c = Scale(c, 0.8f + 0.4f * fuzz);
        // Distance from the line that faces backwards, growing equally to both sides, which makes
        // the pattern symmetric.
        float back = std::min(std::abs(s - 0.5f), 0.5f);  // 0 along the back (-X)
        // The stripe phase advances with t and with the distance from the back, so each stripe
        // climbs on both sides and forms a V. Stripes repeat every 1/6 of t.
        float chevron = std::abs(std::fmod(t * 6.0f + back * 5.0f, 1.0f) - 0.5f);
        // Limits the pattern to a strip near the back and clear of the poles.
        float mark = (t > 0.08f && t < 0.55f && back < 0.18f) ? std::clamp((0.14f - chevron) / 0.05f, 0.0f, 1.0f) : 0;
        return Mix(c, Rgb{0.92f, 0.68f, 0.18f}, mark * 0.85f);
    });
    Paint(a.texture, headUv, [](float s, float t) {
        return Chitin(s, t, Rgb{0.34f, 0.22f, 0.15f}, Rgb{0.2f, 0.12f, 0.08f}, Rgb{0.07f, 0.04f, 0.03f}, 43);
    });
    Paint(a.texture, eyeUv, EyeColour);
    Paint(a.texture, silkUv, [](float, float t) { return Mix(Rgb{0.85f, 0.85f, 0.8f}, Rgb{0.7f, 0.7f, 0.68f}, t); });
    Paint(a.texture, legUv, [](float s, float t) {
        Rgb c = LegColour(s, t, Rgb{0.2f, 0.13f, 0.09f}, 44);
        // Each leg section shows three bands, starting at t = 0, 1/3 and 2/3 and about 0.06 long,
        // because t starts afresh in every capsule.
        float band = std::fmod(t * 3.0f, 1.0f) < 0.18f ? 1.0f : 0.0f;
        return Mix(c, Rgb{0.75f, 0.55f, 0.2f}, band * 0.6f);
    });

    PartBuilder body;
    body.Ellipsoid(V3{-1.0f, 0.3f, 0}, V3{1.35f, 1.15f, 1.15f}, 10, 14, Inset(bodyUv), AngleAxis(-0.2f, kAcrossZ));
    a.AddStatic("body", body);

    PartBuilder head;
    head.Ellipsoid(V3{0.55f, 0.1f, 0}, V3{0.8f, 0.58f, 0.68f}, 8, 12, Inset(headUv));
    const float eyes[][3] = {{1.22f, 0.42f, 0.16f}, {1.22f, 0.42f, -0.16f}, {1.12f, 0.5f, 0.4f}, {1.12f, 0.5f, -0.4f}};
    for (const auto& e : eyes) head.Ellipsoid(V3{e[0], e[1], e[2]}, V3{0.14f, 0.14f, 0.14f}, 5, 8, Inset(eyeUv));
    for (float z : {0.2f, -0.2f})
        head.Capsule(V3{1.2f, -0.05f, z}, V3{1.5f, -0.45f, z * 0.6f}, 0.12f, 0.07f, 6, Inset(legUv));
    a.AddStatic("head", head);

    // The silk thread it hangs from, up out of the picture.
    PartBuilder thread;
    // The lower end lies inside the abdomen, whose centre is at (-1, 0.3) with a height radius of
    // 1.15, so no gap shows. The collision box leaves the thread out.
    thread.Capsule(V3{-1.0f, 1.3f, 0}, V3{-1.0f, 130.0f, 0}, 0.06f, 0.06f, 5, Inset(silkUv));
    a.AddStatic("thread", thread);

    // Eight legs arching up and out; they paddle slowly in the air.
    int n = 1;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 4; ++i) {
            float z = side == 0 ? 1.0f : -1.0f;
            // Gives 1.1, 0.4, -0.3 and -1.0: the first two pairs reach forward and the last two
            // backward.
            float spread = 1.1f - 0.7f * i;  // forward to back
            V3 hip{0.85f - 0.32f * i, 0.0f, 0.42f * z};
            V3 knee{hip.x + spread * 0.9f, 1.1f, 1.7f * z};
            V3 ankle{hip.x + spread * 1.6f, 0.2f, 2.7f * z};
            V3 foot{hip.x + spread * 1.9f, -1.0f, 3.1f * z};
            PartBuilder leg;
            leg.Capsule(hip, knee, 0.14f, 0.12f, 6, Inset(legUv));
            leg.Capsule(knee, ankle, 0.12f, 0.09f, 6, Inset(legUv));
            leg.Capsule(ankle, foot, 0.09f, 0.05f, 6, Inset(legUv));
            Motion m;
            // The legs get no position keys and turn about their own box centres. The sway is only
            // 0.12 radians, about 7 degrees, which limits how far the hip end moves against the
            // body.
            m.rotationOnly = true;
            // Neighbouring legs are 1.3 radians apart in phase and the two sides half a cycle, so
            // the legs do not move in step.
            m.turn = Sway(frames, kUp, 0.12f, float(i) * 1.3f + side * kPi);
            std::string name = "leg" + std::to_string(n++);
            ThreeDSWriter::Node node = Animate(name, leg, m);
            a.AddPart(name, leg, node);
        }

    PartBuilder box;
    box.Box(V3{-0.3f, 0.3f, 0}, V3{1.9f, 1.2f, 1.3f});
    a.AddCollision(box);
    a.writer.SetFrameCount(frames);
    return a;
}

}  // namespace

// The order is part of the catalogue's fixed order, as MakeModels puts these models ahead of the
// props.
std::vector<ModelAsset> MakeCreatureModels() {
    std::vector<ModelAsset> models;
    models.push_back(MakeAnt());
    models.push_back(MakeEnemy());
    models.push_back(MakeButterfly());
    models.push_back(MakeSpider());
    return models;
}
