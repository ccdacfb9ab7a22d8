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
