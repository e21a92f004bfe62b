// GlDevice: the GraphicsDevice on a real screen, over OpenGL 2.1
// (compatibility profile) with an SDL GL context on the game's window.
//
// Contract (beyond GraphicsDevice.h):
// - CreateGlGraphicsSystem() is the system CreateGraphicsSystem() hands out;
//   null when SDL's video subsystem cannot be started.
// - CreateDevice draws into the window given to it (one the window module
//   made, with its OpenGL visual); in a program without the window module
//   it answers InvalidCall. A back buffer given a size keeps it, windowed
//   or full screen; a windowed device given none takes the window's
//   drawable size at creation and reset. A full-screen device makes the
//   window cover its display at the desktop's own mode (no mode switch).
// - The picture keeps its shape in a window of any size: when the window's
//   drawable differs from the back buffer, the back buffer is scaled to the
//   largest centred rectangle of its shape and the rest is black. Without
//   multisampling it is drawn at its own size into a framebuffer object and
//   scaled at Present (linear filtering); with it (or without framebuffer
//   objects) it is drawn straight into that rectangle. Drawn 1:1 it goes
//   straight into the window, as before. The window is told the picture's
//   size, so its mouse messages report picture pixels.
// - Antialiasing: MultiSample::Samples2 turns multisampling on when the
//   window's visual has samples; otherwise the device draws without.
// - Depth/stencil checks answer from the visual this display really gives
//   (probed once with the GL attributes in force): D24S8 needs 8 stencil
//   bits and 24 depth bits, D16 any depth buffer. CreateDevice fails with
//   NotAvailable when the window lacks the asked-for depth/stencil format.
// - Device loss: lost while the window is minimised (or full screen and
//   without input focus), then needs-reset until Reset. A minimise (or a
//   full-screen focus loss) the event pump saw counts even when the window
//   is back before the next TestCooperativeLevel. The window's state comes
//   from SDL's event pump, which the caller runs. Present reports
//   DeviceLost only while the window cannot be drawn to.
// - Vertex buffers and textures are system memory with the lock rules of
//   StatefulDevice.h; the GL texture is refreshed from a texture's levels at
//   the next draw after a lock that could write. Managed textures survive
//   Reset; default-pool objects alive at Reset are dropped.
// - No fixed-function lighting or fog: vertex colours are used as given
//   (the game computes its lighting on the processor).
// - Render-target textures are not offered (CheckDeviceFormat with
//   Usage::RenderTarget answers NotAvailable); the back buffer is the only
//   render target.
// - Shader programs (GLSL 1.20) are offered when the context has OpenGL 2.0
//   programs and buffer objects; the caps then give shaderVersion 120.
//   Vertex buffers are mirrored in GL buffer objects for program draws, so
//   a static buffer is handed to GL once, not at every draw. A program
//   reads input i as attribute v<i> (GL draws only with input 0 in a
//   buffer: it is the position), constants as uniform vec4 c[], stage i
//   as sampler2D t<i>; gl_ModelViewProjectionMatrix holds the transforms
//   with the device's conversions (ftransform() places a vertex exactly as a
//   fixed-function draw does).
// - CopyBackBufferToTexture leaves level 0 in GL's row order (bottom row
//   first, as gl_FragCoord counts), not the top-first order of a lock, and
//   does not change the level's system-memory copy.
// - ReadBackBuffer / ReadStencil read the current back buffer, rows top
//   first, in render-target pixels (for tests) while the picture is shown
//   1:1 or drawn offscreen; drawn in place into a scaled rectangle they read
//   window pixels.
// - Draws of triangle lists issued back to back with no state changing in
//   between (render, stage and transform states, viewport, textures, vertex
//   format) are drawn as one GL draw, with their vertices in the order they
//   were issued: the picture is the same, the per-draw cost is paid once.
//   A state change, a texture lock, a clear, a read-back, Present, a scene
//   boundary or a reset draws what is queued first. IssuedDrawCalls counts
//   the GL draws made.
// - PresentLater, where the driver rasterises on the processor (llvmpipe,
//   softpipe): the frame is composed and flushed, so the rasteriser's
//   threads draw it, and the swap, which would wait for them, is left to
//   the next clear, draw, back-buffer copy, read-back, present or reset, or
//   to ShowPresented. The back buffer is not touched before that swap. A
//   frame left when the window is destroyed, or when the device is
//   released, is dropped. Elsewhere PresentLater is Present.
// - Flush hands the queued draws and what GL holds to the driver (glFlush):
//   llvmpipe's threads start on them at once, where they would otherwise
//   wait for the next copy, read-back or swap.
// - Vertical sync: the device asks the driver for adaptive sync (a late
//   frame is shown at once instead of waiting a whole refresh), then for
//   plain sync, and swaps unsynchronised where the driver offers neither;
//   SwapIntervalInUse says which (-1, 1 or 0). The game's own pacing (at most
//   100 ticks a second) is unchanged. SetVerticalSyncWanted(false), before a
//   device is made or reset, keeps the swaps unsynchronised, for benchmarks
//   that count frames.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GraphicsDevice.h"
#include "platform/Window.h"

namespace platform {

GraphicsSystem* CreateGlGraphicsSystem();

// Creates an OpenGL device on a window; InvalidCall when `system` is not
// the OpenGL one. Same rules as GraphicsSystem::CreateDevice.
Result CreateGlDeviceOnWindow(GraphicsSystem* system, WindowHandle window, PresentParameters& parameters,
                              GraphicsDevice** out);

// A8R8G8B8 pixels of the back-buffer rectangle; false for a non-GL device.
bool ReadBackBuffer(GraphicsDevice* device, int x, int y, int width, int height, std::vector<uint32_t>& out);
// Stencil values of the back-buffer rectangle.
bool ReadStencil(GraphicsDevice* device, int x, int y, int width, int height, std::vector<uint8_t>& out);
// Screenshots: the next Present keeps the frame as the window shows it
// (the scaled picture and its bars, window pixels, rows top first, A8R8G8B8);
// TakePresentedPicture hands it over once, false when nothing was kept (or
// for a non-GL device).
void CaptureNextPresent(GraphicsDevice* device);
bool TakePresentedPicture(GraphicsDevice* device, int& width, int& height, std::vector<uint32_t>& argb);
// GL draw calls the device has made since it was created; 0 for a non-GL device.
uint64_t IssuedDrawCalls(GraphicsDevice* device);
// The compiler's or linker's message about the last program that failed.
const char* LastProgramLog();

void SetVerticalSyncWanted(bool wanted);
// The swap interval the last device made or reset got: -1 adaptive, 1 synced, 0 not.
int SwapIntervalInUse();

}  // namespace platform
