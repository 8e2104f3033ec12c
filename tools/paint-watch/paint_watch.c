// Starts a program and watches its window from outside, through the X server alone:
//
//   paint_watch [-b RRGGBB] REFERENCE TIMEOUT_MS -- PROGRAM ARGS...
//
// prints "pid P", then "mapped MS WINDOW" once a top-level window of the program is viewable,
// "nonblank MS" at its first picture of more than one colour, then "painted MS" once the window's
// picture matches REFERENCE (a raw picture this tool wrote); times in milliseconds since just before
// the program started. Without a REFERENCE file it takes the program's final picture: the one showing
// once the window has been up for a while and unchanged for two seconds, refused if it is one colour;
// it writes that as REFERENCE and reports when it first showed. Just before "painted" it prints
// "dark N": how many of the pictures it took since the mapping were mostly black, and with -b "foreign
// N": how many differing pictures since the mapping were neither the colour RRGGBB nor the painted
// screen, partly drawn over it or whole. The program is left running.
//
// It refuses to start while a window is shown, once it has waited 10 s for it to go: a new window keeps
// the pixels under it until its program draws, so another program's window would pass for a painted one.
// With PAINT_WATCH_FRAMES=DIR it also writes each picture that differs from the one before as
// DIR/MS.raw (slower; for looking, not timing).
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "picture.h"

enum { pollMicroseconds = 3000, settleMs = 2000, referenceAfterMs = 10000, clearLimitMs = 10000 };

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

static void report(const char* event, double ms) {
  printf("%s %.1f\n", event, ms);
  fflush(stdout);
}

// The differing pictures since the mapping, kept for judging against the painted screen, which is
// known only at the end when the watcher takes it itself.
typedef struct {
  Picture* pictures;
  size_t count;
} Pictures;

static void keepIfNew(Pictures* kept, const Picture* picture) {
  if (kept->count > 0 && matches(picture, &kept->pictures[kept->count - 1])) return;
  kept->pictures = realloc(kept->pictures, (kept->count + 1) * sizeof *kept->pictures);
  kept->pictures[kept->count] = (Picture){0};
  copyPicture(&kept->pictures[kept->count++], picture);
}

// Once the window shows its painted screen; `background` is NULL without -b.
static void reportPainted(double ms, int darkPictures, const Pictures* kept, const Picture* screen,
                          const uint32_t* background) {
  printf("dark %d\n", darkPictures);
  if (background) {
    int foreign = 0;
    for (size_t i = 0; i < kept->count; ++i)
      foreign += !isBackgroundOrScreen(&kept->pictures[i], screen, *background);
    printf("foreign %d\n", foreign);
  }
  report("painted", ms);
}

int main(int argc, char** argv) {
  uint32_t backgroundColour;
  const uint32_t* background = NULL;
  if (argc > 2 && strcmp(argv[1], "-b") == 0) {
    char* end;
    backgroundColour = (uint32_t)strtoul(argv[2], &end, 16);
    if (strlen(argv[2]) != 6 || *end != '\0') {
      fprintf(stderr, "paint_watch: -b takes a colour as RRGGBB\n");
      return 2;
    }
    background = &backgroundColour;
    argc -= 2, argv += 2;
  }
  if (argc < 5 || strcmp(argv[3], "--") != 0) {
    fprintf(stderr, "usage: paint_watch [-b RRGGBB] REFERENCE TIMEOUT_MS -- PROGRAM ARGS...\n");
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
  // A busy server may still show the window of a program that has just ended.
  for (const double since = nowMs(); shownWindow(display, -1) != 0; usleep(pollMicroseconds)) {
    if (nowMs() - since >= clearLimitMs) {
      fprintf(stderr, "paint_watch: a window is already shown on the screen\n");
      return 1;
    }
  }
  const char* framesDir = getenv("PAINT_WATCH_FRAMES");
  Picture previous = {0};
  Picture reference = {0}, current = {0}, candidate = {0};
  Pictures kept = {0};
  const int haveReference = readPicture(referenceFile, &reference);

  const double start = nowMs();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  printf("pid %d\n", pid);
  fflush(stdout);

  Window window = 0;
  double mappedMs = 0, candidateMs = 0;
  int painted = 0, darkPictures = 0;
  while (nowMs() - start < timeoutMs) {
    usleep(pollMicroseconds);
    if (window == 0) {
      window = shownWindow(display, pid);
      if (window == 0) continue;
      mappedMs = nowMs() - start;
      printf("mapped %.1f %lu\n", mappedMs, window);
      fflush(stdout);
    }
    double seen = nowMs() - start;
    if (!capture(display, window, &current)) continue;
    if (framesDir && (previous.pixels == NULL || !matches(&current, &previous))) {
      char file[4096];
      snprintf(file, sizeof file, "%s/%07.1f.raw", framesDir, seen);
      writePicture(file, &current);
      copyPicture(&previous, &current);
    }
    if (!painted && !isBlank(&current)) report("nonblank", seen), painted = 1;
    darkPictures += isMostlyDark(&current);
    if (background) keepIfNew(&kept, &current);
    if (haveReference) {
      if (!matches(&current, &reference)) continue;
      reportPainted(seen, darkPictures, &kept, &reference, background);
      return 0;
    }
    if (candidate.pixels == NULL || !matches(&current, &candidate)) {
      Picture swap = candidate;
      candidate = current, current = swap;
      candidateMs = seen;
    } else if (seen - candidateMs >= settleMs && seen - mappedMs >= referenceAfterMs) {
      if (isBlank(&candidate)) {
        fprintf(stderr, "paint_watch: the settled picture is one colour, no reference\n");
        return 1;
      }
      if (!writePicture(referenceFile, &candidate)) {
        fprintf(stderr, "paint_watch: cannot write %s\n", referenceFile);
        return 1;
      }
      reportPainted(candidateMs, darkPictures, &kept, &candidate, background);
      return 0;
    }
  }
  fprintf(
      stderr, "paint_watch: no %s within %.0f ms\n",
      window == 0 ? "window shown" : (haveReference ? "picture matching the reference" : "settled picture"),
      timeoutMs);
  return 1;
}
