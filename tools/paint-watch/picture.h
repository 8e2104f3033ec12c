// A top-level window's picture as the X server holds it, and the comparisons the watcher makes.
#pragma once
#include <X11/Xlib.h>
#include <stddef.h>
#include <stdint.h>

typedef struct {
  uint32_t width, height;
  uint32_t* pixels;  // 0xRRGGBB
} Picture;

// The largest viewable drawable top-level window of the process (of any process for -1), or 0.
Window shownWindow(Display* display, long pid);

int capture(Display* display, Window window, Picture* picture);
void copyPicture(Picture* to, const Picture* from);

// Close enough to be the same screen: antialiasing may differ, never a thumbnail.
int matches(const Picture* a, const Picture* b);

// One colour all over: a mapped window with nothing painted in it yet.
int isBlank(const Picture* picture);

// Every pixel but a few is `background` or the pixel of `screen` at its place: a window cleared to the
// page's colour, the screen partly drawn over it, or the screen itself.
int isBackgroundOrScreen(const Picture* picture, const Picture* screen, uint32_t background);

// More than half of it black or nearly: what a window shows before anything of its own is drawn.
int isMostlyDark(const Picture* picture);

int readPicture(const char* file, Picture* picture);
int writePicture(const char* file, const Picture* picture);
