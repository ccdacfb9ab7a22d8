in vec2 v_uv;
in vec2 v_ndc;
uniform sampler2D u_hdr;
uniform sampler2D u_glow;
uniform float u_glow_intensity;
uniform float u_exposure;
uniform float u_white;
uniform int u_filmic;
layout(location = 0) out vec4 o_color;

// Hable's filmic curve with the shoulder normalised so that `white` maps to 1.
vec3 filmic(vec3 x) {
  const float A = 0.22 * 4.0;
  const float B = 0.30 * 2.0;
  const float C = 0.10;
  const float D = 0.20;
  const float E = 0.01;
  const float F = 0.30;
  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

void main() {
  vec3 hdr = texture(u_hdr, v_uv).rgb + texture(u_glow, v_uv).rgb * u_glow_intensity;
  if (any(isnan(hdr))) hdr = vec3(0.0);
  hdr = max(hdr * u_exposure, vec3(0.0));
  vec3 mapped;
  if (u_filmic == 1) {
    mapped = filmic(hdr) / filmic(vec3(u_white));
  } else {
    mapped = hdr;
  }
  vec3 srgb = linear_to_srgb(clamp(mapped, 0.0, 1.0));
#ifdef DITHER
  // A little noise under one 8-bit step keeps the sky's gradients from banding.
  float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  srgb += (noise - 0.5) / 255.0;
#endif
  o_color = vec4(srgb, 1.0);
}
