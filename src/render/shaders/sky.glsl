uniform sampler2D u_stars;

vec3 sky_gradient(vec3 d) {
  float v_angle = acos(clamp(d.y, -1.0, 1.0));
  if (d.y >= 0.0) {
    float c = 1.0 - v_angle / (PI * 0.5);
    float t = clamp(1.0 - pow(max(1.0 - c, 0.0), 1.0 / max(u_sky_top.w, 1e-3)), 0.0, 1.0);
    return mix(u_sky_horizon.rgb, u_sky_top.rgb, t);
  }
  float c = (v_angle - PI * 0.5) / (PI * 0.5);
  float t = clamp(1.0 - pow(max(1.0 - c, 0.0), 1.0 / max(u_sky_horizon.w, 1e-3)), 0.0, 1.0);
  return mix(u_ground_horizon.rgb, u_ground_bottom.rgb, t);
}

// The sky seen along d: gradient, a halo round each sun, and the stars.
vec3 sky_color(vec3 d) {
  vec3 sky = sky_gradient(d);
  float halo = u_ground_horizon.w;
  for (int i = 0; i < 2; ++i) {
    if (float(i) >= u_counts.x) break;
    float a = acos(clamp(dot(d, u_sun_dir[i].xyz), -1.0, 1.0));
    if (a < halo) {
      float c = a / halo;
      float t = clamp(1.0 - pow(max(1.0 - c, 0.0), 1.0 / max(u_ground_bottom.w, 1e-3)), 0.0, 1.0);
      sky = mix(u_sun_radiance[i].rgb, sky, t);
    }
  }
  if (u_star_tint.w > 0.5 && d.y > 0.0) {
    vec2 uv = vec2(atan(d.x, -d.z) / (2.0 * PI) + 0.5, acos(clamp(d.y, -1.0, 1.0)) / PI);
    sky += texture(u_stars, uv).rgb * u_star_tint.rgb;
  }
  return sky;
}

// What the whole sky sheds on a surface facing n: the gradient averaged over a hemisphere.
vec3 sky_irradiance(vec3 n) {
  vec3 up = mix(u_sky_horizon.rgb, u_sky_top.rgb, 0.65);
  vec3 down = mix(u_ground_horizon.rgb, u_ground_bottom.rgb, 0.65);
  vec3 side = mix(u_sky_horizon.rgb, u_ground_horizon.rgb, 0.5);
  return n.y >= 0.0 ? mix(side, up, n.y) : mix(side, down, -n.y);
}

float fog_amount(vec3 world, float dist) {
  if (u_fog_color.w < 0.5) return 0.0;
  // The distance fog thickens from the nearest ground in view on, not from the camera: a
  // camera high over the map sees the diorama clear and the far side fading into the fog.
  float f = 1.0 - exp(-max(dist - u_fog_sky.y, 0.0) * u_fog.x);
  float below = u_fog.y - world.y;
  if (u_fog.z > 0.0 && below > 0.0) f = max(f, 1.0 - exp(-below * u_fog.z));
  return clamp(f, 0.0, 1.0);
}

// The fog's own light seen along view_dir, brighter towards the sun.
vec3 fog_light(vec3 view_dir) {
  vec3 c = u_fog_color.rgb;
  if (u_fog.w > 0.0 && u_counts.x > 0.5) {
    c += u_sun_radiance[0].rgb * pow(max(dot(view_dir, u_sun_dir[0].xyz), 0.0), 8.0) * u_fog.w;
  }
  return c;
}
