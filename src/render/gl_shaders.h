// The renderer's shader sources: one set for desktop GL 3.3 core and GL ES 3.0 / WebGL 2,
// each put together from the chunks below after GlProgram's version prefix.
// Each chunk's text is the file src/render/shaders/<name in lower case>.glsl, built into the
// program by embed_shaders.cmake (generated/gl_shaders.cpp in the build folder).
#pragma once

namespace GlShaders {

// The per-frame uniform block (camera, lights, shadows, sky, fog) and shared helpers.
extern const char* const FRAME_BLOCK;
// Colour-space helpers.
extern const char* const COLOR;
// The procedural sky, its sun halos and stars, its light on surfaces, and the fog.
extern const char* const SKY;

// Lit and unshaded surfaces; defines: ALPHA_SCISSOR, ADDITIVE.
extern const char* const SURFACE_VS;
extern const char* const SURFACE_FS;
// The ground-mist sheets.
extern const char* const MIST_FS;
// Depth only, for the shadow cascades; define ALPHA_SCISSOR cuts texels out.
extern const char* const SHADOW_VS;
extern const char* const SHADOW_FS;

// A triangle over the whole target, with v_uv and v_ndc.
extern const char* const FULLSCREEN_VS;
extern const char* const SKY_FS;
extern const char* const GLOW_DOWN_FS;  // define THRESHOLD for the first step
extern const char* const GLOW_UP_FS;
extern const char* const TONEMAP_FS;
extern const char* const FXAA_FS;  // smooths the edges of the tone-mapped picture

// Screen-space labels and sprites.
extern const char* const OVERLAY_VS;
extern const char* const OVERLAY_FS;

// The overlay layers: rounded boxes with borders and outlined glyphs in one program.
extern const char* const UI_VS;
extern const char* const UI_FS;

}  // namespace GlShaders
