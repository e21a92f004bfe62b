// ObjectView: what a scene object needs from the views in its slots. The
// renderer's views implement it; the scene never draws by itself.
//
// Contract:
// - The object calls Attach(itself) when the view goes into one of its
//   slots, and Draw() when RefreshView asks for that slot.
// - IsOwned(): the object destroys an owned view (through the virtual
//   destructor) when it is replaced or when the object itself goes; a view
//   that is not owned is left to whoever made it.
#pragma once

class SceneObject;

class ObjectView {
public:
    ObjectView() = default;
    ObjectView(const ObjectView&) = delete;
    ObjectView& operator=(const ObjectView&) = delete;
    virtual ~ObjectView() = default;

    virtual void Attach(SceneObject* owner) = 0;
    virtual void Draw() = 0;
    virtual bool IsOwned() const = 0;
};
