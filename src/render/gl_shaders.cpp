/*
 * Holds the GLSL source of the renderer's programs as text pieces, meant to be joined and compiled
 * at run time. The shared pieces (frame block, colour conversion, sky and fog) must come before a
 * stage that uses them, because the stages call their functions and read their uniforms without
 * declaring them. Macros such as SHADOW_TAPS, SPECULAR, ALPHA_SCISSOR and THRESHOLD pick variants
 * of one text and must be defined ahead of it. Surfaces, mist and sky write linear light; glow is
 * gathered from it, tone mapping turns the sum into sRGB, and edge smoothing works on that result.
 * Labels and UI have their own stage pairs, working in pixels.
 */
#include "render/gl_shaders.h"

namespace GlShaders {

// Must match GlRender::FrameBlock member for member, in the same order, since the buffer is read
// by offset and a mismatch shifts everything after it without an error. With only mat4 and vec4
// members, std140 adds no padding: the four matrices take 256 bytes, and two suns and eight omni
// lights put u_counts at byte 608. The array sizes 2 and 8 are written out here and in the light
// loops, so they have to change together with MAX_SUNS and MAX_OMNIS. Counts and switches travel
// as floats, which is why shaders compare them with 0.5 or float(i).
const char* const FRAME_BLOCK = R"(
const float PI = 3.14159265;
layout(std140) uniform Frame {
  mat4 u_view_proj;
  mat4 u_inv_view_proj;
  mat4 u_shadow_matrix[2];  // world to shadow-atlas (u, v, depth) of each cascade
  vec4 u_camera_pos;        // xyz; w: running time in seconds
  vec4 u_camera_forward;    // xyz; w: far clip
  vec4 u_sun_dir[2];        // towards the light; [0] is the brightest and the one with shadows
  vec4 u_sun_radiance[2];
  vec4 u_omni_pos[8];       // w: range
  vec4 u_omni_radiance[8];  // w: falloff exponent
  vec4 u_counts;            // suns, omni lights, shadows on, sky reflections on
  vec4 u_cascade;           // split depth, shadow end depth, fade start depth, filter radius (texels)
  vec4 u_shadow_texel;      // 1 / atlas width, 1 / atlas height, world texel of cascades 0 and 1
  vec4 u_ambient;           // rgb: the ambient colour's part; w: the sky's part
  vec4 u_sky_top;           // rgb; w: sky curve
  vec4 u_sky_horizon;       // rgb; w: ground curve
  vec4 u_ground_horizon;    // rgb; w: sun halo size, radians
  vec4 u_ground_bottom;     // rgb; w: sun curve
  vec4 u_star_tint;         // rgb × opacity; w: 1 with a star texture
  vec4 u_fog_color;         // rgb; w: 1 when fog is on
  vec4 u_fog;               // density, height, height density, sun scatter
  vec4 u_fog_sky;           // x: how much of the fog the sky takes
};
)";

// Each channel picks the straight or the power segment through step, but both segments are
// evaluated. That is why linear_to_srgb clamps negatives first: pow of a negative base is
// undefined, and a NaN would survive mix even with weight 0. For example, sRGB 0.5 becomes ((0.5 +
// 0.055) / 1.055)^2.4, about 0.214, while linear 0.002 stays on the straight part and becomes
// 0.0258. Alpha is not converted; callers pass rgb only.
const char* const COLOR = R"(
vec3 srgb_to_linear(vec3 c) {
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
vec3 linear_to_srgb(vec3 c) {
  c = max(c, vec3(0.0));
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
)";

// In both halves of the gradient c runs from 0 at the horizon to 1 straight up or down, and a
// smaller curve value reaches the far colour sooner. With a curve of 0.15, c = 0.1 (9 degrees up)
// gives t = 1 - 0.9^6.67, about 0.5. A halo replaces the sky at the sun's centre and fades into it
// at the rim; the strict a < halo also keeps a zero halo from dividing by zero. fog_amount takes
// the larger of distance and height fog, not their sum: density 0.01 over 100 units gives 1 -
// exp(-1), about 0.63.
const char* const SKY = R"(
uniform sampler2D u_stars;

vec3 sky_gradient(vec3 d) {
  float v_angle = acos(clamp(d.y, -1.0, 1.0));
  if (d.y >= 0.0) {
    float c = 1.0 - v_angle / (PI * 0.5);
    float t = clamp(1.0 - pow(max(1.0 - c, 0.0), 1.0 / max(u_sky_top.w, 1e-3)), 0.0, 1.0);
    return mix(u_sky_horizon.rgb, u_sky_top.rgb, t);
  }
  float c = (v_angle - PI * 0.5) / (PI * 0.5);
  float t = clamp(1.0 - pow(max(1.0 - c, 0.0), 1.0 / max(u_sky_horizon.w, 1e-3)), 0.0, 1.0);
  return mix(u_ground_horizon.rgb, u_ground_bottom.rgb, t);
}

// The sky seen along d: gradient, a halo round each sun, and the stars.
vec3 sky_color(vec3 d) {
  vec3 sky = sky_gradient(d);
  float halo = u_ground_horizon.w;
  for (int i = 0; i < 2; ++i) {
    if (float(i) >= u_counts.x) break;
    float a = acos(clamp(dot(d, u_sun_dir[i].xyz), -1.0, 1.0));
    if (a < halo) {
      float c = a / halo;
      float t = clamp(1.0 - pow(max(1.0 - c, 0.0), 1.0 / max(u_ground_bottom.w, 1e-3)), 0.0, 1.0);
      sky = mix(u_sun_radiance[i].rgb, sky, t);
    }
  }
  if (u_star_tint.w > 0.5 && d.y > 0.0) {
    vec2 uv = vec2(atan(d.x, -d.z) / (2.0 * PI) + 0.5, acos(clamp(d.y, -1.0, 1.0)) / PI);
    sky += texture(u_stars, uv).rgb * u_star_tint.rgb;
  }
  return sky;
}

// What the whole sky sheds on a surface facing n: the gradient averaged over a hemisphere.
vec3 sky_irradiance(vec3 n) {
  vec3 up = mix(u_sky_horizon.rgb, u_sky_top.rgb, 0.65);
  vec3 down = mix(u_ground_horizon.rgb, u_ground_bottom.rgb, 0.65);
  vec3 side = mix(u_sky_horizon.rgb, u_ground_horizon.rgb, 0.5);
  return n.y >= 0.0 ? mix(side, up, n.y) : mix(side, down, -n.y);
}

float fog_amount(vec3 world, float dist) {
  if (u_fog_color.w < 0.5) return 0.0;
  float f = 1.0 - exp(-dist * u_fog.x);
  float below = u_fog.y - world.y;
  if (u_fog.z > 0.0 && below > 0.0) f = max(f, 1.0 - exp(-below * u_fog.z));
  return clamp(f, 0.0, 1.0);
}

// The fog's own light seen along view_dir, brighter towards the sun.
vec3 fog_light(vec3 view_dir) {
  vec3 c = u_fog_color.rgb;
  if (u_fog.w > 0.0 && u_counts.x > 0.5) {
    c += u_sun_radiance[0].rgb * pow(max(dot(view_dir, u_sun_dir[0].xyz), 0.0), 8.0) * u_fog.w;
  }
  return c;
}
)";

// a_row0 to a_row2 are the rows of an affine transform, so three dot products give the world
// position. The normal leaves here unnormalised and the fragment stage normalises it. Scaling x by
// 2 turns normal (1, 1, 0) into (1, 2, 0), still square to the stretched edge (2, -1, 0), where
// the plain matrix would give (2, 1, 0). a_slot must be below 256; at 64 bytes an entry the block
// fills 16 KB, the largest size every OpenGL implementation has to accept. Vertex colour is
// decoded from sRGB, whereas a_tint is multiplied in as it comes and so must be linear.
const char* const SURFACE_VS = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in uint a_slot;
layout(location = 5) in vec4 a_row0;
layout(location = 6) in vec4 a_row1;
layout(location = 7) in vec4 a_row2;
layout(location = 8) in vec4 a_tint;

struct MaterialData {
  vec4 albedo;    // linear rgb, alpha
  vec4 emission;  // linear rgb × energy
  vec4 params;    // roughness, metallic, vertex colour as albedo, unshaded
  vec4 params2;   // fog, receives shadows, alpha-scissor threshold, unused
};
layout(std140) uniform Materials { MaterialData u_materials[256]; };

out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
flat out vec4 v_emission;
flat out vec4 v_params;
flat out vec4 v_params2;

void main() {
  vec4 p = vec4(a_position, 1.0);
  v_world = vec3(dot(a_row0, p), dot(a_row1, p), dot(a_row2, p));
  // The cofactor matrix turns normals right under any scale, squashes included.
  vec3 c0 = vec3(a_row0.x, a_row1.x, a_row2.x);
  vec3 c1 = vec3(a_row0.y, a_row1.y, a_row2.y);
  vec3 c2 = vec3(a_row0.z, a_row1.z, a_row2.z);
  v_normal = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * a_normal.xyz;
  v_uv = a_uv;
  MaterialData m = u_materials[int(a_slot)];
  vec4 vertex = m.params.z > 0.5 ? vec4(srgb_to_linear(a_color.rgb), a_color.a) : vec4(1.0);
  v_color = m.albedo * vertex * a_tint;
  v_emission = m.emission;
  v_params = m.params;
  v_params2 = m.params2;
  gl_Position = u_view_proj * vec4(v_world, 1.0);
}
)";

// Unshaded materials skip the lights but still take emission and fog. The shadow atlas holds its
// two cascades side by side, so each tap is clamped one texel inside its own half; otherwise the
// filter would read the other cascade. SHADOW_TAPS 0 removes shadows, 4 picks the square filter
// and other positive values the twelve-tap one. Omni light falls as r^-exponent times a window
// that reaches 0 at the range: r = 5, range 10, exponent 1 gives 0.9375² / 5, about 0.18. Additive
// surfaces are dimmed by fog instead of mixed with it, since what lies behind them already carries
// the fog's light.
const char* const SURFACE_FS = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
flat in vec4 v_emission;
flat in vec4 v_params;
flat in vec4 v_params2;

uniform sampler2D u_albedo;
uniform sampler2DShadow u_shadow_map;

layout(location = 0) out vec4 o_color;

const vec2 POISSON[12] = vec2[](
    vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
    vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
    vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));

#if SHADOW_TAPS > 0
float shadow_factor(vec3 world, vec3 n, float view_depth) {
  if (view_depth > u_cascade.y) return 1.0;
  int c = view_depth < u_cascade.x ? 0 : 1;
  float texel = c == 0 ? u_shadow_texel.z : u_shadow_texel.w;
  // Push the lookup off the surface, further when the light grazes it: no shadow acne.
  float n_dot_l = clamp(dot(n, u_sun_dir[0].xyz), 0.0, 1.0);
  vec3 p = world + n * texel * (1.5 + 2.0 * (1.0 - n_dot_l));
  vec4 s = u_shadow_matrix[c] * vec4(p, 1.0);
  vec2 lo = vec2(float(c) * 0.5, 0.0) + u_shadow_texel.xy;
  vec2 hi = vec2(float(c) * 0.5 + 0.5, 1.0) - u_shadow_texel.xy;
  vec2 radius = u_cascade.w * u_shadow_texel.xy;
  float sum = 0.0;
#if SHADOW_TAPS == 4
  // The cheap filter: four taps on a square, each a 2 x 2 compare of its own.
  float taps = 4.0;
  for (int i = 0; i < 4; ++i) {
    vec2 k = vec2(i == 1 || i == 3 ? 0.5 : -0.5, i >= 2 ? 0.5 : -0.5);
    sum += texture(u_shadow_map, vec3(clamp(s.xy + k * radius, lo, hi), s.z));
  }
#else
  float taps = 12.0;
  for (int i = 0; i < 12; ++i) {
    sum += texture(u_shadow_map, vec3(clamp(s.xy + POISSON[i] * radius, lo, hi), s.z));
  }
#endif
  float fade = clamp((view_depth - u_cascade.z) / max(u_cascade.y - u_cascade.z, 1e-3), 0.0, 1.0);
  return mix(sum / taps, 1.0, fade);
}
#endif

#ifdef SPECULAR
vec3 specular(vec3 n, vec3 v, vec3 l, float rough, vec3 f0) {
  vec3 h = normalize(l + v);
  float n_dot_h = max(dot(n, h), 0.0);
  float n_dot_l = max(dot(n, l), 1e-4);
  float n_dot_v = max(dot(n, v), 1e-4);
  float a = rough * rough;
  float a2 = a * a;
  float d = n_dot_h * n_dot_h * (a2 - 1.0) + 1.0;
  float distribution = a2 / (PI * d * d);
  float k = (rough + 1.0) * (rough + 1.0) / 8.0;
  float g = (n_dot_l / (n_dot_l * (1.0 - k) + k)) * (n_dot_v / (n_dot_v * (1.0 - k) + k));
  // dot(v, h) may round to just above 1 (looking down the light's rays): keep pow's base >= 0.
  vec3 f = f0 + (1.0 - f0) * pow(clamp(1.0 - dot(v, h), 0.0, 1.0), 5.0);
  // Lights carry energy as a Lambert surface sees it, so the lobe is scaled by pi to match.
  return distribution * g * f / (4.0 * n_dot_l * n_dot_v) * PI;
}

// The split-sum environment term, fitted (Karis).
vec3 environment_brdf(vec3 f0, float rough, float n_dot_v) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = rough * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * n_dot_v)) * r.x + r.y;
  vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
  return f0 * ab.x + ab.y;
}
#endif

void main() {
  vec4 base = v_color * texture(u_albedo, v_uv);
#ifdef ALPHA_SCISSOR
  if (base.a < v_params2.z) discard;
  base.a = 1.0;
#endif
  vec3 to_camera = u_camera_pos.xyz - v_world;
  float dist = length(to_camera);
  vec3 v = to_camera / max(dist, 1e-4);
  vec3 color;
  if (v_params.w > 0.5) {
    color = base.rgb;
  } else {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
#ifdef SPECULAR
    float rough = clamp(v_params.x, 0.045, 1.0);
    float metal = clamp(v_params.y, 0.0, 1.0);
    vec3 f0 = mix(vec3(0.04), base.rgb, metal);
    float n_dot_v = max(dot(n, v), 1e-4);
#else
    // Without highlights a metal would lose all its light: it shades as a plain surface then.
    const float metal = 0.0;
#endif
    vec3 diffuse = u_ambient.rgb + sky_irradiance(n) * u_ambient.w;
    vec3 glossy = vec3(0.0);
#if SHADOW_TAPS > 0
    float view_depth = dot(-to_camera, u_camera_forward.xyz);
#endif
    for (int i = 0; i < 2; ++i) {
      if (float(i) >= u_counts.x) break;
      vec3 l = u_sun_dir[i].xyz;
      float n_dot_l = dot(n, l);
      if (n_dot_l <= 0.0) continue;
#if SHADOW_TAPS > 0
      float lit = (i == 0 && u_counts.z > 0.5 && v_params2.y > 0.5) ? shadow_factor(v_world, n, view_depth) : 1.0;
      vec3 radiance = u_sun_radiance[i].rgb * lit;
#else
      vec3 radiance = u_sun_radiance[i].rgb;
#endif
      diffuse += radiance * n_dot_l;
#ifdef SPECULAR
      glossy += radiance * specular(n, v, l, rough, f0) * n_dot_l;
#endif
    }
    for (int i = 0; i < 8; ++i) {
      if (float(i) >= u_counts.y) break;
      vec3 d = u_omni_pos[i].xyz - v_world;
      float r = length(d);
      float range = u_omni_pos[i].w;
      if (r >= range) continue;
      vec3 l = d / max(r, 1e-4);
      float n_dot_l = dot(n, l);
      if (n_dot_l <= 0.0) continue;
      float q = r / range;
      q = q * q;
      q = max(1.0 - q * q, 0.0);
      float falloff = q * q * pow(max(r, 1e-4), -u_omni_radiance[i].w);
      vec3 radiance = u_omni_radiance[i].rgb * falloff;
      diffuse += radiance * n_dot_l;
#ifdef SPECULAR
      glossy += radiance * specular(n, v, l, rough, f0) * n_dot_l;
#endif
    }
#ifdef SPECULAR
    if (u_counts.w > 0.5) {
      vec3 r = reflect(-v, n);
      // Rough surfaces see the whole sky blurred: its irradiance is enough, and cheaper.
      vec3 env = rough < 0.6 ? mix(sky_color(r), sky_irradiance(r), rough * rough / 0.36) : sky_irradiance(r);
      glossy += env * environment_brdf(f0, rough, n_dot_v);
    }
#endif
    color = diffuse * base.rgb * (1.0 - metal) + glossy;
  }
  color += v_emission.rgb;
  if (v_params2.x > 0.5) {
    float f = fog_amount(v_world, dist);
#ifdef ADDITIVE
    color *= 1.0 - f;
#else
    color = mix(color, fog_light(-v), f);
#endif
  }
  o_color = vec4(color, base.a);
}
)";

// Takes the outputs of SURFACE_VS, so the inputs must keep matching names and types. Two noise
// layers drift at different speeds, and shifting them by height keeps stacked sheets from
// repeating one pattern. The map spans 0 to u_map_size in x and z: alpha rises over the first 8
// units from an edge and is 0 outside. It also fades out where a sheet meets the ground height in
// u_ground, and drops to 40% at the top of the span. The sheet weight reproduces stacking: alpha
// 0.2 with weight 2 gives 1 - 0.8² = 0.36, the same as two such sheets blended.
const char* const MIST_FS = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
flat in vec4 v_emission;
flat in vec4 v_params;
flat in vec4 v_params2;

uniform sampler2D u_noise;
uniform sampler2D u_ground;
uniform vec2 u_map_size;
uniform vec3 u_mist_color;  // linear
uniform float u_density;
uniform float u_base_height;
uniform float u_span;
uniform vec2 u_wind;
uniform float u_sheet_weight;  // with fewer sheets drawn, each stands for this many

layout(location = 0) out vec4 o_color;

void main() {
  vec2 p = v_world.xz;
  float y = v_world.y;
  float t = u_camera_pos.w;
  vec2 o = vec2(0.37 * y, 0.21 * y);
  float s1 = texture(u_noise, p / 70.0 + o + u_wind * t * 0.006).r;
  float s2 = texture(u_noise, p / 31.0 - o + u_wind.yx * t * 0.011).r;
  float n = smoothstep(0.32, 0.75, 0.65 * s1 + 0.35 * s2);
  float g = texture(u_ground, p / u_map_size).r;
  float near_ground = smoothstep(-0.1, 1.4, y - g);
  float e = min(min(p.x, u_map_size.x - p.x), min(p.y, u_map_size.y - p.y));
  float edge_fade = smoothstep(0.0, 8.0, e);
  float height_fade = 1.0 - 0.6 * clamp((y - u_base_height) / max(u_span, 1e-4), 0.0, 1.0);
  float a = clamp(u_density * (0.1 + 0.9 * n) * near_ground * edge_fade * height_fade, 0.0, 1.0);
  if (u_sheet_weight != 1.0) a = 1.0 - pow(1.0 - a, u_sheet_weight);
  o_color = vec4(u_mist_color, a);
}
)";

// Attribute locations and the material block match SURFACE_VS, so the same vertex layout and
// buffers serve both; change them together. Clamping z to -w stores the nearest depth for a caster
// in front of the light's near plane. Without it the caster would be clipped and its shadow would
// vanish, although it still stands between the light and the scene. Only the ALPHA_SCISSOR variant
// reads the material and uv, so opaque casters pay for position alone.
const char* const SHADOW_VS = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in uint a_slot;
layout(location = 5) in vec4 a_row0;
layout(location = 6) in vec4 a_row1;
layout(location = 7) in vec4 a_row2;

uniform mat4 u_light_view_proj;

#ifdef ALPHA_SCISSOR
struct MaterialData {
  vec4 albedo;
  vec4 emission;
  vec4 params;
  vec4 params2;
};
layout(std140) uniform Materials { MaterialData u_materials[256]; };
out vec2 v_uv;
flat out float v_alpha;
flat out float v_threshold;
#endif

void main() {
  vec4 p = vec4(a_position, 1.0);
  vec3 world = vec3(dot(a_row0, p), dot(a_row1, p), dot(a_row2, p));
  gl_Position = u_light_view_proj * vec4(world, 1.0);
  // Casters between the light and the cascade are flattened onto its near plane.
  gl_Position.z = max(gl_Position.z, -gl_Position.w);
#ifdef ALPHA_SCISSOR
  MaterialData m = u_materials[int(a_slot)];
  v_uv = a_uv;
  v_alpha = m.albedo.a * (m.params.z > 0.5 ? a_color.a : 1.0);
  v_threshold = m.params2.z;
#endif
}
)";

// There is no colour output: the pass is there for the depth the rasteriser writes. With
// ALPHA_SCISSOR a texel is cut by the same strict comparison as in SURFACE_FS, so holes in a
// cut-out material let light through. Material alpha 0.8 on a texel of 0.5 gives 0.4, which is
// discarded at a threshold of 0.5; a product equal to the threshold is kept.
const char* const SHADOW_FS = R"(
#ifdef ALPHA_SCISSOR
uniform sampler2D u_albedo;
in vec2 v_uv;
flat in float v_alpha;
flat in float v_threshold;
#endif
void main() {
#ifdef ALPHA_SCISSOR
  if (v_alpha * texture(u_albedo, v_uv).a < v_threshold) discard;
#endif
}
)";

// Builds one oversized triangle from gl_VertexID alone, so a draw of three vertices needs no
// vertex buffer, only a bound vertex array in a core profile. The corners (-1, -1), (3, -1) and
// (-1, 3) cover the whole screen without a diagonal seam, and v_uv runs 0 to 1 over the visible
// part. Its z = w lands on depth 1, the far plane: with depth testing on, it passes against a
// cleared depth under GL_LEQUAL but not under GL_LESS.
const char* const FULLSCREEN_VS = R"(
out vec2 v_uv;
out vec2 v_ndc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_ndc = p;
  v_uv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const SKY_FS = R"(
in vec2 v_uv;
in vec2 v_ndc;
layout(location = 0) out vec4 o_color;
void main() {
  vec4 a = u_inv_view_proj * vec4(v_ndc, -1.0, 1.0);
  vec4 b = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 c = sky_color(d);
  if (u_fog_color.w > 0.5) c = mix(c, fog_light(d), u_fog_sky.x);
  o_color = vec4(c, 1.0);
}
)";

// u_source_texel is one texel of the source, not of the target. When the target is half the
// source's size, each tap falls on a corner shared by four texels, so linear filtering is needed
// for the four taps to average sixteen. THRESHOLD is for the step that reads the scene; applying
// it to later levels would cut the glow again. It scales by the brightest channel, which keeps the
// hue: (3, 1.5, 0) with threshold 1 is multiplied by 2/3 and becomes (2, 1, 0). Bad values are
// cleared first, because min and max do not reliably remove a NaN.
const char* const GLOW_DOWN_FS = R"(
in vec2 v_uv;
in vec2 v_ndc;
uniform sampler2D u_source;
uniform vec2 u_source_texel;
uniform float u_threshold;
layout(location = 0) out vec4 o_color;
void main() {
  // Four bilinear taps: a 4 × 4 texel box of the level above.
  vec2 t = u_source_texel;
  vec3 c = texture(u_source, v_uv + vec2(-t.x, -t.y)).rgb + texture(u_source, v_uv + vec2(t.x, -t.y)).rgb +
           texture(u_source, v_uv + vec2(-t.x, t.y)).rgb + texture(u_source, v_uv + vec2(t.x, t.y)).rgb;
  c *= 0.25;
#ifdef THRESHOLD
  // A stray non-number must not spread over the glow's whole footprint.
  if (any(isnan(c)) || any(isinf(c))) c = vec3(0.0);
  // Only what exceeds the threshold glows; very bright specks are capped so they do not flicker.
  c = min(c, vec3(32.0));
  float peak = max(max(c.r, c.g), c.b);
  c *= max(peak - u_threshold, 0.0) / max(peak, 1e-4);
#endif
  o_color = vec4(c, 1.0);
}
)";

// The weights 4, four times 2 and four times 1 add up to 16, so dividing by 16 leaves an even area
// at its own brightness. The shader returns only the smaller level's share; the adding is done by
// blending, and without additive blending the larger level would be overwritten. u_source_texel
// belongs to the smaller level being read.
const char* const GLOW_UP_FS = R"(
in vec2 v_uv;
in vec2 v_ndc;
uniform sampler2D u_source;
uniform vec2 u_source_texel;
layout(location = 0) out vec4 o_color;
void main() {
  // A 3 × 3 tent of the smaller level, added onto the larger one.
  vec2 t = u_source_texel;
  vec3 c = texture(u_source, v_uv).rgb * 4.0;
  c += (texture(u_source, v_uv + vec2(t.x, 0.0)).rgb + texture(u_source, v_uv - vec2(t.x, 0.0)).rgb +
        texture(u_source, v_uv + vec2(0.0, t.y)).rgb + texture(u_source, v_uv - vec2(0.0, t.y)).rgb) * 2.0;
  c += texture(u_source, v_uv + t).rgb + texture(u_source, v_uv - t).rgb +
       texture(u_source, v_uv + vec2(t.x, -t.y)).rgb + texture(u_source, v_uv + vec2(-t.x, t.y)).rgb;
  o_color = vec4(c / 16.0, 1.0);
}
)";

// Glow is added before exposure, so both brighten together. Negatives are clamped before the
// curve, which is meant for values from 0 up. u_white is compared with the exposed colour and must
// be above 0, as filmic(0) is 0 and would be the divisor. With u_white = 4, a value of 1 maps to
// 0.578 / 0.833, about 0.69, and 4 maps to 1. When u_filmic is not 1, values above 1 are simply
// clipped. DITHER suits output that goes straight to the window; FXAA_FS adds the same noise
// itself, after its edge tests.
const char* const TONEMAP_FS = R"(
in vec2 v_uv;
in vec2 v_ndc;
uniform sampler2D u_hdr;
uniform sampler2D u_glow;
uniform float u_glow_intensity;
uniform float u_exposure;
uniform float u_white;
uniform int u_filmic;
layout(location = 0) out vec4 o_color;

// Hable's filmic curve with the shoulder normalised so that `white` maps to 1.
vec3 filmic(vec3 x) {
  const float A = 0.22 * 4.0;
  const float B = 0.30 * 2.0;
  const float C = 0.10;
  const float D = 0.20;
  const float E = 0.01;
  const float F = 0.30;
  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

void main() {
  vec3 hdr = texture(u_hdr, v_uv).rgb + texture(u_glow, v_uv).rgb * u_glow_intensity;
  if (any(isnan(hdr))) hdr = vec3(0.0);
  hdr = max(hdr * u_exposure, vec3(0.0));
  vec3 mapped;
  if (u_filmic == 1) {
    mapped = filmic(hdr) / filmic(vec3(u_white));
  } else {
    mapped = hdr;
  }
  vec3 srgb = linear_to_srgb(clamp(mapped, 0.0, 1.0));
#ifdef DITHER
  // A little noise under one 8-bit step keeps the sky's gradients from banding.
  float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  srgb += (noise - 0.5) / 255.0;
#endif
  o_color = vec4(srgb, 1.0);
}
)";

// Expects tone-mapped sRGB input with linear filtering, since the contrast limits are set for
// display values and the taps fall between texels. Pixels whose contrast is at most 12.5% of the
// brightest sample, or 0.0312 in dark areas, keep their colour. For a vertical edge, white on the
// left and black on the right, dir is (0, 2), reduce is 0.0625 and the scale 16, so y is clamped
// from 32 to 8 texels and the outer taps sit 4 texels up and down. If the wide blend b leaves the
// local brightness range it has crossed another edge, and the narrower a is used.
const char* const FXAA_FS = R"(
in vec2 v_uv;
in vec2 v_ndc;
uniform sampler2D u_source;
uniform vec2 u_texel;
layout(location = 0) out vec4 o_color;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

// Fast approximate anti-aliasing: finds the direction of a contrasty edge from the four
// diagonal neighbours and blends along it, so block edges lose their stair steps.
void main() {
  const float SPAN_MAX = 8.0;
  const float REDUCE_MUL = 1.0 / 8.0;
  const float REDUCE_MIN = 1.0 / 128.0;
  vec2 t = u_texel;
  vec3 m = texture(u_source, v_uv).rgb;
  float l_nw = luma(texture(u_source, v_uv + vec2(-t.x, -t.y)).rgb);
  float l_ne = luma(texture(u_source, v_uv + vec2(t.x, -t.y)).rgb);
  float l_sw = luma(texture(u_source, v_uv + vec2(-t.x, t.y)).rgb);
  float l_se = luma(texture(u_source, v_uv + vec2(t.x, t.y)).rgb);
  float l_m = luma(m);
  float l_min = min(l_m, min(min(l_nw, l_ne), min(l_sw, l_se)));
  float l_max = max(l_m, max(max(l_nw, l_ne), max(l_sw, l_se)));
  vec3 color = m;
  if (l_max - l_min > max(0.0312, l_max * 0.125)) {
    vec2 dir = vec2(-((l_nw + l_ne) - (l_sw + l_se)), (l_nw + l_sw) - (l_ne + l_se));
    float reduce = max((l_nw + l_ne + l_sw + l_se) * (0.25 * REDUCE_MUL), REDUCE_MIN);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-SPAN_MAX), vec2(SPAN_MAX)) * t;
    vec3 a = 0.5 * (texture(u_source, v_uv + dir * (1.0 / 3.0 - 0.5)).rgb +
                    texture(u_source, v_uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(u_source, v_uv - dir * 0.5).rgb + texture(u_source, v_uv + dir * 0.5).rgb);
    float l_b = luma(b);
    color = (l_b < l_min || l_b > l_max) ? a : b;
  }
  // A little noise under one 8-bit step keeps the sky's gradients from banding.
  float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  o_color = vec4(color + (noise - 0.5) / 255.0, 1.0);
}
)";

// Maps pixels to clip space and flips y, because the input counts down from the top and clip space
// counts up: on an 800 x 600 target (0, 0) goes to (-1, 1) and (800, 600) to (1, -1). z is a
// constant 0, so the quad's real depth travels in a_params.w for OVERLAY_FS to test. v_params is
// flat, so the vertices of a quad should all carry the same values.
const char* const OVERLAY_VS = R"(
layout(location = 0) in vec2 a_position;  // target pixels, origin top-left
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_outline;
layout(location = 4) in vec4 a_params;
uniform vec2 u_target_size;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_outline;
flat out vec4 v_params;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_outline = a_outline;
  v_params = a_params;
  vec2 ndc = a_position / u_target_size * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

// Tests depth by hand against the scene's depth texture; a depth of 1 or more turns the test off
// and keeps the quad on top. In the font atlas byte 128 is the glyph's edge and SDF_PADDING texels
// of distance span the 128 steps below it, so the macro must equal the padding the atlas was built
// with. With a padding of 8, byte 144 is one texel inside; on the edge itself fill is 0.5. An
// outline wider than padding times scale would fill the whole quad. The result has straight alpha,
// unlike UI_FS, so the two need different blend functions.
const char* const OVERLAY_FS = R"(
in vec2 v_uv;
in vec4 v_color;
in vec4 v_outline;
flat in vec4 v_params;  // kind (0 text, 1 sprite), target pixels per font pixel, outline pixels, depth
uniform sampler2D u_font;
uniform sampler2D u_sprite;
uniform sampler2D u_scene_depth;
uniform vec2 u_target_size;
layout(location = 0) out vec4 o_color;
void main() {
  if (v_params.w < 1.0 && texture(u_scene_depth, gl_FragCoord.xy / u_target_size).r < v_params.w) discard;
  if (v_params.x < 0.5) {
    // Text uv are atlas texels, so quads stay valid when the atlas grows.
    float d = (texture(u_font, v_uv / vec2(textureSize(u_font, 0))).r * 255.0 - 128.0) / (128.0 / SDF_PADDING);
    float px = d * v_params.y;
    float fill = clamp(px + 0.5, 0.0, 1.0);
    float outline = clamp(px + v_params.z + 0.5, 0.0, 1.0);
    vec4 c = mix(vec4(v_outline.rgb, v_outline.a * outline), v_color, fill);
    if (c.a <= 0.0) discard;
    o_color = c;
  } else {
    o_color = texture(u_sprite, v_uv) * v_color;
  }
}
)";

// a_local is the only interpolated value: pixels from the box's centre for a box, atlas texels for
// a glyph. It keeps y pointing down even though the position is flipped, which UI_FS relies on to
// match each radius to its corner. The soft edge reaches half a pixel outside the box, so a quad
// cut exactly to the box can lose part of it.
const char* const UI_VS = R"(
layout(location = 0) in vec2 a_position;  // drawable pixels, origin top-left
layout(location = 1) in vec2 a_local;
layout(location = 2) in vec4 a_params;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_color2;
layout(location = 5) in vec4 a_radius;
layout(location = 6) in vec4 a_border;
uniform vec2 u_target_size;
out vec2 v_local;
flat out vec4 v_params;
flat out vec4 v_color;
flat out vec4 v_color2;
flat out vec4 v_radius;
flat out vec4 v_border;
void main() {
  v_local = a_local;
  v_params = a_params;
  v_color = a_color;
  v_color2 = a_color2;
  v_radius = a_radius;
  v_border = a_border;
  vec2 ndc = a_position / u_target_size * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

// The output is premultiplied and needs a blend of ONE, ONE_MINUS_SRC_ALPHA. For boxes, v_color
// fills the inner box and v_color2 the ring left between inner and outer. A box 100 wide with only
// a left border of 4 gets an inner half width of 48 centred at +2, so it spans -46 to 50. Pairing
// the widths xyzw with yzwx gives each corner the larger of its two adjoining sides, in the order
// of v_radius. Multiplying inner by outer keeps the fill within the outer shape, and borders that
// use up the box leave only border colour.
const char* const UI_FS = R"(
in vec2 v_local;
flat in vec4 v_params;  // kind (0 box, 1 glyph); box: half size; glyph: pixels per texel, outline pixels
flat in vec4 v_color;
flat in vec4 v_color2;
flat in vec4 v_radius;  // top-left, top-right, bottom-right, bottom-left
flat in vec4 v_border;  // left, top, right, bottom
uniform sampler2D u_font;
layout(location = 0) out vec4 o_color;

// Signed distance to a rectangle centred on the origin with a radius per corner (y down),
// negative inside.
float rounded_box(vec2 p, vec2 half_size, vec4 r) {
  float radius = p.x < 0.0 ? (p.y < 0.0 ? r.x : r.w) : (p.y < 0.0 ? r.y : r.z);
  vec2 q = abs(p) - half_size + radius;
  return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - radius;
}

// Colours are display (sRGB) values, blended as such like the 3D view's labels drawn before
// them; the result is premultiplied, so a fill fading into its border or a glyph into its
// outline never picks up the colour of a transparent partner.
void main() {
  vec4 inner_color = vec4(v_color.rgb * v_color.a, v_color.a);
  vec4 outer_color = vec4(v_color2.rgb * v_color2.a, v_color2.a);
  float inner;
  float outer;
  if (v_params.x < 0.5) {
    vec2 half_size = v_params.yz;
    outer = clamp(0.5 - rounded_box(v_local, half_size, v_radius), 0.0, 1.0);
    // The inner box is inset by the four widths; its corners shrink by the wider side.
    vec2 inner_half = half_size - 0.5 * (v_border.xy + v_border.zw);
    vec2 inner_centre = 0.5 * (v_border.xy - v_border.zw);
    vec4 inner_radius = max(v_radius - max(v_border.xyzw, v_border.yzwx), 0.0);
    inner = (inner_half.x > 0.0 && inner_half.y > 0.0)
                ? clamp(0.5 - rounded_box(v_local - inner_centre, inner_half, inner_radius), 0.0, 1.0) * outer
                : 0.0;
  } else {
    // Text uv are atlas texels, so quads stay valid when the atlas grows.
    float d = (texture(u_font, v_local / vec2(textureSize(u_font, 0))).r * 255.0 - 128.0) / (128.0 / SDF_PADDING);
    float px = d * v_params.y;
    inner = clamp(px + 0.5, 0.0, 1.0);
    outer = clamp(px + v_params.z + 0.5, 0.0, 1.0);
  }
  vec4 c = inner_color * inner + outer_color * max(outer - inner, 0.0);
  if (c.a <= 0.0) discard;
  o_color = c;
}
)";

}  // namespace GlShaders
