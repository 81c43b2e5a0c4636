#pragma once

namespace reelbox::tool {

/// The style sheet of the catalogue's web page, for the screen (wide and narrow) and for
/// print, as a <style> element.
extern const char kCataloguePageStyle[];

}  // namespace reelbox::tool
