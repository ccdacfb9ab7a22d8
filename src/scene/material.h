// Material: how a mesh surface is drawn, as a plain record. Materials are shared by pointer,
// so a change to one shows at once on every surface that uses it (the night lights, the
// blinking amber lamps). Colours are sRGB, as the game's tables give them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "scene/color.h"
#include "scene/texture.h"

class Material {
 public:
  enum class Blend {
    OPAQUE,    // no blending (alpha scissor may still cut texels out)
    ALPHA,     // source-over by alpha, drawn after the opaque surfaces, back to front
    ADDITIVE,  // adds colour × alpha to what lies beneath
  };
  enum class Cull { BACK, FRONT, DISABLED };
  // The surface program: the standard lit one, or one of the game's own.
  enum class Shader { STANDARD, GROUND_MIST };
  using Param = std::variant<double, glm::vec2, glm::vec3, Color, std::shared_ptr<Texture>>;

  Color albedo_color = Colors::WHITE;
  std::shared_ptr<Texture> albedo_texture;  // sampled as the texture itself says
  bool vertex_color_as_albedo = false;      // vertex colour × texture × albedo colour
  double roughness = 1.0;
  double metallic = 0.0;

  bool emission_enabled = false;
  Color emission_color = Colors::BLACK;
  double emission_energy = 1.0;  // multiplier of the emission colour

  Blend blend = Blend::OPAQUE;
  bool alpha_scissor = false;             // discard texels whose alpha is below the threshold
  double alpha_scissor_threshold = 0.5;
  Cull cull = Cull::BACK;
  bool unshaded = false;                  // colour as is, no lights
  bool depth_test = true;
  bool depth_write = true;
  bool fog = true;                        // false: not affected by the scene's fog
  bool receive_shadows = true;

  Shader shader = Shader::STANDARD;
  // Named inputs of a custom shader (textures, scalars, vectors, colours).
  std::map<std::string, Param, std::less<>> params;

  void set_param(const std::string& param_name, Param value) { params[param_name] = std::move(value); }
  // The parameter if it is set and holds a T, else nullptr.
  template <typename T>
  const T* param(std::string_view param_name) const {
    const auto it = params.find(param_name);
    return it == params.end() ? nullptr : std::get_if<T>(&it->second);
  }
};
