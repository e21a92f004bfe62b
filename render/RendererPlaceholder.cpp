// Stand-in until the real renderer lands: no device, frames succeed.
#include "render/Renderer.h"
#include "render/RenderView.h"

namespace {
class PlaceholderRenderer : public Renderer {
public:
    bool Initialise(platform::WindowHandle w, int wd, int ht, bool, bool) override {
        window = w;
        width = wd;
        height = ht;
        return true;
    }
    bool BeginFrame() override { return true; }
    bool EndFrame() override { return true; }
    bool PresentFrame() override { return true; }
};
int staticPoolSize = 20;
}  // namespace

Renderer* GetRenderer() {
    static PlaceholderRenderer renderer;
    return &renderer;
}
void SetStaticPoolSize(int n) { staticPoolSize = n; }
int GetStaticPoolSize() { return staticPoolSize; }
