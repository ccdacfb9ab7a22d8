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
