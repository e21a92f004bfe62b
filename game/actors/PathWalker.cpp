/*
 * Places a model on a path by undoing its last turn, animating it at the origin and turning it
 * anew. The heading field records the turn now in the meshes, so a method that rotates the model
 * must update it too, or the next undo leaves the model askew.
 */
#include "game/actors/PathWalker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/GameModel.h"
#include "game/rules/AntPath.h"
#include "render/RenderMesh.h"
#include "scene/Quaternion.h"

namespace {

Quaternion AboutVertical(float angle) { return Quaternion::FromAngleAxis(angle, 0.0f, 1.0f, 0.0f); }

}  // namespace

// The cosine is clamped so rounding never hands acos a value just past ±1.
float PathWalker::HeadingAlong(const Vector3& d, float previous) {
    float length = d.Length();
    // A zero vector has no direction, and dividing by its length would give NaN.
    if (length == 0.0f) return previous;
    float angle = std::acos(std::clamp(d.x / length, -1.0f, 1.0f));
    return d.z > 0.0f ? -angle : angle;
}

bool PathWalker::CastsFromBody(const RenderMesh& mesh) {
    const char* name = mesh.Name();
    return name && std::strstr(name, "body");
}

void PathWalker::ShadowFromBodyOnly(GameModel& walkerModel) {
    for (RenderMesh* mesh : walkerModel.Meshes()) mesh->MarkCastsShadow(CastsFromBody(*mesh));
}

bool PathWalker::Step(float dt, const AntPath& path, float distance, float height, Facing facing) {
    model.BeginBatch();
    model.Rotate(AboutVertical(-heading));
    model.SetPosition(Vector3());
    model.Update(dt);

    Vector3 p, d;
    bool onPath = path.Evaluate(distance, p, d);
    p.y = height;
    model.SetPosition(p);

    // Backwards along d = (1, 0, 0) gives -d = (-1, 0, 0) and acos(-1) = pi, half a turn.
    heading = HeadingAlong(facing == Facing::Backwards ? -d : d, heading);
    model.Rotate(AboutVertical(heading));
    model.EndBatch(true);
    return onPath;
}

void PathWalker::StandAt(const Vector3& p) {
    // A slot restarted while still walking would otherwise keep its old turn
    // baked into the meshes.
    if (heading != 0.0f) model.Rotate(AboutVertical(-heading));
    model.SetPosition(p);
    heading = 0.0f;
}

// The heading goes back to 0 together with the meshes, so a later StandAt finds no turn to undo.
// The model is already out of the scene, so the batch can end without shadow work.
void PathWalker::Leave() {
    model.RemoveFromScene();
    model.BeginBatch();
    model.Rotate(AboutVertical(-heading));
    model.SetPosition(Vector3());
    model.EndBatch(false);
    heading = 0.0f;
}

Vector3 PathWalker::Forward() const {
    Vector3 forward(1.0f, 0.0f, 0.0f);
    AboutVertical(heading).Rotate(forward);
    forward.y = 0.0f;
    forward.Normalise();
    return forward;
}
