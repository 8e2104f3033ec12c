/*
 * Types the page's text formats by exact, case-sensitive ending, and everything else by GLib's
 * guess from the name and up to sniffBytes of the head, given as a MIME type.
 */
#include "shell/core/content_type.h"

#include <gio/gio.h>

#include <array>

namespace shell {

std::string contentTypeOf(std::string_view name, std::span<const std::uint8_t> head) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> byExtension{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
  }};
  for (const auto& [extension, type] : byExtension) {
    // The dot is part of each ending, so "app.mjs" or "app.JS" falls through to the guess.
    if (name.ends_with(extension)) return std::string(type);
  }
  std::string fileName(name);
  g_autofree gchar* guessed =
      g_content_type_guess(fileName.c_str(), head.data(), std::min(head.size(), sniffBytes), nullptr);
  g_autofree gchar* mime = g_content_type_get_mime_type(guessed);
  // A guess with no MIME type is served as generic bytes.
  if (!mime) return "application/octet-stream";
  std::string type = mime;
  // The shared MIME database names each Ogg codec apart; the web knows them all as one type.
  if (type.starts_with("audio/") && type.ends_with("+ogg")) return "audio/ogg";
  return type;
}

}  // namespace shell
