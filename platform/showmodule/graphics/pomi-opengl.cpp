// The graphics module the core loads by name from the application folder when the
// video is reset. It draws nothing: it only accepts a canvas size.

#include <stdint.h>

extern "C" __attribute__((visibility("default"))) int gs_device_create(uint32_t width, uint32_t height)
{
    return width > 0 && height > 0 && width <= 16384 && height <= 16384 ? 0 : -1;
}
