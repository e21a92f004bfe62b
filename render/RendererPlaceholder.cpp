// Stand-in until the real renderer lands: sizes the window as the renderer
// will and shows cleared frames through the window's OpenGL context.
#include "render/Renderer.h"
#include "render/RenderView.h"

namespace {
class PlaceholderRenderer : public Renderer {
public:
    bool Initialise(platform::WindowHandle w, int wd, int ht, bool fullScreen, bool) override {
        int originX = 0, originY = 0;
        if (!platform::SizeWindowForBackBuffer(w, wd, ht, fullScreen, originX, originY)) return false;
        window = w;
        width = wd;
        height = ht;
        return true;
    }
    bool BeginFrame() override {
        if (!window) return false;
        platform::ClearWindow(window, 0xFF000000);
        return true;
    }
    bool EndFrame() override { return window != nullptr; }
    bool PresentFrame() override {
        if (!window) return false;
        platform::SwapWindow(window);
        return true;
    }
};
int staticPoolSize = 20;
}  // namespace

Renderer* GetRenderer() {
    static PlaceholderRenderer renderer;
    return &renderer;
}
void SetStaticPoolSize(int n) { staticPoolSize = n; }
int GetStaticPoolSize() { return staticPoolSize; }
