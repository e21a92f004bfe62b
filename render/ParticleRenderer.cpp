/*
 * Turns the live particles into world-space triangles and draws them as one batch. The render
 * states are set first, the corners of each visible particle are then gathered in one of two
 * temporary views, chosen by whether there is a texture, and the flush has to come before the
 * states are put back.
 */
#include "render/ParticleRenderer.h"

#include "render/FacingSquare.h"
#include "render/Renderer.h"
#include "render/TextureManager.h"
#include "render/VorelViewDXSolid.h"
#include "render/VorelViewDXTextured1.h"
#include "scene/Camera.h"
#include "scene/Quaternion.h"

bool ParticleRenderer::SetParticleTexture(const char* fileName) {
    texture = GetTextureManager()->Load(fileName, false);
    return texture != nullptr;
}

void ParticleRenderer::DrawParticles() {
    // Temporary views: only their classes' staging buffers are used.
    VorelViewDXSolid solid;
    VorelViewDXTextured1 textured;

    Renderer* renderer = GetRenderer();
    renderer->SetZWrite(false);
    if (texture != nullptr) {
        renderer->SetStageTexture(0, texture);
        renderer->SetStageColorOp(0, TextureOp::Modulate2x);
    } else {
        renderer->SetStageColorOp(0, TextureOp::SelectArg1);
    }
    renderer->SetStageAlphaOp(0, TextureOp::SelectArg1);
    renderer->SetBlend(true, BlendFactor::SrcAlpha, BlendFactor::One);

    Vector3 right(1.0f, 0.0f, 0.0f);
    Vector3 up(0.0f, 1.0f, 0.0f);
    Vector3 look(0.0f, 0.0f, 1.0f);
    if (camera != nullptr) {
        right = camera->Right();
        up = camera->Up();
        look = camera->Look();
    }

    for (const Particle* p = FirstLive(); p != nullptr; p = p->Next()) {
        if (!p->Visible()) continue;
        // Turning about the look axis keeps the square in the camera's plane, so it still faces
        // the viewer.
        const Quaternion turn = Quaternion::FromAngleAxis(p->Angle(), look.x, look.y, look.z);
        const Vector3 r = right * p->Size();
        const Vector3 u = up * p->Size();
        Vector3 corners[6];
        // The corners are built around the origin because the rotation turns about the origin;
        // with the position added first, the particle would swing around the world's centre.
        FacingSquare::Corners(Vector3(), r, u, corners);
        for (Vector3& corner : corners) {
            turn.Rotate(corner);
            corner += p->Position();
        }
        if (texture != nullptr)
            textured.AddTriangles(corners, FacingSquare::kU, FacingSquare::kV, 2, p->Colour());
        else
            solid.AddTriangles(corners, 2, p->Colour());
    }

    if (texture != nullptr)
        textured.Flush();
    else
        solid.Flush();

    // These are fixed values, not the ones in force before the call.
    renderer->SetStageAlphaOp(0, TextureOp::SelectArg2);
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
    renderer->SetZWrite(true);
}
