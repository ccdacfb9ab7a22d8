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
