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
