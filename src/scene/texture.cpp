/*
 * A new picture raises the version and keeps the id, even when the same pointer is set again.
 */
#include "scene/texture.h"

#include <utility>

#include "scene/resource_id.h"

Texture::Texture(std::shared_ptr<const Image> picture) : _image(std::move(picture)), _id(next_resource_id()) {}

void Texture::set_image(std::shared_ptr<const Image> picture) {
  _image = std::move(picture);
  ++_version;
}
