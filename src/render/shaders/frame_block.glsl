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
  vec4 u_fog_sky;           // x: how much of the fog the sky takes; y: where the distance fog begins
};
