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
