in vec2 v_uv;
in vec4 v_color;
in vec4 v_outline;
flat in vec4 v_params;  // kind (0 text, 1 sprite), target pixels per font pixel, outline pixels, depth
uniform sampler2D u_font;
uniform sampler2D u_sprite;
uniform sampler2D u_scene_depth;
uniform vec2 u_target_size;
layout(location = 0) out vec4 o_color;
void main() {
  if (v_params.w < 1.0 && texture(u_scene_depth, gl_FragCoord.xy / u_target_size).r < v_params.w) discard;
  if (v_params.x < 0.5) {
    // Text uv are atlas texels, so quads stay valid when the atlas grows.
    float d = (texture(u_font, v_uv / vec2(textureSize(u_font, 0))).r * 255.0 - 128.0) / (128.0 / SDF_PADDING);
    float px = d * v_params.y;
    float fill = clamp(px + 0.5, 0.0, 1.0);
    float outline = clamp(px + v_params.z + 0.5, 0.0, 1.0);
    vec4 c = mix(vec4(v_outline.rgb, v_outline.a * outline), v_color, fill);
    if (c.a <= 0.0) discard;
    o_color = c;
  } else {
    o_color = texture(u_sprite, v_uv) * v_color;
  }
}
