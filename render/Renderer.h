// Renderer: every pixel the game shows goes through this object.
//
// Contract (the operations the shell relies on; the renderer adds the rest):
// - GetRenderer() creates the one renderer on first use; it never returns
//   another object. Creation touches no device; Initialise does.
// - Per frame: BeginFrame; when it returns false the caller skips the frame;
//   otherwise draw, EndFrame, PresentFrame.
#pragma once

#include "platform/Window.h"

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual bool PresentFrame() { return false; }
    virtual bool EndFrame() { return false; }
    virtual bool BeginFrame() { return false; }
    virtual bool Initialise(platform::WindowHandle window, int width, int height, bool fullScreen,
                            bool antialias) = 0;

    void GetSize(int& outWidth, int& outHeight) const {
        outWidth = width;
        outHeight = height;
    }
    void SetShowStatistics(bool show) { showStatistics = show; }

protected:
    platform::WindowHandle window = nullptr;
    int width = 0;
    int height = 0;
    bool showStatistics = false;
};

Renderer* GetRenderer();
