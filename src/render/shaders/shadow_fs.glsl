#ifdef ALPHA_SCISSOR
uniform sampler2D u_albedo;
in vec2 v_uv;
flat in float v_alpha;
flat in float v_threshold;
#endif
void main() {
#ifdef ALPHA_SCISSOR
  if (v_alpha * texture(u_albedo, v_uv).a < v_threshold) discard;
#endif
}
