#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace shell::gtk {

// Keeps the view on the origin of its start page: a navigation that would leave it (a dropped file or
// link, a followed link) and every new window are refused, so only the page changes what it shows.
void stayOnStartOrigin(WebKitWebView* view, const std::string& startUrl);

}  // namespace shell::gtk
