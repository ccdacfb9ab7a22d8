// The OpenGL renderer's one way in, for the programs that open a window (the game, the scene
// viewer, the overlay viewer). Everything else drives a Renderer through renderer.h alone and
// needs no GL: this header belongs to the GL part of the renderer (hobrane_render_gl).
#pragma once

#include <memory>
#include <string>

#include "render/renderer.h"

// Needs the platform's GL context to be current. On failure answers nullptr and says why.
std::unique_ptr<Renderer> create_gl_renderer(const RenderSettings& settings, std::string* error);
