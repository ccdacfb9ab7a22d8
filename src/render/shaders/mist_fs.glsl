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
