#pragma once

namespace reelbox::forms {

/// The colours of the forms layer, foreground on background.
struct Colours {
  int fore;
  int back;
};

inline constexpr Colours kWindowColours{0, 7};  // window body, frames, labels, lists
inline constexpr Colours kTitleColours{15, 1};  // the caption bar
inline constexpr Colours kShadowColours{0, 0};  // the shadow's blocks
inline constexpr Colours kFieldColours{15, 1};  // the field of a text box or drive list
inline constexpr Colours kSelectedTextColours{0, 3};
inline constexpr Colours kHighlightColours{15, 1};     // the highlighted entry of the focused list
inline constexpr Colours kIdleHighlightColours{0, 3};  // ... of a list without the focus
inline constexpr Colours kMarkedEntryColours{1, 7};    // the directory list's own directory
inline constexpr Colours kFocusedButtonColours{15, 1};
inline constexpr Colours kPushedButtonColours{15, 0};
inline constexpr Colours kDropDownColours{0, 3};
inline constexpr Colours kDesktopColours{7, 1};  // the screen behind windows without a backdrop

/// The colours of a list's entry (and of a menu's item) on a terminal without colours, where a
/// light background shows in reverse video and a bright foreground bold: the entries stand dark
/// inside the window, the highlight is a bar in reverse video (bold while its list has the focus),
/// and the list's own directory is bold.
constexpr Colours MonochromeListColours(bool marked, bool highlighted, bool focused) {
  if (highlighted) return focused ? Colours{15, 7} : Colours{0, 7};
  return marked ? Colours{15, 0} : Colours{7, 0};
}

}  // namespace reelbox::forms
