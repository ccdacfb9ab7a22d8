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
