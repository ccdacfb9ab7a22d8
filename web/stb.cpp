// The web build compiles stb's code itself: Debian's libstb is built for the desktop only. The
// game uses the TrueType rasteriser (the label font) and the PNG writer (frame read-back).
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>
