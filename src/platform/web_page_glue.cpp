// The page's JavaScript for the web platform (EM_JS, compiled into the page's hobrane.js),
// behind the plain calls of web_page_glue.h, and the page's panels (WebPage, web_platform.h).
#include "platform/web_page_glue.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/web_platform.h"

namespace {

// clang-format off
EM_JS(void, page_setup, (), {
  // The hidden text field: while the game wants typed text it has the focus, so a handheld
  // opens its on-screen keyboard; what is typed into it goes to the game and the field is
  // emptied again. It sits at the top of the page, where the keyboard never covers it.
  var field = document.getElementById('hobrane-text');
  if (!field) {
    field = document.createElement('input');
    field.id = 'hobrane-text';
    field.type = 'text';
    document.body.appendChild(field);
  }
  field.setAttribute('autocomplete', 'off');
  field.setAttribute('autocorrect', 'off');
  field.setAttribute('autocapitalize', 'off');
  field.setAttribute('spellcheck', 'false');
  field.setAttribute('aria-hidden', 'true');
  field.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;border:0;' +
                        'padding:0;font-size:16px;pointer-events:none;';
  var send = function() {
    if (field.value.length > 0) {
      Module.ccall('hobrane_web_text', null, ['string'], [field.value]);
      field.value = "";
    }
  };
  // An input method's composition shows in the game's field while it is open, so a PLAY
  // pressed before the keyboard commits it still reads it; the committed text then follows.
  var composing = function(text) { Module.ccall('hobrane_web_composition', null, ['string'], [text]); };
  field.addEventListener('compositionupdate', function(e) { composing(e.data || ""); });
  field.addEventListener('input', function(e) { if (!e.isComposing) send(); });
  field.addEventListener('compositionend', function() {
    composing("");
    send();
  });
  window.addEventListener('paste', function(e) {
    var text = e.clipboardData ? e.clipboardData.getData('text') : "";
    Module.ccall('hobrane_web_paste', null, ['string'], [text || ""]);
  });
  // pagehide also comes when the page goes into the back-forward cache, from which it may
  // return: it is a trip to the background, not the end.
  window.addEventListener('pagehide', function() { Module.ccall('hobrane_web_visibility', null, ['number'], [1]); });
  window.addEventListener('pageshow', function(e) {
    if (e.persisted) Module.ccall('hobrane_web_visibility', null, ['number'], [0]);
  });
  window.addEventListener('blur', function() { Module.ccall('hobrane_web_blur', null, [], []); });
  window.addEventListener('focus', function() { Module.ccall('hobrane_web_focus', null, [], []); });

  // The clipboard: navigator.clipboard in a secure context, else (and when it refuses) the old
  // way, a selected text area and the copy command.
  Module.hobraneCopy = function(text) {
    var fallback = function() {
      var area = document.createElement('textarea');
      area.value = text;
      area.style.cssText = 'position:fixed;left:0;top:0;opacity:0;';
      document.body.appendChild(area);
      area.select();
      try { document.execCommand('copy'); } catch (e) {}
      document.body.removeChild(area);
      var field = document.getElementById('hobrane-text');
      if (field && document.activeElement === document.body && field.dataset.wanted === '1') field.focus();
    };
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(text).catch(fallback);
    } else {
      fallback();
    }
  };
  // Text to send on: the browser's share sheet where there is one and the page may open it
  // now, else the clipboard. A sheet opens only shortly after a touch, a click or a key
  // (navigator.userActivation tells); the game asks in the frame after the SHARE button's
  // press, well inside that time. Answers whether the sheet was asked for. A sheet that is
  // refused or fails copies the text after all; one the player closes leaves the clipboard be.
  Module.hobraneShare = function(text) {
    var activation = navigator.userActivation;
    var sheet = typeof navigator.share === 'function' && (!activation || activation.isActive);
    try {
      if (sheet && typeof navigator.canShare === 'function') sheet = navigator.canShare({text: text});
      if (sheet) {
        navigator.share({text: text}).catch(function(e) {
          if (!e || e.name !== 'AbortError') Module.hobraneCopy(text);
        });
        return true;
      }
    } catch (e) {}
    Module.hobraneCopy(text);
    return false;
  };

  // The game's history entry (see web_platform.h): there while the game wants Back and put
  // back only after a touch, a click or a key since it was last put there. Escape is the
  // game's own back request, not such a touch.
  var guard = {wanted: false, owned: false, touched: false};
  Module.hobraneHistory = guard;
  guard.push = function() {
    if (!guard.wanted || guard.owned || !guard.touched) return;
    try {
      history.pushState({hobrane: "play"}, "");
    } catch (e) {
      return;
    }
    guard.owned = true;
    guard.touched = false;
  };
  ['pointerdown', 'pointerup', 'mousedown', 'touchend', 'keydown'].forEach(function(type) {
    window.addEventListener(type, function(e) {
      if (type === 'keydown' && e.key === 'Escape') return;
      guard.touched = true;
      guard.push();
    }, true);
  });
  window.addEventListener('popstate', function(e) {
    var ours = !!(e.state && e.state.hobrane);
    if (guard.owned && !ours) {
      guard.owned = false;
      Module.ccall('hobrane_web_back', null, [], []);
      guard.push();
    } else if (ours) {
      guard.owned = true;  // Forward onto it again
    }
  });
});

EM_JS(void, page_back_wanted, (int on), {
  var guard = Module.hobraneHistory;
  if (!guard) return;
  guard.wanted = !!on;
  guard.push();
});

// Hands the file to the browser as a download and removes it from the page's memory.
EM_JS(int, page_offer_download, (const char* path_utf8, const char* name_utf8), {
  var path = UTF8ToString(path_utf8);
  try {
    var bytes = FS.readFile(path);
    FS.unlink(path);
    var url = URL.createObjectURL(new Blob([bytes], {type: 'image/png'}));
    var link = document.createElement('a');
    link.href = url;
    link.download = UTF8ToString(name_utf8);
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, page_show_ending, (int problem, const char* title, const char* advice), {
  if (Module.hobraneEnd) Module.hobraneEnd(problem ? 'problem' : 'info', UTF8ToString(title), UTF8ToString(advice));
});

EM_JS(void, page_show_notice, (const char* text), {
  if (Module.hobraneNotice) Module.hobraneNotice(UTF8ToString(text));
});

EM_JS(void, page_focus_text, (int on), {
  var field = document.getElementById('hobrane-text');
  if (!field) return;
  if (on) {
    field.focus({preventScroll: true});
  } else {
    field.blur();
    field.value = "";
  }
});

EM_JS(int, page_fine_pointer, (), {
  try {
    return window.matchMedia && window.matchMedia('(pointer: fine)').matches ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, page_copy, (const char* utf8), { Module.hobraneCopy(UTF8ToString(utf8)); });

EM_JS(int, page_share, (const char* utf8), { return Module.hobraneShare(UTF8ToString(utf8)) ? 1 : 0; });

// The address as a link to the game: origin and path, without the query, the fragment or any
// user name and password written into it.
EM_JS(char*, page_address, (), {
  var text = "";
  try {
    var address = new URL(window.location.href);
    address.username = "";
    address.password = "";
    address.search = "";
    address.hash = "";
    text = address.href;
  } catch (e) {}
  var size = lengthBytesUTF8(text) + 1;
  var copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});

EM_JS(void, page_sync_data, (), {
  if (Module.hobraneSyncData) Module.hobraneSyncData();
});

EM_JS(void, page_fullscreen, (int on), {
  try {
    if (on && !document.fullscreenElement && document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function() {});
    } else if (!on && document.fullscreenElement && document.exitFullscreen) {
      document.exitFullscreen().catch(function() {});
    }
  } catch (e) {}
});

EM_JS(int, page_is_fullscreen, (), { return document.fullscreenElement ? 1 : 0; });

EM_JS(void, page_mark_text_wanted, (int on), {
  var field = document.getElementById('hobrane-text');
  if (field) field.dataset.wanted = on ? '1' : '0';
});
// After a restore every object in Emscripten's GL tables belongs to the lost context: the page
// lets go of them (the renderer forgets their names without deleting them, since the restored
// context would refuse the deletes), so each loss does not leave a renderer's worth behind.
EM_JS(void, page_forget_gl_objects, (), {
  ["buffers", "programs", "framebuffers", "renderbuffers", "textures", "shaders", "vaos", "queries", "samplers",
   "transformFeedbacks", "syncs"].forEach(function(name) {
    var table = GL[name];
    if (table) table.fill(null);
  });
});
// clang-format on

}  // namespace

namespace WebPageGlue {

void setup() { page_setup(); }
int fine_pointer() { return page_fine_pointer(); }
void back_wanted(int on) { page_back_wanted(on); }
int offer_download(const char* path, const char* name) { return page_offer_download(path, name); }
void focus_text(int on) { page_focus_text(on); }
void mark_text_wanted(int on) { page_mark_text_wanted(on); }
void copy(const char* utf8) { page_copy(utf8); }
int share(const char* utf8) { return page_share(utf8); }
std::string address() {
  char* text = page_address();
  std::string result = text != nullptr ? text : "";
  std::free(text);
  return result;
}
void sync_data() { page_sync_data(); }
void fullscreen(int on) { page_fullscreen(on); }
int is_fullscreen() { return page_is_fullscreen(); }
void forget_gl_objects() { page_forget_gl_objects(); }

}  // namespace WebPageGlue

namespace WebPage {

void show_ending(Ending kind, const std::string& title, const std::string& advice) {
  page_show_ending(kind == Ending::PROBLEM ? 1 : 0, title.c_str(), advice.c_str());
}

void show_notice(const std::string& text) { page_show_notice(text.c_str()); }

}  // namespace WebPage
