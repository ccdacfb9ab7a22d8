// The page's side of the web platform (web_platform.cpp), one call each into the page's
// JavaScript: the hidden text field and the game's history entry, the clipboard and the share
// sheet, the page's address, fullscreen,
// the screenshot's download, writing the data folder back to IndexedDB, and the GL tables a
// restored context leaves behind. Internal to the web backend; the page's panels for the game
// are WebPage (web_platform.h).
#pragma once

#include <string>

namespace WebPageGlue {

// Makes the hidden text field (typed text goes to hobrane_web_text, pastes to
// hobrane_web_paste) and the game's history entry (Back goes to hobrane_web_back), and hands
// pagehide, pageshow, blur and focus on (hobrane_web_visibility, hobrane_web_blur,
// hobrane_web_focus); what an input method composes goes to hobrane_web_composition.
void setup();
// Whether the page's main pointer is fine (a mouse or a trackpad, not a finger): 1 or 0.
int fine_pointer();
// Whether the browser's Back should come to the game; the page puts its history entry back
// when it may.
void back_wanted(int on);
// Hands the file at path (in the page's memory) to the browser as a download named name and
// removes it; 0 when the page could not.
int offer_download(const char* path, const char* name);
// Focuses the hidden text field (a handheld opens its on-screen keyboard) or lets it go.
void focus_text(int on);
// Whether the game wants typed text, so that the clipboard's fallback gives the focus back.
void mark_text_wanted(int on);
void copy(const char* utf8);
// Offers the text to the browser's share sheet where the page may open one now (1), else
// copies it (0); a sheet that fails copies it too, later.
int share(const char* utf8);
// The page's address without its query, fragment, user name or password.
std::string address();
// Writes the data folder back to IndexedDB (and its copy to localStorage).
void sync_data();
void fullscreen(int on);
int is_fullscreen();
// Empties Emscripten's GL tables after a context restore.
void forget_gl_objects();

}  // namespace WebPageGlue
