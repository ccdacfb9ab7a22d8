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
