// Starts a program and watches its window from outside, through the X server alone:
//
//   paint_watch REFERENCE TIMEOUT_MS -- PROGRAM ARGS...
//
// prints "pid P", then "mapped MS WINDOW" once a top-level window of the program is viewable, then
// "painted MS" once the window's picture matches REFERENCE (a raw image this tool wrote), times in
// milliseconds since just before the program started. Without a REFERENCE file it waits for the
// picture to stay unchanged for two seconds, writes it as REFERENCE and reports when it first showed.
// The program is left running.
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { pollMicroseconds = 3000, settleMs = 2000, channelTolerance = 24 };
// Share of the pixels that may differ from the reference: antialiasing, never a missing thumbnail.
static const double differingShare = 0.001;

static double nowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int ignoreErrors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;  // a window may vanish between listing and asking
}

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

// The largest viewable drawable top-level window of the process, or 0.
static Window shownWindow(Display* display, long pid) {
  Window root, parent, *children = NULL, best = 0;
  unsigned int count = 0, bestArea = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.class != InputOutput) continue;
    if (windowPid(display, children[i]) != pid) continue;
    unsigned int area = (unsigned int)(attributes.width * attributes.height);
    if (area > bestArea) bestArea = area, best = children[i];
  }
  if (children) XFree(children);
  return best;
}

typedef struct {
  uint32_t width, height;
  uint32_t* pixels;
} Picture;

static int capture(Display* display, Window window, Picture* picture) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 0;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == NULL) return 0;
  picture->width = attributes.width;
  picture->height = attributes.height;
  picture->pixels = realloc(picture->pixels, (size_t)picture->width * picture->height * 4);
  for (uint32_t y = 0; y < picture->height; ++y)
    for (uint32_t x = 0; x < picture->width; ++x)
      picture->pixels[y * picture->width + x] = (uint32_t)XGetPixel(image, x, y) & 0xffffff;
  XDestroyImage(image);
  return 1;
}

static int channelsClose(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int difference = (int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff);
    if (difference > channelTolerance || difference < -channelTolerance) return 0;
  }
  return 1;
}

static int matches(const Picture* a, const Picture* b) {
  if (a->width != b->width || a->height != b->height) return 0;
  size_t total = (size_t)a->width * a->height, differing = 0;
  for (size_t i = 0; i < total; ++i) differing += !channelsClose(a->pixels[i], b->pixels[i]);
  return differing <= total * differingShare;
}

static int readReference(const char* file, Picture* picture) {
  FILE* in = fopen(file, "rb");
  if (in == NULL) return 0;
  int ok = fread(&picture->width, 4, 1, in) == 1 && fread(&picture->height, 4, 1, in) == 1;
  if (ok) {
    size_t total = (size_t)picture->width * picture->height;
    picture->pixels = malloc(total * 4);
    ok = fread(picture->pixels, 4, total, in) == total;
  }
  fclose(in);
  return ok;
}

static void writeReference(const char* file, const Picture* picture) {
  FILE* out = fopen(file, "wb");
  size_t total = (size_t)picture->width * picture->height;
  if (out == NULL || fwrite(&picture->width, 4, 1, out) != 1 || fwrite(&picture->height, 4, 1, out) != 1 ||
      fwrite(picture->pixels, 4, total, out) != total || fclose(out) != 0) {
    fprintf(stderr, "paint_watch: cannot write %s\n", file);
    exit(1);
  }
}

int main(int argc, char** argv) {
  if (argc < 5 || strcmp(argv[3], "--") != 0) {
    fprintf(stderr, "usage: paint_watch REFERENCE TIMEOUT_MS -- PROGRAM ARGS...\n");
    return 2;
  }
  const char* referenceFile = argv[1];
  const double timeoutMs = atof(argv[2]);
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "paint_watch: no X display\n");
    return 1;
  }
  XSetErrorHandler(ignoreErrors);
  Picture reference = {0}, current = {0}, candidate = {0};
  const int haveReference = readReference(referenceFile, &reference);

  const double start = nowMs();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  printf("pid %d\n", pid);
  fflush(stdout);

  Window window = 0;
  double candidateMs = 0;
  while (nowMs() - start < timeoutMs) {
    usleep(pollMicroseconds);
    if (window == 0) {
      window = shownWindow(display, pid);
      if (window == 0) continue;
      printf("mapped %.1f %lu\n", nowMs() - start, window);
      fflush(stdout);
    }
    double seen = nowMs() - start;
    if (!capture(display, window, &current)) continue;
    if (haveReference) {
      if (!matches(&current, &reference)) continue;
      printf("painted %.1f\n", seen);
      return 0;
    }
    if (candidate.pixels == NULL || !matches(&current, &candidate)) {
      Picture swap = candidate;
      candidate = current, current = swap;
      candidateMs = seen;
    } else if (seen - candidateMs >= settleMs) {
      writeReference(referenceFile, &candidate);
      printf("painted %.1f\n", candidateMs);
      return 0;
    }
  }
  fprintf(stderr, "paint_watch: timed out (%s)\n", window == 0 ? "no window shown" : "picture never matched");
  return 1;
}
