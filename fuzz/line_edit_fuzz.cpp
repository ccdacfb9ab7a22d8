// Any sequence of keys, typed text and pastes into the seed field: the text stays valid UTF-8
// without control characters, the caret stays inside it, and the field lays out and paints
// whatever it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/unicode.h"
#include "gui/control_seam.h"
#include "gui/layer.h"
#include "gui/line_edit.h"
#include "input/input_event.h"

namespace {

bool clean(const std::string& text) {
  std::string again;
  for (const char32_t c : unicode::decode_utf8(text)) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    unicode::append_utf8(again, c);
  }
  return again == text;  // valid UTF-8: it decodes and encodes to itself
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Key KEYS[] = {Key::BACKSPACE, Key::DELETE, Key::LEFT, Key::RIGHT, Key::HOME, Key::END, Key::RETURN,
                             Key::A,         Key::V,      Key::ESCAPE};
  Layer layer("Fuzz", 1);
  layer.set_view_size({390.0F, 844.0F});
  LineEdit* field = layer.make_child<LineEdit>();
  field->set_anchors({0.0F, 0.0F, 1.0F, 0.0F});
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t op = data[i++];
    if (op < 0x40) {  // a key
      InputEvent e;
      e.type = InputEvent::Type::KEY;
      e.key = KEYS[op % (sizeof KEYS / sizeof KEYS[0])];
      e.pressed = (op & 0x20) == 0;
      ControlSeam::key(*field, e);
    } else {  // typed text or a paste of the next few bytes
      const std::size_t n = std::min<std::size_t>(op & 0x0F, size - i);
      const std::string text(reinterpret_cast<const char*>(data + i), n);
      i += n;
      if (op & 0x10) {
        ControlSeam::paste(*field, text);
      } else {
        InputEvent e;
        e.type = InputEvent::Type::TEXT;
        e.text = text;
        ControlSeam::key(*field, e);
      }
    }
    if (field->caret() > field->length() || !clean(field->text())) std::abort();
  }
  layer.build_draw_list();
  return 0;
}
