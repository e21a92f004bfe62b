// RenderView: the views that draw scene objects.
//
// Contract (shell's share): SetStaticPoolSize(n) before any view exists sets
// how many large vertex buffers the static views' pool holds (default 20,
// at most 30).
#pragma once

void SetStaticPoolSize(int n);
int GetStaticPoolSize();
