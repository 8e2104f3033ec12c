/*
 * Grabs top-level X windows into packed 0xRRGGBB buffers and decides what a grab shows.
 * shownWindow picks a window, capture fills a Picture from the server, and matches, isBlank,
 * isBackgroundOrScreen and isMostlyDark classify it using a per-channel tolerance and a small
 * allowed share of outliers. readPicture and writePicture keep reference pictures on disk in a raw
 * native-endian form, and copyPicture keeps an earlier grab. capture and copyPicture realloc the
 * destination buffer, so a Picture must start with pixels NULL or heap-allocated.
 */
#include "picture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Largest difference allowed in any one of the red, green and blue bytes: 0x10 against 0x28
// differs by 24 and passes, 0x10 against 0x29 fails.
enum { channelTolerance = 24 };
// Share of the pixels that may differ from the reference: antialiasing, never a missing thumbnail
// (one is about 2 % of the selection screen).
static const double differingShare = 0.001;
// A heading of one word is well above this; a window cleared to its background is 0.
enum { paintedPixels = 64 };

// Reads the process id a client stores in _NET_WM_PID as one CARDINAL, or -1 when no single value
// comes back; Xlib returns format-32 data as longs, hence the unsigned long read.
static long windowPid(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  long pid = -1;
  Atom property = XInternAtom(display, "_NET_WM_PID", False);
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data != NULL) {
    if (count == 1) pid = (long)*(unsigned long*)data;
    XFree(data);
  }
  return pid;
}

Window shownWindow(Display* display, long pid) {
  Window root, parent, *children = NULL, best = 0;
  unsigned int count = 0, bestArea = 0;
  // Only direct children of the root are searched; each must be viewable and InputOutput, and when
  // a pid is given its _NET_WM_PID must equal it.
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.class != InputOutput) continue;
    if (pid != -1 && windowPid(display, children[i]) != pid) continue;
    unsigned int area = (unsigned int)(attributes.width * attributes.height);
    // Only a strictly larger area wins, so among equal areas the first in XQueryTree's list stays;
    // best remains 0 when nothing qualifies.
    if (area > bestArea) bestArea = area, best = children[i];
  }
  if (children) XFree(children);
  return best;
}

int capture(Display* display, Window window, Picture* picture) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 0;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == NULL) return 0;
  picture->width = attributes.width;
  picture->height = attributes.height;
  // Reuses the Picture's earlier buffer, resized to width*height 32-bit words.
  picture->pixels = realloc(picture->pixels, (size_t)picture->width * picture->height * 4);
  // Fast path: a 32-bit little-endian image already holds each pixel as one word, so rows are
  // copied whole and the top byte cleared; any other layout goes through XGetPixel pixel by pixel.
  const int direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (uint32_t y = 0; y < picture->height; ++y) {
    uint32_t* row = picture->pixels + (size_t)y * picture->width;
    if (direct) {
      // Source rows start bytes_per_line apart, which padding can make larger than width*4.
      memcpy(row, image->data + (size_t)y * image->bytes_per_line, (size_t)picture->width * 4);
      for (uint32_t x = 0; x < picture->width; ++x) row[x] &= 0xffffff;
    } else {
      for (uint32_t x = 0; x < picture->width; ++x) row[x] = (uint32_t)XGetPixel(image, x, y) & 0xffffff;
    }
  }
  XDestroyImage(image);
  return 1;
}

void copyPicture(Picture* to, const Picture* from) {
  size_t bytes = (size_t)from->width * from->height * 4;
  to->width = from->width;
  to->height = from->height;
  to->pixels = realloc(to->pixels, bytes);
  memcpy(to->pixels, from->pixels, bytes);
}

static int channelsClose(uint32_t a, uint32_t b) {
  // Checks the blue, green and red bytes in turn and stops at the first one beyond the tolerance.
  for (int shift = 0; shift < 24; shift += 8) {
    int difference = (int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff);
    if (difference > channelTolerance || difference < -channelTolerance) return 0;
  }
  return 1;
}

// Pixels off by more than the channel tolerance in any channel.
static size_t differingPixels(const Picture* a, const Picture* b) {
  size_t total = (size_t)a->width * a->height, differing = 0;
  for (size_t i = 0; i < total; ++i) differing += !channelsClose(a->pixels[i], b->pixels[i]);
  return differing;
}

int matches(const Picture* a, const Picture* b) {
  if (a->width != b->width || a->height != b->height) return 0;
  // Sizes must agree, then at most 0.1 % may differ: for 800x600, that is 480000 pixels, up to 480
  // off-tolerance pixels still match.
  return differingPixels(a, b) <= (size_t)a->width * a->height * differingShare;
}

int isBackgroundOrScreen(const Picture* picture, const Picture* screen, uint32_t background) {
  if (picture->width != screen->width || picture->height != screen->height) return 0;
  size_t total = (size_t)picture->width * picture->height, neither = 0;
  // A pixel counts against the picture only when it is far from both the background colour and the
  // screen's pixel at the same index.
  for (size_t i = 0; i < total; ++i)
    neither += !channelsClose(picture->pixels[i], background) &&
               !channelsClose(picture->pixels[i], screen->pixels[i]);
  return neither <= total * differingShare;
}

int isBlank(const Picture* picture) {
  size_t total = (size_t)picture->width * picture->height, differing = 0;
  // Every pixel is compared with the top-left one, so a single-colour picture with up to 64
  // outliers still counts as blank.
  for (size_t i = 0; i < total; ++i) differing += !channelsClose(picture->pixels[i], picture->pixels[0]);
  return differing <= paintedPixels;
}

int isMostlyDark(const Picture* picture) {
  size_t total = (size_t)picture->width * picture->height, dark = 0;
  // Near black means every channel is at most 24; strictly more than half must be so, so 51 of 100
  // passes and 50 does not.
  for (size_t i = 0; i < total; ++i) dark += channelsClose(picture->pixels[i], 0);
  return dark * 2 > total;
}

// Layout: width and height as 4-byte native-endian words, then width*height pixel words row by
// row. A fresh buffer is malloc'd into pixels for the caller to free; returns 0 if the file cannot
// be opened or is short.
int readPicture(const char* file, Picture* picture) {
  FILE* in = fopen(file, "rb");
  if (in == NULL) return 0;
  int ok = fread(&picture->width, 4, 1, in) == 1 && fread(&picture->height, 4, 1, in) == 1;
  if (ok) {
    size_t total = (size_t)picture->width * picture->height;
    picture->pixels = malloc(total * 4);
    ok = picture->pixels != NULL && fread(picture->pixels, 4, total, in) == total;
  }
  fclose(in);
  return ok;
}

int writePicture(const char* file, const Picture* picture) {
  FILE* out = fopen(file, "wb");
  if (out == NULL) return 0;
  size_t total = (size_t)picture->width * picture->height;
  int ok = fwrite(&picture->width, 4, 1, out) == 1 && fwrite(&picture->height, 4, 1, out) == 1 &&
           fwrite(picture->pixels, 4, total, out) == total;
  // fclose's result counts too, because buffered bytes may only fail to reach the file when it
  // flushes.
  return fclose(out) == 0 && ok;
}
