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
