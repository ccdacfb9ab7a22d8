in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
flat in vec4 v_emission;
flat in vec4 v_params;
flat in vec4 v_params2;

uniform sampler2D u_albedo;
uniform sampler2DShadow u_shadow_map;

layout(location = 0) out vec4 o_color;

const vec2 POISSON[12] = vec2[](
    vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
    vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
    vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));

#if SHADOW_TAPS > 0
float shadow_factor(vec3 world, vec3 n, float view_depth) {
  if (view_depth > u_cascade.y) return 1.0;
  int c = view_depth < u_cascade.x ? 0 : 1;
  float texel = c == 0 ? u_shadow_texel.z : u_shadow_texel.w;
  // Push the lookup off the surface, further when the light grazes it: no shadow acne.
  float n_dot_l = clamp(dot(n, u_sun_dir[0].xyz), 0.0, 1.0);
  vec3 p = world + n * texel * (1.5 + 2.0 * (1.0 - n_dot_l));
  vec4 s = u_shadow_matrix[c] * vec4(p, 1.0);
  vec2 lo = vec2(float(c) * 0.5, 0.0) + u_shadow_texel.xy;
  vec2 hi = vec2(float(c) * 0.5 + 0.5, 1.0) - u_shadow_texel.xy;
  vec2 radius = u_cascade.w * u_shadow_texel.xy;
  float sum = 0.0;
#if SHADOW_TAPS == 4
  // The cheap filter: four taps on a square, each a 2 x 2 compare of its own.
  float taps = 4.0;
  for (int i = 0; i < 4; ++i) {
    vec2 k = vec2(i == 1 || i == 3 ? 0.5 : -0.5, i >= 2 ? 0.5 : -0.5);
    sum += texture(u_shadow_map, vec3(clamp(s.xy + k * radius, lo, hi), s.z));
  }
#else
  float taps = 12.0;
  for (int i = 0; i < 12; ++i) {
    sum += texture(u_shadow_map, vec3(clamp(s.xy + POISSON[i] * radius, lo, hi), s.z));
  }
#endif
  float fade = clamp((view_depth - u_cascade.z) / max(u_cascade.y - u_cascade.z, 1e-3), 0.0, 1.0);
  return mix(sum / taps, 1.0, fade);
}
#endif

#ifdef SPECULAR
vec3 specular(vec3 n, vec3 v, vec3 l, float rough, vec3 f0) {
  vec3 h = normalize(l + v);
  float n_dot_h = max(dot(n, h), 0.0);
  float n_dot_l = max(dot(n, l), 1e-4);
  float n_dot_v = max(dot(n, v), 1e-4);
  float a = rough * rough;
  float a2 = a * a;
  float d = n_dot_h * n_dot_h * (a2 - 1.0) + 1.0;
  float distribution = a2 / (PI * d * d);
  float k = (rough + 1.0) * (rough + 1.0) / 8.0;
  float g = (n_dot_l / (n_dot_l * (1.0 - k) + k)) * (n_dot_v / (n_dot_v * (1.0 - k) + k));
  // dot(v, h) may round to just above 1 (looking down the light's rays): keep pow's base >= 0.
  vec3 f = f0 + (1.0 - f0) * pow(clamp(1.0 - dot(v, h), 0.0, 1.0), 5.0);
  // Lights carry energy as a Lambert surface sees it, so the lobe is scaled by pi to match.
  return distribution * g * f / (4.0 * n_dot_l * n_dot_v) * PI;
}

// The split-sum environment term, fitted (Karis).
vec3 environment_brdf(vec3 f0, float rough, float n_dot_v) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = rough * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * n_dot_v)) * r.x + r.y;
  vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
  return f0 * ab.x + ab.y;
}
#endif

void main() {
  vec4 base = v_color * texture(u_albedo, v_uv);
#ifdef ALPHA_SCISSOR
  if (base.a < v_params2.z) discard;
  base.a = 1.0;
#endif
  vec3 to_camera = u_camera_pos.xyz - v_world;
  float dist = length(to_camera);
  vec3 v = to_camera / max(dist, 1e-4);
  vec3 color;
  if (v_params.w > 0.5) {
    color = base.rgb;
  } else {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
#ifdef SPECULAR
    float rough = clamp(v_params.x, 0.045, 1.0);
    float metal = clamp(v_params.y, 0.0, 1.0);
    vec3 f0 = mix(vec3(0.04), base.rgb, metal);
    float n_dot_v = max(dot(n, v), 1e-4);
#else
    // Without highlights a metal would lose all its light: it shades as a plain surface then.
    const float metal = 0.0;
#endif
    vec3 diffuse = u_ambient.rgb + sky_irradiance(n) * u_ambient.w;
    vec3 glossy = vec3(0.0);
#if SHADOW_TAPS > 0
    float view_depth = dot(-to_camera, u_camera_forward.xyz);
#endif
    for (int i = 0; i < 2; ++i) {
      if (float(i) >= u_counts.x) break;
      vec3 l = u_sun_dir[i].xyz;
      float n_dot_l = dot(n, l);
      if (n_dot_l <= 0.0) continue;
#if SHADOW_TAPS > 0
      float lit = (i == 0 && u_counts.z > 0.5 && v_params2.y > 0.5) ? shadow_factor(v_world, n, view_depth) : 1.0;
      vec3 radiance = u_sun_radiance[i].rgb * lit;
#else
      vec3 radiance = u_sun_radiance[i].rgb;
#endif
      diffuse += radiance * n_dot_l;
#ifdef SPECULAR
      glossy += radiance * specular(n, v, l, rough, f0) * n_dot_l;
#endif
    }
    for (int i = 0; i < 8; ++i) {
      if (float(i) >= u_counts.y) break;
      vec3 d = u_omni_pos[i].xyz - v_world;
      float r = length(d);
      float range = u_omni_pos[i].w;
      if (r >= range) continue;
      vec3 l = d / max(r, 1e-4);
      float n_dot_l = dot(n, l);
      if (n_dot_l <= 0.0) continue;
      float q = r / range;
      q = q * q;
      q = max(1.0 - q * q, 0.0);
      float falloff = q * q * pow(max(r, 1e-4), -u_omni_radiance[i].w);
      vec3 radiance = u_omni_radiance[i].rgb * falloff;
      diffuse += radiance * n_dot_l;
#ifdef SPECULAR
      glossy += radiance * specular(n, v, l, rough, f0) * n_dot_l;
#endif
    }
#ifdef SPECULAR
    if (u_counts.w > 0.5) {
      vec3 r = reflect(-v, n);
      // Rough surfaces see the whole sky blurred: its irradiance is enough, and cheaper.
      vec3 env = rough < 0.6 ? mix(sky_color(r), sky_irradiance(r), rough * rough / 0.36) : sky_irradiance(r);
      glossy += env * environment_brdf(f0, rough, n_dot_v);
    }
#endif
    color = diffuse * base.rgb * (1.0 - metal) + glossy;
  }
  color += v_emission.rgb;
  if (v_params2.x > 0.5) {
    float f = fog_amount(v_world, dist);
#ifdef ADDITIVE
    color *= 1.0 - f;
#else
    color = mix(color, fog_light(-v), f);
#endif
  }
  o_color = vec4(color, base.a);
}
